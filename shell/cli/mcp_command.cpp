// `tarvio mcp FILE`: the MCP server for one design file over standard input
// and output, until the client closes its end.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/mcp_server.h"

namespace tarvio::cli {
namespace {

constexpr const char* kHelp = R"(usage: tarvio mcp FILE

Serves the design file FILE to an agent over the Model Context Protocol:
JSON-RPC messages, one a line, on standard input and output. The tools read
the design (get_brief, check, list_nodes, get_node, get_flow), tell what
the session changed since the server first read FILE (diff), and edit it
through the editor's own rules (add_node, rename_node, remove_node,
set_description, set_notes, set_props, set_methods, set_extends,
set_implements, set_bucket, set_position, add_flow, rename_flow,
remove_flow, add_step, update_step, remove_step); the design and its brief
are resources too. No tool takes a path: the server touches FILE only.
Every edit rewrites FILE in one step.

Exit status: 0 when the client closes the connection, 2 FILE cannot be read.
)";

}  // namespace

int mcp_main(int argc, char** argv) {
  const CommandText command{"mcp", "tarvio mcp FILE", kHelp};
  auto read = read_arguments(command, argc, argv, {}, {}, true);
  if (const int* status = std::get_if<int>(&read)) return *status;
  const std::string file = std::get<Arguments>(read).files.front();

  auto text = read_design("mcp", file);
  if (!text) return kExitTrouble;
  CoreEngine* engine = start_engine("mcp", agent_script(), EngineRun::long_lived);
  if (engine == nullptr) return kExitTrouble;
  if (const CoreAnswer opened = engine->call("open", {*text}); !opened.ok) {
    complain("mcp", file + ": " + opened.error);
    return kExitTrouble;
  }
  McpServer server(*engine, file, std::move(*text));

  const auto answer = [](const std::string& text) {
    if (text.empty()) return true;
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    return std::fflush(stdout) == 0;  // false when the client is gone
  };
  // WHY: a line is kept only up to the message limit; the rest of a longer
  // one is read and dropped, so no client can make the server grow.
  std::string line;
  bool oversized = false;
  char buf[65536];
  while (true) {
    const ssize_t got = ::read(STDIN_FILENO, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    std::string_view rest(buf, static_cast<std::size_t>(got));
    while (!rest.empty()) {
      const auto nl = rest.find('\n');
      const std::string_view piece = rest.substr(0, nl);
      if (!oversized && piece.size() > kMaxMcpMessageBytes - line.size()) {
        oversized = true;
        line.clear();
        line.shrink_to_fit();
      }
      if (!oversized) line.append(piece);
      if (nl == std::string_view::npos) break;
      rest.remove_prefix(nl + 1);
      const bool delivered = answer(oversized ? McpServer::oversized_line() : server.handle_line(line));
      if (!delivered) return kExitOk;
      line.clear();
      oversized = false;
    }
  }
  // The last line may end without a line feed.
  if (oversized) answer(McpServer::oversized_line());
  else if (!line.empty()) answer(server.handle_line(line));
  return kExitOk;
}

}  // namespace tarvio::cli
