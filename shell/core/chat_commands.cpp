// The page's two chat commands: `claude_available` and `chat`.
#include "core/chat_commands.h"

#include <thread>

#include "core/chat_runner.h"
#include "core/claude_locator.h"

namespace tarvio {

bool claude_available() { return find_claude().has_value(); }

void start_chat(const nlohmann::json& args, ChatEmit emit) {
  const std::string prefix = "invalid arguments for command chat: ";
  if (!args.is_object() || !args.contains("req")) throw ChatArgumentError(prefix + "missing key `req`");
  ChatRequest req;
  try {
    req = parse_chat_request(args["req"]);
  } catch (const ChatArgumentError& e) {
    // WHY: the same form as the shell's own argument errors.
    throw ChatArgumentError(prefix + "in `req`, " + e.what());
  }
  // WHY: detached; the turn has no cancel and nothing waits for it. The
  // page runs one turn at a time, so turns never share the work folder.
  std::thread([req = std::move(req), emit = std::move(emit)] { run_chat(req, emit); }).detach();
}

}  // namespace tarvio
