// The design commands of the program: `tarvio check`, `brief`, `fmt`,
// `export` and `mcp`. They need no display and never start the desktop
// window; they run in a program of their own, `tarvio-cli`.
#pragma once

#include <string_view>

namespace tarvio::cli {

// Whether `name` (the program's first argument) is one of the commands.
bool is_command(std::string_view name);

// Runs the command argv[0] with its arguments; answers the exit status
// (only in `tarvio-cli`, which holds the commands).
int run_command(int argc, char** argv);

// One line per command, for the program's own help.
const char* commands_help();

}  // namespace tarvio::cli
