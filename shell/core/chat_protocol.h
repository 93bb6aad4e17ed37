// The chat request the page sends and the `chat-event` payloads a turn
// reports, as JSON.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarvio {

struct ChatAttachment {
  std::string name;
  std::string text;
};

struct ChatRequest {
  std::string message;
  std::string doc;
  std::vector<ChatAttachment> attachments;
  std::string model;
  std::string effort;
  std::optional<std::string> session_id;
  std::optional<std::string> path;
};

/// A request that lacks a required key or has a value of the wrong type.
struct ChatArgumentError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

/// Reads a request object; throws ChatArgumentError naming the bad key.
ChatRequest parse_chat_request(const nlohmann::json& req);

/// Receives each `chat-event` payload of a turn, in order.
using ChatEmit = std::function<void(const nlohmann::json&)>;

nlohmann::json chat_text_event(const std::string& text);
nlohmann::json chat_tool_event(const std::string& name);
nlohmann::json chat_error_event(const std::string& message);
nlohmann::json chat_done_event(const std::optional<std::string>& session_id, const std::string& reply,
                               const std::string& doc, bool changed);

}  // namespace tarvio
