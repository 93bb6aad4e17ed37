// The design commands of the program: `tarvio check`, `brief`, `fmt` and
// `mcp`. They need no display and never start the desktop window.
#pragma once

#include <string_view>

namespace tarvio::cli {

// Whether `name` (the program's first argument) is one of the commands.
bool is_command(std::string_view name);

// Runs the command argv[0] with its arguments; answers the exit status.
int run_command(int argc, char** argv);

// One line per command, for the program's own help.
const char* commands_help();

}  // namespace tarvio::cli
