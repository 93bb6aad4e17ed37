// The MCP server's messages: the JSON-RPC envelope and its errors, the
// lifecycle (initialize, ping), tools and resources.
#include "cli/mcp_server.h"

#include <exception>

#include "core/app_info.h"
#include "core/doc_files.h"
#include "core/json_input.h"

namespace tarvio::cli {
namespace {

using nlohmann::json;

// JSON-RPC and MCP error codes.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;
// kResourceNotFound answers a resources/read for a URI other than the two below.
constexpr int kResourceNotFound = -32002;

// The only URIs resources() lists and read_resource accepts.
constexpr const char* kDesignUri = "tarvio://design";
constexpr const char* kBriefUri = "tarvio://brief";

// Thrown by dispatch and the methods it calls; handle_line catches it and sends its code and
// message as the error for the request's id.
struct RpcError {
  int code;
  std::string message;
};

std::string line_of(const json& message) {
  // WHY: dump escapes line breaks inside strings, so a message is one line;
  // text from a file that is not UTF-8 must not throw.
  return message.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Callers pass a null id when the message's id is unknown or unusable.
std::string error_line(const json& id, int code, const std::string& message) {
  return line_of({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

// A null, boolean, array or object id is refused: {"id": true} gets an Invalid Request with a null
// id.
bool valid_id(const json& id) { return id.is_string() || id.is_number(); }

// Splits at the last '/' only: "designs/shop.md" gives "shop.md", and a path with no slash is
// returned whole.
std::string file_name(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A tool's failure is a normal result with isError true, not a JSON-RPC error, so the client reads
// the text as the tool's answer.
json tool_error(const std::string& text) {
  return {{"content", json::array({{{"type", "text"}, {"text", text}}})}, {"isError", true}};
}

}  // namespace

// The tool list is asked for once; when that call fails tools_ is empty, so tools/list lists
// nothing and every tools/call is an unknown tool.
McpServer::McpServer(CoreEngine& core, std::string path, std::string text)
    : core_(core), path_(std::move(path)), text_(std::move(text)) {
  const CoreAnswer list = core_.call("tools", {});
  tools_ = list.ok ? json::parse(list.text) : json::array();
}

std::string McpServer::handle_line(std::string_view line) {
  // A line of spaces, tabs or carriage returns gets no answer at all.
  if (line.find_first_not_of(" \t\r") == std::string_view::npos) return {};
  const JsonInput read = read_json(line, kMaxMcpMessageBytes);
  // Size is tested before depth and both before other faults, so an oversized line gets the same
  // answer as one mcp_main stopped reading.
  if (read.fault == JsonInput::Fault::too_large) return oversized_line();
  if (read.fault == JsonInput::Fault::too_deep) return error_line(nullptr, kInvalidRequest, "Invalid Request: a message is " + read.error);
  if (!read.ok()) return error_line(nullptr, kParseError, "Parse error");
  const json& message = read.value;
  if (!message.is_object()) return error_line(nullptr, kInvalidRequest, "Invalid Request: a message is one JSON object");

  const bool has_id = message.contains("id");
  // A present but unusable id is kept apart from a missing one so the next line can refuse it,
  // while a missing one marks a notification.
  const json id = has_id && valid_id(message["id"]) ? message["id"] : json(nullptr);
  if (has_id && id.is_null()) return error_line(nullptr, kInvalidRequest, "Invalid Request: the id is a string or a number");
  // A missing jsonrpc reads as null and so fails the test, like any value other than "2.0".
  if (message.value("jsonrpc", json()) != "2.0") return error_line(id, kInvalidRequest, "Invalid Request: jsonrpc must be \"2.0\"");
  if (!message.contains("method")) {
    // A response to a request of ours: the server sends none, so none is due.
    if (has_id && (message.contains("result") || message.contains("error"))) return {};
    return error_line(id, kInvalidRequest, "Invalid Request: no method");
  }
  if (!message["method"].is_string()) return error_line(id, kInvalidRequest, "Invalid Request: the method is a string");
  const std::string method = message["method"].get<std::string>();
  // Notifications (initialized, cancelled, ...) need no answer; none changes anything here.
  if (!has_id) return {};

  // Missing params read as an empty object; params given as an array or a value are refused.
  const json params = message.value("params", json::object());
  if (!params.is_object()) return error_line(id, kInvalidParams, "Invalid params: params is an object");
  // Besides RpcError, any std::exception from dispatch, such as a json type error from a malformed
  // engine answer, becomes an Internal error for the same id.
  try {
    return line_of({{"jsonrpc", "2.0"}, {"id", id}, {"result", dispatch(method, params)}});
  } catch (const RpcError& e) {
    return error_line(id, e.code, e.message);
  } catch (const std::exception& e) {
    return error_line(id, kInternalError, std::string("Internal error: ") + e.what());
  }
}

// Static so mcp_main can answer a line it never kept without passing it to the server.
std::string McpServer::oversized_line() {
  return error_line(nullptr, kInvalidRequest, "Invalid Request: a message is larger than " + size_text(kMaxMcpMessageBytes));
}

// Anything but these seven methods is Method not found.
json McpServer::dispatch(const std::string& method, const json& params) {
  if (method == "initialize") return initialize(params);
  if (method == "ping") return json::object();
  if (method == "tools/list") return {{"tools", tools_}};
  if (method == "tools/call") return call_tool(params);
  if (method == "resources/list") return resources();
  if (method == "resources/templates/list") return {{"resourceTemplates", json::array()}};
  if (method == "resources/read") return read_resource(params);
  throw RpcError{kMethodNotFound, "Method not found: " + method};
}

json McpServer::initialize(const json& params) {
  // A missing or non-string protocolVersion is refused before a version is chosen.
  const json requested = params.value("protocolVersion", json());
  if (!requested.is_string()) throw RpcError{kInvalidParams, "Invalid params: protocolVersion is missing"};
  // WHY: the server answers the client's version when it speaks it, and
  // else the newest one it speaks; the client then decides whether to stay.
  std::string version = kMcpVersions[0];
  // A requested version found in kMcpVersions is echoed back; any other leaves kMcpVersions[0],
  // the newest.
  for (const char* v : kMcpVersions) {
    if (requested == v) version = v;
  }
  // listChanged is false for both because tools_ is fixed at construction and the resource list is
  // always the same two entries.
  return {
      {"protocolVersion", version},
      {"capabilities", {{"tools", {{"listChanged", false}}}, {"resources", {{"listChanged", false}}}}},
      {"serverInfo", {{"name", "tarvio"}, {"title", kAppName}, {"version", kAppVersion}}},
      {"instructions",
       "Tools for the design file " + file_name(path_) +
           " and nothing else: read it (get_brief, check, list_nodes, get_node, get_flow), see what this session "
           "changed since the server first read it (diff) and edit it through the editor's own rules. Names are those of the file; steps are best addressed by the id "
           "get_flow and the step tools answer, which stays with the step while labels move. Every edit "
           "rewrites the file and answers its check; a refused edit leaves the file as it was."},
  };
}

// The whole file is compared with text_, and the engine reopens it only when they differ; when the
// engine refuses the new text, text_ keeps the old one.
std::string McpServer::refresh() {
  ReadResult r = read_text_file(path_);
  if (!r.ok) return "cannot read " + path_ + ": " + r.error;
  if (r.text != text_) {
    const CoreAnswer opened = core_.call("open", {r.text});
    if (!opened.ok) return "cannot read " + path_ + ": " + opened.error;
    text_ = std::move(r.text);
  }
  return {};
}

// Checks the name against tools_ and the arguments' type, refreshes from the file, lets the engine
// run the tool, and writes the file when the tool changed the design.
json McpServer::call_tool(const json& params) {
  const json name = params.value("name", json());
  if (!name.is_string()) throw RpcError{kInvalidParams, "Invalid params: name is missing"};
  bool known = false;
  // A linear scan over tools_; an entry whose name equals the request marks it known.
  for (const auto& tool : tools_) known = known || tool["name"] == name;
  if (!known) throw RpcError{kInvalidParams, "Unknown tool: " + name.get<std::string>()};
  const json args = params.value("arguments", json::object());
  if (!args.is_object()) throw RpcError{kInvalidParams, "Invalid params: arguments is an object"};

  // The file is reread before each call so edits made outside the session are seen; an unreadable
  // file is a tool error, not a JSON-RPC one.
  if (const std::string error = refresh(); !error.empty()) return tool_error(error);
  const CoreAnswer answer = core_.call("callTool", {name.get<std::string>(), args.dump()});
  // A failing engine call is a JSON-RPC error, while a refused edit comes back through isError as
  // a tool result.
  if (!answer.ok) throw RpcError{kInternalError, "Internal error: " + answer.error};
  const json outcome = json::parse(answer.text);
  // The engine's answer must carry isError, and then text, changed and structured; a missing field
  // throws, which handle_line answers as an Internal error.
  if (outcome["isError"].get<bool>()) return tool_error(outcome["text"].get<std::string>());

  if (outcome["changed"].get<bool>()) {
    // WHY: the text comes on its own, not inside the JSON answer, which
    // would escape and parse the whole design once more on every edit.
    const CoreAnswer written = core_.call("text", {});
    if (!written.ok) throw RpcError{kInternalError, "Internal error: " + written.error};
    const std::string& document = written.text;
    if (const std::string error = write_text_file_atomic(path_, document); !error.empty()) {
      // WHY: the file keeps its old text, so the design goes back to it too.
      core_.call("open", {text_});
      return tool_error("cannot write " + path_ + ": " + error);
    }
    // text_ takes the written text so the next refresh finds the file unchanged and does not
    // reopen it.
    text_ = document;
  }
  // The same outcome goes out twice: as text content for the model and as structuredContent for
  // the client.
  return {
      {"content", json::array({{{"type", "text"}, {"text", outcome["text"]}}})},
      {"structuredContent", outcome["structured"]},
      {"isError", false},
  };
}

// Both entries use the file's name without its directory.
json McpServer::resources() const {
  const std::string name = file_name(path_);
  return {{"resources",
           json::array({
               {{"uri", kDesignUri}, {"name", "design"}, {"title", name},
                {"description", "The design file " + name + ", as markdown"}, {"mimeType", "text/markdown"}},
               {{"uri", kBriefUri}, {"name", "brief"}, {"title", "Brief of " + name},
                {"description", "The design's brief for language models"}, {"mimeType", "text/markdown"}},
           })}};
}

// Refreshes before reading, so both resources reflect the file as it is now; the design resource
// is the file's text unchanged, the brief comes from the engine.
json McpServer::read_resource(const json& params) {
  const json uri = params.value("uri", json());
  if (!uri.is_string()) throw RpcError{kInvalidParams, "Invalid params: uri is missing"};
  if (uri != kDesignUri && uri != kBriefUri) throw RpcError{kResourceNotFound, "Resource not found: " + uri.get<std::string>()};
  if (const std::string error = refresh(); !error.empty()) throw RpcError{kInternalError, error};
  std::string text = text_;
  if (uri == kBriefUri) {
    const CoreAnswer brief = core_.call("openBrief", {});
    if (!brief.ok) throw RpcError{kInternalError, "Internal error: " + brief.error};
    text = brief.text;
  }
  return {{"contents", json::array({{{"uri", uri}, {"mimeType", "text/markdown"}, {"text", text}}})}};
}

}  // namespace tarvio::cli
