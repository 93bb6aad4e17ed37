// `tarvio export --svg FILE [-o OUT]`: a picture of the design, as the
// editor's Export SVG draws it in architecture mode, without a window.
#include <string>

#include "cli/cli_support.h"
#include "cli/commands.h"

namespace tarvio::cli {
namespace {

constexpr const char* kUsage = "tarvio export --svg FILE [-o OUT]";

constexpr const char* kHelp = R"(usage: tarvio export --svg FILE [-o OUT]

Writes a picture of a design file as SVG: every card and arrow of the
architecture, drawn by the editor's own drawing code, cropped to the design
with a margin; names and rows stay text. Nodes keep the positions the file
gives them.

  --svg    the picture's format (the only one without a window)
  -o OUT   write it to OUT (replaced in one step) instead of standard output

Exit status: 0 written, 2 a file cannot be read or written, the picture met a
limit (its size, 64 MiB, or the inheritance it resolves), or bad usage.
)";

}  // namespace

int export_main(int argc, char** argv) {
  const CommandText command{"export", kUsage, kHelp};
  auto read = read_arguments(command, argc, argv, {"--svg"}, {"-o", "--output"}, true);
  if (const int* status = std::get_if<int>(&read)) return *status;
  const Arguments& args = std::get<Arguments>(read);
  if (!args.options.contains("--svg")) return usage_error("export", "name the picture's format: --svg", kUsage);
  const std::string out = output_option(args);

  const std::string& file = args.files.front();
  const auto text = read_design("export", file);
  if (!text) return kExitTrouble;
  CoreEngine* engine = start_engine("export", picture_script());
  if (engine == nullptr) return kExitTrouble;
  const CoreAnswer svg = engine->call("svg", {*text});
  if (!svg.ok) {
    complain("export", file + ": " + svg.error);
    return kExitTrouble;
  }
  return write_output("export", out, svg.text);
}

}  // namespace tarvio::cli
