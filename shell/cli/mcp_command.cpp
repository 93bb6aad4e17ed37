// `tarvio mcp FILE`: the MCP server for one design file over standard input
// and output, until the client closes its end.
#include <cstdio>
#include <iostream>
#include <string>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/mcp_server.h"

namespace tarvio::cli {
namespace {

constexpr const char* kHelp = R"(usage: tarvio mcp FILE

Serves the design file FILE to an agent over the Model Context Protocol:
JSON-RPC messages, one a line, on standard input and output. The tools read
the design (get_brief, check, list_nodes, get_node, get_flow) and edit it
through the editor's own rules (add_node, rename_node, remove_node,
set_props, set_methods, set_extends, set_implements, set_bucket,
set_position, add_flow, remove_flow, add_step, update_step, remove_step);
the design and its brief are resources too. No tool takes a path: the
server touches FILE only. Every edit rewrites FILE in one step.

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

  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    const std::string answer = server.handle_line(line);
    if (answer.empty()) continue;
    std::fwrite(answer.data(), 1, answer.size(), stdout);
    std::fputc('\n', stdout);
    if (std::fflush(stdout) != 0) return kExitOk;  // the client is gone
  }
  return kExitOk;
}

}  // namespace tarvio::cli
