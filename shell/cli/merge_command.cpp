// `tarvio merge BASE OURS THEIRS [-o OUT]`: the three-way merge of designs,
// node by node and field by field; also git's merge driver for design files.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

#include "cli/cli_support.h"
#include "cli/commands.h"

namespace tarvio::cli {
namespace {

constexpr const char* kHelp = R"(usage: tarvio merge [--format text|json] BASE OURS THEIRS [-o OUT]

Merges two designs changed from one base, as the editor reads them, and
writes the result in the editor's form over OURS (or to OUT), in one step
and keeping the file's permissions. A change made on one side is taken;
nodes changed on both sides merge field by field (props and methods by
name, implements as a set; a card moved on both sides keeps ours); a
rename on one side is followed by the other side's references.

A field changed differently on both sides, or a node removed on one side
and changed on the other, is a conflict: the result holds ours, and a
block in the file holds both versions of the node's section:
  <<<<<<< ours
  ## Block: Order
  ...
  =======
  ## Block: Order
  ...
  >>>>>>> theirs
The editor reads such a file (ours stands) and `tarvio check` reports each
block. Each conflict is named on standard error.

  --format json   the conflicts as JSON on standard error
  -o, --output    write the result here instead of over OURS

As git's merge driver for design files (in .gitattributes a line such as
"*.md merge=tarvio", and: git config merge.tarvio.driver
"tarvio merge %O %A %B -o %A").

Exit status: 0 merged without conflict, 1 merged with conflicts, 2 a file
cannot be read or written, or bad usage; then no file is changed.
)";

constexpr const char* kUsage = "tarvio merge [--format text|json] BASE OURS THEIRS [-o OUT]";

}  // namespace

// Checks --format and the count of files, reads all three designs, asks the engine's "merge" call
// for the result, writes it, then reports the conflicts on standard error.
int merge_main(int argc, char** argv) {
  const CommandText command{"merge", kUsage, kHelp};
  auto read = read_arguments(command, argc, argv, {}, {"--format", "-o", "--output"});
  if (const int* status = std::get_if<int>(&read)) return *status;
  const auto& args = std::get<Arguments>(read);
  const auto format = args.options.find("--format");
  // --format is checked before the count of files, so a bad format is reported first.
  if (format != args.options.end() && format->second != "text" && format->second != "json") {
    return usage_error(command.name, "--format is text or json", command.usage);
  }
  const bool json_out = format != args.options.end() && format->second == "json";
  // Exactly three paths, in the order base, ours, theirs.
  if (args.files.size() != 3) return usage_error(command.name, "three files: BASE OURS THEIRS", command.usage);
  std::string out = output_option(args);
  // Without -o the result replaces OURS, as the driver line in the help expects.
  if (out.empty()) out = args.files[1];

  std::string texts[3];
  // Reading stops at the first unreadable file, before the engine starts, so no file is written.
  for (int i = 0; i < 3; ++i) {
    auto text = read_design("merge", args.files[i]);
    if (!text) return kExitTrouble;
    texts[i] = std::move(*text);
  }

  CoreEngine* engine = start_engine("merge");
  if (engine == nullptr) return kExitTrouble;
  // The engine receives the texts in the order base, ours, theirs.
  const CoreAnswer answer = engine->call("merge", {texts[0], texts[1], texts[2]});
  if (!answer.ok) {
    complain("merge", answer.error);
    return kExitTrouble;
  }
  // Parsed with exceptions; an answer that is not JSON throws out of merge_main.
  const nlohmann::json result = nlohmann::json::parse(answer.text);
  const auto& conflicts = result["conflicts"];
  // WHY: the file is written whole in one step, or not at all.
  if (!write_design("merge", out, result["text"].get<std::string>())) return kExitTrouble;

  std::string report;
  if (json_out) {
    // In JSON mode the conflicts array is printed even when empty, as "[]" and a line feed.
    report = conflicts.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  } else {
    // In text mode each of the engine's lines is printed with the command's prefix; with no
    // conflicts this may print nothing.
    for (const auto& line : result["lines"]) report += "tarvio merge: " + line.get<std::string>() + "\n";
  }
  // The report goes out only after the write succeeded.
  std::fwrite(report.data(), 1, report.size(), stderr);
  // Conflicts give status 1 even though the merged file was written.
  return conflicts.empty() ? kExitOk : kExitFound;
}

}  // namespace tarvio::cli
