// A Model Context Protocol server for one design file: JSON-RPC 2.0 messages
// in, one line each, answers out; the tools and the reading of the design
// run in the core engine, the file is read and written here.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

#include "cli/core_engine.h"

namespace tarvio::cli {

// Protocol versions the server speaks, newest first.
inline constexpr const char* kMcpVersions[] = {"2025-11-25", "2025-06-18"};

// The longest message the server reads; a longer line is answered with an
// error and skipped to its end.
inline constexpr std::size_t kMaxMcpMessageBytes = std::size_t{32} << 20;

class McpServer {
 public:
  // `text` is the file's content, already opened in `core`.
  McpServer(CoreEngine& core, std::string path, std::string text);

  // One message (a line without its line feed); the answer to write as one
  // line, or the empty text when none is due (a notification, a response).
  std::string handle_line(std::string_view line);

  // The answer to a line over kMaxMcpMessageBytes, which was not read.
  static std::string oversized_line();

 private:
  nlohmann::json dispatch(const std::string& method, const nlohmann::json& params);
  nlohmann::json initialize(const nlohmann::json& params);
  nlohmann::json call_tool(const nlohmann::json& params);
  nlohmann::json read_resource(const nlohmann::json& params);
  nlohmann::json resources() const;
  // Reads the file again when it changed since the last read or write; the
  // empty text, or why it cannot be read.
  std::string refresh();

  CoreEngine& core_;
  std::string path_;
  std::string text_;  // the file's content as last read or written
  nlohmann::json tools_;
};

}  // namespace tarvio::cli
