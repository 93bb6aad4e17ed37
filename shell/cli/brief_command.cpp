// `tarvio brief FILE [-o OUT]`: the design's brief, exactly as the editor
// exports it, on standard output or into a file.
#include <string>

#include "cli/cli_support.h"
#include "cli/commands.h"

namespace tarvio::cli {
namespace {

constexpr const char* kHelp = R"(usage: tarvio brief FILE [-o OUT]

Writes the brief of a design file, the digest for language models that the
editor's Export Brief writes: no positions, inherited props and methods
spelled out, and who implements, references or uses each node.

  -o OUT   write it to OUT (replaced in one step) instead of standard output

Exit status: 0 written, 2 a file cannot be read or written, or the brief met
a limit (its size, 64 MiB, or the inheritance it resolves).
)";

}  // namespace

int brief_main(int argc, char** argv) {
  const CommandText command{"brief", "tarvio brief FILE [-o OUT]", kHelp};
  // No flags, -o/--output take a value and one_file is set, so a second file is a usage error;
  // read_arguments also refuses no file at all, which makes files.front() below always present.
  auto read = read_arguments(command, argc, argv, {}, {"-o", "--output"}, true);
  if (const int* status = std::get_if<int>(&read)) return *status;
  const Arguments& args = std::get<Arguments>(read);
  const std::string& file = args.files.front();
  // This is empty when neither option is given, which write_output takes as standard output.
  const std::string out = output_option(args);

  const auto text = read_design("brief", file);
  if (!text) return kExitTrouble;
  CoreEngine* engine = start_engine("brief");
  if (engine == nullptr) return kExitTrouble;
  // The whole text goes to the core's brief function, and a message it throws is reported after
  // the file name.
  const CoreAnswer brief = engine->call("brief", {*text});
  if (!brief.ok) {
    complain("brief", file + ": " + brief.error);
    return kExitTrouble;
  }
  // Writing the brief decides the exit status: 0, or 2 when writing or flushing failed.
  return write_output("brief", out, brief.text);
}

}  // namespace tarvio::cli
