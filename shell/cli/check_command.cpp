// `tarvio check FILE...`: each design read with the page's reader and
// checked; one line a diagnostic, then a summary (or the same as JSON).
#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_support.h"
#include "cli/commands.h"

namespace tarvio::cli {
namespace {

constexpr const char* kHelp = R"(usage: tarvio check [--format text|json] FILE...

Reads each design file as the editor does and reports, one line each,
  FILE:LINE: error|warning: message
then a summary line. Errors: lines the reader ignores or drops, names that
name nothing (bucket, extends, implements, prop types, a step's block, the
step it follows, its calls). Warnings: names given twice, inheritance
loops, circular bucket dependencies, prop types none of string, number,
bool, struct, array, map.

  --format json   the same as one JSON object on standard output

Exit status: 0 no error, 1 an error in a file, 2 a file cannot be read.
)";

// This gives the count and the word, with an s unless the count is 1: plural(1, "error") gives "1
// error", and plural(0, "warning") gives "0 warnings".
std::string plural(std::size_t n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

}  // namespace

int check_main(int argc, char** argv) {
  const CommandText command{"check", "tarvio check [--format text|json] FILE...", kHelp};
  auto read = read_arguments(command, argc, argv, {}, {"--format"});
  if (const int* status = std::get_if<int>(&read)) return *status;
  const auto& [options, files] = std::get<Arguments>(read);
  const auto format = options.find("--format");
  if (format != options.end() && format->second != "text" && format->second != "json") {
    return usage_error(command.name, "--format is text or json", command.usage);
  }
  // Without --format the output is text.
  const bool json_out = format != options.end() && format->second == "json";

  // One engine serves every file, and it starts before any file is read, so a failed start ends
  // with 2 and prints nothing else.
  CoreEngine* engine = start_engine("check");
  if (engine == nullptr) return kExitTrouble;

  std::size_t errors = 0;
  std::size_t warnings = 0;
  std::size_t unreadable = 0;
  nlohmann::json report = nlohmann::json::array();
  for (const std::string& file : files) {
    std::string error;
    const auto text = read_design("check", file, &error);
    // An unreadable file is counted and kept in the JSON report with read_design's message, and
    // the remaining files are still checked.
    if (!text) {
      unreadable += 1;
      report.push_back({{"file", file}, {"error", error}});
      continue;
    }
    const CoreAnswer answer = engine->call("check", {*text});
    if (!answer.ok) {
      // A failing core call ends the whole run with 2: text lines of the files before it are
      // already printed, and the JSON report is never written.
      complain("check", file + ": " + answer.error);
      return kExitTrouble;
    }
    nlohmann::json diagnostics = nlohmann::json::parse(answer.text)["diagnostics"];
    for (const auto& d : diagnostics) {
      const std::string severity = d["severity"].get<std::string>();
      (severity == "error" ? errors : warnings) += 1;
      if (!json_out) {
        std::printf("%s:%d: %s: %s\n", file.c_str(), d["line"].get<int>(), severity.c_str(),
                    d["message"].get<std::string>().c_str());
      }
    }
    report.push_back({{"file", file}, {"diagnostics", std::move(diagnostics)}});
  }

  if (json_out) {
    const nlohmann::json out = {{"files", report}, {"errors", errors}, {"warnings", warnings}};
    // The replace handler writes invalid UTF-8 in file names or messages as replacement characters
    // instead of throwing.
    std::printf("%s\n", out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  } else {
    // WHY: a file that could not be read was not checked; counting it among
    // the files checked would read as "no error in it".
    std::string summary;
    const std::size_t checked = files.size() - unreadable;
    // For example, with three files, one unreadable and two errors in the others, the summary
    // reads "2 errors, 0 warnings in 2 files; 1 file could not be read". When every file is
    // unreadable, only the second part is printed.
    if (checked > 0) {
      summary = plural(errors, "error") + ", " + plural(warnings, "warning") + " in " + plural(checked, "file");
    }
    if (unreadable > 0) {
      if (!summary.empty()) summary += "; ";
      summary += plural(unreadable, "file") + " could not be read";
    }
    std::printf("%s\n", summary.c_str());
  }
  // An unreadable file outweighs errors found elsewhere: the status is 2, not 1.
  if (unreadable > 0) return kExitTrouble;
  return errors > 0 ? kExitFound : kExitOk;
}

}  // namespace tarvio::cli
