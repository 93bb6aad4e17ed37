// The page's two chat commands: `claude_available` and `chat`.
#pragma once

#include <nlohmann/json.hpp>

#include "core/chat_protocol.h"

namespace tarvio {

/// `claude_available`: true exactly when `find_claude` finds the program.
bool claude_available();

/// `chat`: reads `args.req` (throws ChatArgumentError when it does not fit),
/// then runs the turn on a new thread of its own and returns at once. The
/// turn reports through `emit`, from that thread, in order.
/// Throws std::system_error when the thread cannot be started.
void start_chat(const nlohmann::json& args, ChatEmit emit);

}  // namespace tarvio
