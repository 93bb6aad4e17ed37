// What the design commands share: reading a design file with a clear error,
// starting the core engine, and telling an option from a file.
#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/core_engine.h"

namespace tarvio::cli {

// Exit statuses shared by the commands.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFound = 1;    // an error in a design, or a file that would change
inline constexpr int kExitTrouble = 2;  // a file that cannot be read or written, or bad usage

// The file's text, or none after printing "tarvio CMD: cannot read FILE: why"
// (that message without the prefix also goes to `error` when given).
std::optional<std::string> read_design(std::string_view command, const std::string& path,
                                       std::string* error = nullptr);

// Writes the text in one step (keeping the file's mode); false after printing
// "tarvio CMD: cannot write FILE: why".
bool write_design(std::string_view command, const std::string& path, std::string_view text);

// Writes the text into `out` in one step or, when `out` is empty, to standard
// output; answers the exit status (printing why when it failed).
int write_output(std::string_view command, const std::string& out, std::string_view text);

// Prints "tarvio CMD: message" on standard error.
void complain(std::string_view command, std::string_view message);

// Prints the usage line to standard error; answers kExitTrouble.
int usage_error(std::string_view command, std::string_view message, std::string_view usage);

// A command's name, usage line and help text.
struct CommandText {
  std::string_view name;
  std::string_view usage;
  std::string_view help;
};

// A command's arguments: the options given (with their values, "" for a
// flag) and the files.
struct Arguments {
  std::map<std::string, std::string, std::less<>> options;
  std::vector<std::string> files;
};

// The value of "-o" or "--output" (the last given), or "" when neither was.
std::string output_option(const Arguments& args);

// Reads a command's arguments. "--help" (or "-h") prints the help; an
// option not among `flags` or `valued` (which take a value, as "--opt
// value" or "--opt=value") is a usage error, and so is giving no file or,
// with `one_file`, more than one. Answers an exit status when the command
// is to stop at once.
std::variant<Arguments, int> read_arguments(const CommandText& command, int argc, char** argv,
                                            std::initializer_list<std::string_view> flags,
                                            std::initializer_list<std::string_view> valued, bool one_file = false);

// The engine of this process, made on first use and kept until the process
// ends; none after printing why it could not start.
CoreEngine* start_engine(std::string_view command, std::string_view script = core_script(),
                         EngineRun run = EngineRun::once);

}  // namespace tarvio::cli
