// The page's two chat commands: `claude_available` and `chat`.
#include "core/chat_commands.h"

#include <atomic>

#include "core/chat_runner.h"
#include "core/claude_locator.h"

namespace tarvio {

bool claude_available() { return find_claude().has_value(); }

void start_chat(const nlohmann::json& args, ChatEmit emit, const BackgroundRunner& run_in_background,
                const ChatPathCheck& path_allowed, const std::string& refusal) {
  const std::string prefix = "invalid arguments for command chat: ";
  if (!args.is_object() || !args.contains("req")) throw ChatArgumentError(prefix + "missing key `req`");
  ChatRequest req;
  try {
    req = parse_chat_request(args["req"]);
  } catch (const ChatArgumentError& e) {
    // WHY: the same form as the shell's own argument errors.
    throw ChatArgumentError(prefix + "in `req`, " + e.what());
  }
  if (req.path && path_allowed && !path_allowed(*req.path)) throw ChatPathError(refusal);
  // WHY: two turns at once would share the work folder and the document
  // file; the second is refused, as the browser bridge refuses it.
  static std::atomic<bool> busy{false};
  bool idle = false;
  if (!busy.compare_exchange_strong(idle, true)) throw ChatBusyError(kChatBusyText);
  // WHY: the turn has no cancel and nothing waits for it; it runs where the
  // shell runs its other long work.
  try {
    run_in_background([req = std::move(req), emit = std::move(emit)] {
      // WHY: free once "done" is out, so a page that sends again at once is not refused.
      run_chat(req, [&emit](const nlohmann::json& event) {
        if (event.value("type", "") == "done") busy = false;
        emit(event);
      });
    });
  } catch (...) {
    busy = false;
    throw;
  }
}

}  // namespace tarvio
