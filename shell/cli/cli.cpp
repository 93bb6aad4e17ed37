// Dispatch of the design commands by name, in the program that runs them.
#include "cli/cli.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

#include "cli/command_names.h"
#include "cli/commands.h"

namespace tarvio::cli {
namespace {

struct Command {
  const char* name;
  int (*main)(int, char**);
};

constexpr Command kCommands[] = {
    {"check", check_main},
    {"brief", brief_main},
    {"fmt", fmt_main},
    {"export", export_main},
    {"diff", diff_main},
    {"merge", merge_main},
    {"mcp", mcp_main},
};

// WHY: `tarvio` picks this program by the names alone; a command missing
// from them could never be run.
constexpr bool names_match() {
  if (std::size(kCommands) != std::size(kCommandNames)) return false;
  for (std::size_t i = 0; i < std::size(kCommands); ++i) {
    if (std::string_view(kCommands[i].name) != kCommandNames[i]) return false;
  }
  return true;
}
static_assert(names_match(), "kCommands and kCommandNames name the same commands in the same order");

}  // namespace

int run_command(int argc, char** argv) {
  for (const auto& c : kCommands) {
    if (std::strcmp(argv[0], c.name) != 0) continue;
    const int status = c.main(argc, argv);
    // WHY: tearing the JavaScript engine down (its heap, its helper threads)
    // takes about as long as a whole check of a small design, and nothing is
    // left to do: every file was written whole and synced, and the output
    // is flushed here.
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return 2;
}

}  // namespace tarvio::cli
