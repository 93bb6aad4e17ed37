// Shared pieces of the design commands: file input and output with the
// operating system's error texts, and messages on standard error.
#include "cli/cli_support.h"

#include <cstdio>

#include "core/doc_files.h"

namespace tarvio::cli {

void complain(std::string_view command, std::string_view message) {
  // The views are printed with a length because a string_view need not end in NUL.
  std::fprintf(stderr, "tarvio %.*s: %.*s\n", static_cast<int>(command.size()), command.data(),
               static_cast<int>(message.size()), message.data());
}

std::optional<std::string> read_design(std::string_view command, const std::string& path, std::string* error) {
  ReadResult r = read_text_file(path);
  // On failure, `error` gets the message without the "tarvio CMD:" prefix that complain adds.
  if (!r.ok) {
    const std::string message = "cannot read " + path + ": " + r.error;
    complain(command, message);
    if (error != nullptr) *error = message;
    return std::nullopt;
  }
  return std::move(r.text);
}

bool write_design(std::string_view command, const std::string& path, std::string_view text) {
  // An empty answer from write_text_file_atomic means success, and anything else is the reason it
  // failed.
  const std::string error = write_text_file_atomic(path, text);
  if (error.empty()) return true;
  complain(command, "cannot write " + path + ": " + error);
  return false;
}

int write_output(std::string_view command, const std::string& out, std::string_view text) {
  if (!out.empty()) return write_design(command, out, text) ? kExitOk : kExitTrouble;
  std::fwrite(text.data(), 1, text.size(), stdout);
  // The status comes from the flush: 0 when it succeeds, 2 when it fails.
  return std::fflush(stdout) == 0 ? kExitOk : kExitTrouble;
}

std::string output_option(const Arguments& args) {
  std::string out;
  // -o is looked up before --output, so when both are given, --output's value wins whatever their
  // order, while a repeated option keeps its last value in the map.
  for (const char* key : {"-o", "--output"}) {
    if (const auto o = args.options.find(key); o != args.options.end()) out = o->second;
  }
  return out;
}

int usage_error(std::string_view command, std::string_view message, std::string_view usage) {
  complain(command, message);
  std::fprintf(stderr, "usage: %.*s\n", static_cast<int>(usage.size()), usage.data());
  return kExitTrouble;
}

std::variant<Arguments, int> read_arguments(const CommandText& command, int argc, char** argv,
                                            std::initializer_list<std::string_view> flags,
                                            std::initializer_list<std::string_view> valued, bool one_file) {
  const auto among = [](std::initializer_list<std::string_view> list, std::string_view name) {
    for (std::string_view o : list) {
      if (o == name) return true;
    }
    return false;
  };
  Arguments args;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Help is printed only if it is reached before an argument error, and then the command stops
    // with 0, even without a file.
    if (arg == "--help" || arg == "-h") {
      std::fwrite(command.help.data(), 1, command.help.size(), stdout);
      return kExitOk;
    }
    // A lone "-" is a file, not an option.
    if (!arg.starts_with("-") || arg == "-") {
      if (one_file && !args.files.empty()) return usage_error(command.name, "one file at a time", command.usage);
      args.files.emplace_back(arg);
      continue;
    }
    // For example, "--format=json" gives the name "--format" and the value "json", while "--format
    // json" gives the same name and takes the next argument as the value.
    const auto eq = arg.find('=');
    const std::string_view name = arg.substr(0, eq);
    // A flag written with "=value" is not taken as a flag here, and unless it is also valued it is
    // an unknown option.
    if (among(flags, name) && eq == std::string_view::npos) {
      args.options[std::string(name)] = "";
    } else if (among(valued, name)) {
      if (eq == std::string_view::npos && i + 1 >= argc) {
        return usage_error(command.name, std::string(name) + " needs a value", command.usage);
      }
      // The next argument is taken as the value even when it starts with "-": "--format --svg"
      // sets --format to "--svg".
      args.options[std::string(name)] = eq == std::string_view::npos ? argv[++i] : arg.substr(eq + 1);
    } else {
      return usage_error(command.name, "unknown option " + std::string(arg), command.usage);
    }
  }
  if (args.files.empty()) return usage_error(command.name, "no file given", command.usage);
  return args;
}

CoreEngine* start_engine(std::string_view command, std::string_view script, EngineRun run) {
  // WHY: never destroyed: the commands end the process with _Exit, and
  // tearing the engine down first would only cost time.
  static CoreEngine* engine = new CoreEngine(script, run);
  if (engine->ready()) return engine;
  complain(command, engine->start_error());
  return nullptr;
}

}  // namespace tarvio::cli
