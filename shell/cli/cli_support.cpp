// Shared pieces of the design commands: file input and output with the
// operating system's error texts, and messages on standard error.
#include "cli/cli_support.h"

#include <cstdio>

#include "core/doc_files.h"

namespace tarvio::cli {

void complain(std::string_view command, std::string_view message) {
  std::fprintf(stderr, "tarvio %.*s: %.*s\n", static_cast<int>(command.size()), command.data(),
               static_cast<int>(message.size()), message.data());
}

std::optional<std::string> read_design(std::string_view command, const std::string& path, std::string* error) {
  ReadResult r = read_text_file(path);
  if (!r.ok) {
    const std::string message = "cannot read " + path + ": " + r.error;
    complain(command, message);
    if (error != nullptr) *error = message;
    return std::nullopt;
  }
  return std::move(r.text);
}

bool write_design(std::string_view command, const std::string& path, std::string_view text) {
  const std::string error = write_text_file_atomic(path, text);
  if (error.empty()) return true;
  complain(command, "cannot write " + path + ": " + error);
  return false;
}

int usage_error(std::string_view command, std::string_view message, std::string_view usage) {
  complain(command, message);
  std::fprintf(stderr, "usage: %.*s\n", static_cast<int>(usage.size()), usage.data());
  return kExitTrouble;
}

bool is_help(std::string_view arg) { return arg == "--help" || arg == "-h"; }

CoreEngine* start_engine(std::string_view command, std::string_view script, EngineRun run) {
  // WHY: never destroyed: the commands end the process with _Exit, and
  // tearing the engine down first would only cost time.
  static CoreEngine* engine = new CoreEngine(script, run);
  if (engine->ready()) return engine;
  complain(command, engine->start_error());
  return nullptr;
}

}  // namespace tarvio::cli
