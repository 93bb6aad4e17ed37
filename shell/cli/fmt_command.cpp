// `tarvio fmt FILE... [--check]`: rewrites design files in the writer's
// form, never one whose reading drops something unless asked to.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_support.h"
#include "cli/commands.h"

namespace tarvio::cli {
namespace {

constexpr const char* kHelp = R"(usage: tarvio fmt [--check] [--force] FILE...

Rewrites each design file as the editor saves it: sections in the file's
order, labels renumbered, one blank line between sections. A file is
replaced in one step and keeps its permissions.

Lines the reader cannot use and names that name nothing are kept as
written, under the heading of the section they stood in (or before the
first section), and stay problems; run `tarvio check` to see them all. A
file whose rewrite would still drop something is left as it is, and the
dropped lines are named.

  --check   write nothing; name each file that would change
  --force   rewrite also a file whose reading drops something

Exit status: 0 every file is (or was made) in form, 1 a file would change
(--check) or was left for what it drops, 2 a file cannot be read or written.
)";

// "line 3 (why), line 9 (why)": the lines whose content a rewrite loses.
std::string dropped_lines(const nlohmann::json& diagnostics) {
  // Only diagnostics marked dropped are named; the empty result is what fmt_main reads as "nothing
  // is dropped".
  std::string out;
  for (const auto& d : diagnostics) {
    // A diagnostic without a "dropped" field counts as not dropped; a dropped one must carry an
    // integer "line" and a string "message", or get throws.
    if (!d.value("dropped", false)) continue;
    if (!out.empty()) out += ", ";
    out += "line " + std::to_string(d["line"].get<int>()) + " (" + d["message"].get<std::string>() + ")";
  }
  return out;
}

}  // namespace

// Every file is handled even after one fails; the exit status is the worst seen over all of them.
int fmt_main(int argc, char** argv) {
  const CommandText command{"fmt", "tarvio fmt [--check] [--force] FILE...", kHelp};
  auto read = read_arguments(command, argc, argv, {"--check", "--force"}, {});
  if (const int* status = std::get_if<int>(&read)) return *status;
  const auto& [options, files] = std::get<Arguments>(read);
  const bool check_only = options.contains("--check");
  const bool force = options.contains("--force");

  // One engine serves every file in turn.
  CoreEngine* engine = start_engine("fmt");
  if (engine == nullptr) return kExitTrouble;

  int status = kExitOk;
  // max keeps the worst only because kExitOk, kExitFound and kExitTrouble rise as 0, 1 and 2, as
  // the help lists them.
  const auto worst = [&status](int s) { status = std::max(status, s); };
  for (const std::string& file : files) {
    const auto text = read_design("fmt", file);
    if (!text) {
      worst(kExitTrouble);
      continue;
    }
    const CoreAnswer answer = engine->call("format", {*text});
    if (!answer.ok) {
      complain("fmt", file + ": " + answer.error);
      worst(kExitTrouble);
      continue;
    }
    const nlohmann::json formatted = nlohmann::json::parse(answer.text);
    const std::string written = formatted["text"].get<std::string>();
    // A file already in form is skipped silently, with no write and no check of its diagnostics.
    if (written == *text) continue;
    const std::string dropped = dropped_lines(formatted["diagnostics"]);
    if (check_only) {
      // Under --check nothing is written; a change still sets status 1, and any dropped lines are
      // named on the same line.
      std::printf("%s: would change%s\n", file.c_str(), dropped.empty() ? "" : (", and drop " + dropped).c_str());
      worst(kExitFound);
    } else if (!dropped.empty() && !force) {
      complain("fmt", file + " left as it is: a rewrite would drop " + dropped + " (--force rewrites it anyway)");
      worst(kExitFound);
    } else if (write_design("fmt", file, written)) {
      std::printf("%s: rewritten\n", file.c_str());
    } else {
      worst(kExitTrouble);
    }
  }
  return status;
}

}  // namespace tarvio::cli
