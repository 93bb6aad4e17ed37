// One assistant turn, `run_chat`: writes the document file, runs `claude`
// with streaming JSON output, forwards its answer as chat events and reports
// whether the file changed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/chat_protocol.h"

namespace tarvio {

/// "opus", "haiku" or "sonnet" when given exactly, else "sonnet".
std::string chat_model(const std::string& requested);
/// "low", "medium" or "high" when given exactly, else "high".
std::string chat_effort(const std::string& requested);

/// True for the shape the assistant's session ids have: 1 to 128 letters,
/// digits, "-" and "_", not starting with "-".
bool is_session_id(const std::string& id);

/// The chat log's note when a request's session id has another shape.
inline constexpr const char* kBadSessionText = "The session id is not valid; this message starts a new session.";

/// The assistant's arguments, in order (without the program itself); a
/// session id of another shape is left out.
std::vector<std::string> claude_arguments(const std::string& prompt, const std::string& model,
                                          const std::string& effort,
                                          const std::optional<std::string>& attachments_dir,
                                          const std::optional<std::string>& session_id);

/// Runs one turn to its end on the calling thread. Emits "text", "tool" and
/// "error" events as they happen and exactly one "done", always last.
/// Emit failures (exceptions) are ignored.
void run_chat(const ChatRequest& req, const ChatEmit& emit);

}  // namespace tarvio
