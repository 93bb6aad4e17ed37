// The page's two chat commands: `claude_available` and `chat`.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <stdexcept>
#include <string>

#include "core/chat_protocol.h"

namespace tarvio {

/// `claude_available`: true exactly when `find_claude` finds the program.
bool claude_available();

/// The refusal of a turn while another runs (the bridge's 409 text too).
inline constexpr const char* kChatBusyText = "Conflict: a chat turn is already running";

/// Thrown by `start_chat` while a turn runs.
struct ChatBusyError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// Thrown by `start_chat` for a request whose `path` the caller does not allow.
struct ChatPathError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// Whether a turn may write its document into the file at a path.
using ChatPathCheck = std::function<bool(const std::string&)>;

/// Runs a task off the caller's thread (the shell's background runner).
using BackgroundRunner = std::function<void(std::function<void()>)>;

/// `chat`: reads `args.req` (throws ChatArgumentError when it does not fit,
/// ChatPathError with `refusal` when `path_allowed` refuses its path), then
/// hands the turn to `run_in_background` and returns at once. The turn
/// reports through `emit`, from the runner's thread, in order. One turn runs
/// at a time: throws ChatBusyError while one does.
/// Throws what the runner throws when it cannot start the task.
void start_chat(const nlohmann::json& args, ChatEmit emit, const BackgroundRunner& run_in_background,
                const ChatPathCheck& path_allowed = nullptr, const std::string& refusal = {});

}  // namespace tarvio
