// `tarvio diff OLD NEW`: what changed between two designs, node by node and
// flow by flow, one line a change (or the list as JSON); also git's external
// diff command for design files.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/picture_native.h"

namespace tarvio::cli {
namespace {

constexpr const char* kHelp = R"(usage: tarvio diff [--format text|json] OLD NEW
       tarvio diff --svg OLD NEW [-o OUT.svg]

Compares two design files as the editor reads them and prints what changed
from OLD to NEW, one line a change, by kind and then name:
  + block Invoice (bucket Billing)
  - capability LegacyStore
  ~ block Order: prop total: number added; extends Base → Entity
  > block Cart moved 120, 40 → 400, 40
  = block Client renamed Customer
Nodes and flows are matched by kind and name; a node gone and one of the
same kind come with the same content is a rename. "-" reads a design from
standard input; /dev/null stands for a design that is not there.

  --format json   the list of changes as JSON on standard output
  --svg           a picture of NEW with the marks of what changed since
                  OLD, as the editor shows a comparison: added cards
                  tagged "new", changed ones tagged with their changed rows
                  marked, moved ones with a ghost at their old place,
                  removed ones as dashed ghosts where they were
  -o OUT          write the picture to OUT (replaced in one step) instead
                  of standard output

As git's diff driver for design files (in .gitattributes a line such as
"designs/*.md diff=tarvio", and: git config diff.tarvio.command "tarvio diff"),
git passes seven arguments (PATH OLD-FILE OLD-HEX OLD-MODE NEW-FILE NEW-HEX
NEW-MODE); the changes then follow a line naming the path.

Exit status: 0 the designs are the same, 1 they differ, 2 a file cannot be
read, or bad usage. Called by git with seven arguments: 0 once printed.
)";

constexpr const char* kUsage = "tarvio diff [--format text|json] OLD NEW | tarvio diff --svg OLD NEW [-o OUT.svg]";
constexpr const char* kAbsent = "/dev/null";

// A design given on the command line: its text, or none when absent.
struct Side {
  std::string text;
  bool absent = false;
};

// The text of standard input whole, or none after saying why.
std::optional<std::string> read_stdin() {
  std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  if (std::cin.bad()) {
    complain("diff", "cannot read standard input");
    return std::nullopt;
  }
  return text;
}

std::optional<Side> read_side(const std::string& path) {
  // WHY: git names an absent side /dev/null, which is no regular file the
  // reader would take.
  if (path == kAbsent) return Side{{}, true};
  std::optional<std::string> text = path == "-" ? read_stdin() : read_design("diff", path);
  if (!text) return std::nullopt;
  return Side{std::move(*text), false};
}

// `tarvio diff --svg`: NEW drawn with the marks against OLD, written to
// `out`; the exit status as for the lines.
int diff_svg(const Side& old_side, const Side& new_side, const std::string& out) {
  CoreEngine* engine = start_engine("diff", picture_script());
  if (engine == nullptr) return kExitTrouble;
  lend_text_measure(*engine);
  const CoreAnswer answer = engine->call("diffSvg", {old_side.text, new_side.text, old_side.absent ? "1" : "0",
                                                     new_side.absent ? "1" : "0", "{}"});
  if (!answer.ok) {
    complain("diff", answer.error);
    return kExitTrouble;
  }
  const auto picture = nlohmann::json::parse(answer.text, nullptr, false);
  if (picture.is_discarded() || !picture.contains("svg")) {
    complain("diff", "the picture could not be made");
    return kExitTrouble;
  }
  if (picture.contains("note") && picture["note"].is_string()) complain("diff", picture["note"].get<std::string>());
  const int status = write_output("diff", out, picture["svg"].get<std::string>());
  if (status != kExitOk) return status;
  return picture.value("count", 0) == 0 ? kExitOk : kExitFound;
}

}  // namespace

int diff_main(int argc, char** argv) {
  const CommandText command{"diff", kUsage, kHelp};
  auto read = read_arguments(command, argc, argv, {"--svg"}, {"--format", "-o", "--output"});
  if (const int* status = std::get_if<int>(&read)) return *status;
  const Arguments& args = std::get<Arguments>(read);
  const auto& [options, files] = args;
  const bool svg = options.contains("--svg");
  if (svg && options.contains("--format")) {
    return usage_error(command.name, "--svg draws; --format prints", command.usage);
  }
  const std::string picture_out = output_option(args);
  if (!svg && !picture_out.empty()) return usage_error(command.name, "-o goes with --svg", command.usage);
  const auto format = options.find("--format");
  if (format != options.end() && format->second != "text" && format->second != "json") {
    return usage_error(command.name, "--format is text or json", command.usage);
  }
  const bool json_out = format != options.end() && format->second == "json";

  // Git's external diff: PATH OLD-FILE OLD-HEX OLD-MODE NEW-FILE NEW-HEX
  // NEW-MODE, and for a renamed file NEW-PATH and a text about the rename.
  const bool from_git = !svg && (files.size() == 7 || files.size() == 9);
  if (!from_git && files.size() != 2) return usage_error(command.name, "two files to compare", command.usage);
  const std::string& old_path = from_git ? files[1] : files[0];
  const std::string& new_path = from_git ? files[4] : files[1];
  if (old_path == "-" && new_path == "-") {
    return usage_error(command.name, "only one of the two can be standard input", command.usage);
  }

  const auto old_side = read_side(old_path);
  if (!old_side) return kExitTrouble;
  const auto new_side = read_side(new_path);
  if (!new_side) return kExitTrouble;
  if (svg) return diff_svg(*old_side, *new_side, picture_out);

  CoreEngine* engine = start_engine("diff");
  if (engine == nullptr) return kExitTrouble;
  const CoreAnswer answer = engine->call("diff", {old_side->text, new_side->text, old_side->absent ? "1" : "0",
                                                  new_side->absent ? "1" : "0"});
  if (!answer.ok) {
    complain("diff", answer.error);
    return kExitTrouble;
  }
  const nlohmann::json result = nlohmann::json::parse(answer.text);
  const auto dump = [](const nlohmann::json& j) {
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  };

  std::string out;
  if (from_git) {
    const std::string& path = files[0];
    const std::string& later = files.size() == 9 ? files[7] : path;
    if (json_out) {
      out = dump({{"path", later}, {"changes", result["changes"]}}) + "\n";
    } else {
      out = "diff --tarvio a/" + path + " b/" + later + "\n";
      // WHY: git runs the driver only for files whose bytes differ; saying
      // so beats an empty answer when only the text's form changed.
      if (result["count"].get<std::size_t>() == 0) out += "  the same design; only its text differs\n";
    }
  } else if (json_out) {
    out = dump(result["changes"]) + "\n";
  }
  if (!json_out) {
    for (const auto& line : result["lines"]) out += line.get<std::string>() + "\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (std::fflush(stdout) != 0) return kExitTrouble;
  // WHY: git takes a non-zero status of an external diff for a failure.
  if (from_git) return kExitOk;
  return result["count"].get<std::size_t>() == 0 ? kExitOk : kExitFound;
}

}  // namespace tarvio::cli
