// The chat request the page sends and the `chat-event` payloads a turn
// reports, as JSON.
#include "core/chat_protocol.h"

namespace tarvio {

namespace {

using nlohmann::json;

// Returns a reference into `obj`. The error names only the key; start_chat adds the prefix and the
// `req` context.
const json& required(const json& obj, const char* key) {
  const auto it = obj.find(key);
  if (it == obj.end()) throw ChatArgumentError(std::string("missing key `") + key + "`");
  return *it;
}

std::string required_string(const json& obj, const char* key) {
  const json& value = required(obj, key);
  // A value of another JSON type is refused, not converted; 5 and true both throw.
  if (!value.is_string()) throw ChatArgumentError(std::string("`") + key + "` must be a string");
  return value.get<std::string>();
}

std::optional<std::string> optional_string(const json& obj, const char* key) {
  const auto it = obj.find(key);
  // An absent key and a null value both give nullopt; any other non-string throws.
  if (it == obj.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw ChatArgumentError(std::string("`") + key + "` must be a string or null");
  return it->get<std::string>();
}

}  // namespace

// Keys are checked in the order written, so the first bad one is the one reported. Unknown keys
// are ignored. Any string passes for model and effort, and an empty attachments list is accepted.
ChatRequest parse_chat_request(const json& req) {
  if (!req.is_object()) throw ChatArgumentError("`req` must be an object");
  ChatRequest out;
  out.message = required_string(req, "message");
  out.doc = required_string(req, "doc");
  const json& list = required(req, "attachments");
  if (!list.is_array()) throw ChatArgumentError("`attachments` must be a list");
  for (const json& item : list) {
    if (!item.is_object()) throw ChatArgumentError("each attachment must be an object");
    out.attachments.push_back({required_string(item, "name"), required_string(item, "text")});
  }
  out.model = required_string(req, "model");
  out.effort = required_string(req, "effort");
  out.session_id = optional_string(req, "sessionId");
  out.path = optional_string(req, "path");
  return out;
}

json chat_text_event(const std::string& text) { return {{"type", "text"}, {"text", text}}; }

json chat_tool_event(const std::string& name) { return {{"type", "tool"}, {"name", name}}; }

json chat_error_event(const std::string& message) { return {{"type", "error"}, {"message", message}}; }

// The `sessionId` key is always present and is null when no id is known, so the page can test it
// without checking whether the key exists.
json chat_done_event(const std::optional<std::string>& session_id, const std::string& reply,
                     const std::string& doc, bool changed) {
  return {{"type", "done"},
          {"sessionId", session_id ? json(*session_id) : json(nullptr)},
          {"reply", reply},
          {"doc", doc},
          {"changed", changed}};
}

}  // namespace tarvio
