// `tarvio brief FILE [-o OUT]`: the design's brief, exactly as the editor
// exports it, on standard output or into a file.
#include <cstdio>
#include <string>

#include "cli/cli_support.h"
#include "cli/commands.h"

namespace tarvio::cli {
namespace {

constexpr const char* kUsage = "tarvio brief FILE [-o OUT]";

constexpr const char* kHelp = R"(usage: tarvio brief FILE [-o OUT]

Writes the brief of a design file, the digest for language models that the
editor's Export Brief writes: no positions, inherited props and methods
spelled out, and who implements, references or uses each node.

  -o OUT   write it to OUT (replaced in one step) instead of standard output

Exit status: 0 written, 2 a file cannot be read or written.
)";

}  // namespace

int brief_main(int argc, char** argv) {
  std::string file;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (is_help(arg)) {
      std::fputs(kHelp, stdout);
      return kExitOk;
    }
    if (arg == "-o" || arg == "--output") {
      if (i + 1 >= argc) return usage_error("brief", "-o needs a file name", kUsage);
      out = argv[++i];
    } else if (arg.starts_with("-") && arg != "-") {
      return usage_error("brief", "unknown option " + std::string(arg), kUsage);
    } else if (file.empty()) {
      file = arg;
    } else {
      return usage_error("brief", "one file at a time", kUsage);
    }
  }
  if (file.empty()) return usage_error("brief", "no file given", kUsage);

  const auto text = read_design("brief", file);
  if (!text) return kExitTrouble;
  CoreEngine* engine = start_engine("brief");
  if (engine == nullptr) return kExitTrouble;
  const CoreAnswer brief = engine->call("brief", {*text});
  if (!brief.ok) {
    complain("brief", file + ": " + brief.error);
    return kExitTrouble;
  }
  if (!out.empty()) return write_design("brief", out, brief.text) ? kExitOk : kExitTrouble;
  std::fwrite(brief.text.data(), 1, brief.text.size(), stdout);
  return std::fflush(stdout) == 0 ? kExitOk : kExitTrouble;
}

}  // namespace tarvio::cli
