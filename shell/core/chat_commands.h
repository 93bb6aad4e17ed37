// The page's two chat commands: `claude_available` and `chat`.
#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>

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

/// `chat`: reads `args.req` (throws ChatArgumentError when it does not fit),
/// then runs the turn on a new thread of its own and returns at once. The
/// turn reports through `emit`, from that thread, in order. One turn runs at
/// a time: throws ChatBusyError while one does.
/// Throws std::system_error when the thread cannot be started.
void start_chat(const nlohmann::json& args, ChatEmit emit);

}  // namespace tarvio
