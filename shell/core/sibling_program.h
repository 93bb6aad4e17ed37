// Starting a program that is installed with `tarvio`: the process becomes
// it (exec), keeping its arguments and process id.
#pragma once

namespace tarvio {

// Replaces the process with the program `name`, found beside the running
// program (the build folder) or in its install place (`libexec/tarvio`),
// with `argv` as its arguments. Answers an exit status only when that
// program cannot be found or started, after saying why on standard error.
int become_sibling(const char* name, char** argv);

}  // namespace tarvio
