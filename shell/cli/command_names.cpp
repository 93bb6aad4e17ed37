// The names of the design commands and their help, for `tarvio` itself.
// WHY: apart from the commands: `tarvio` decides by name which program it
// becomes, and it must not load the JavaScript engine to do so.
#include "cli/cli.h"
#include "cli/command_names.h"

namespace tarvio::cli {

bool is_command(std::string_view name) {
  for (const char* n : kCommandNames) {
    if (name == n) return true;
  }
  return false;
}

const char* commands_help() {
  return "       tarvio check [--format json] FILE...   report what a design's reading drops or cannot resolve\n"
         "       tarvio brief FILE [-o OUT]             the design's brief for language models\n"
         "       tarvio fmt [--check] [--force] FILE... rewrite designs in the editor's form\n"
         "       tarvio export FILE [-o OUT] [--svg|--png] [--flow NAME] [--problems] [--scale N]\n"
         "                                              a picture of the design, as SVG or PNG\n"
         "       tarvio diff [--format json] OLD NEW     what changed from one design to another, card by card\n"
         "       tarvio merge BASE OURS THEIRS [-o OUT]  merge two designs changed from one base, node by node\n"
         "       tarvio mcp FILE                        an MCP server for one design over standard input and output\n";
}

}  // namespace tarvio::cli
