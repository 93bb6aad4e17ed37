// Entry point of the design commands' program, which `tarvio` becomes for
// `check`, `brief`, `fmt`, `export` and `mcp` (its arguments unchanged).
#include <cstdio>

#include "cli/cli.h"

int main(int argc, char** argv) {
  if (argc < 2 || !tarvio::cli::is_command(argv[1])) {
    std::fprintf(stderr, "usage: tarvio COMMAND ...; `tarvio --help` lists the commands\n");
    return 2;
  }
  return tarvio::cli::run_command(argc - 1, argv + 1);
}
