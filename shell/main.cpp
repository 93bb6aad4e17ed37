// Entry point of the tarvio program: `--version` and `--help`; the design
// commands (`check`, `brief`, `fmt`, `export`, `mcp`), the browser-mode
// server `serve` and the desktop window are programs of their own that it
// becomes.
#include <cstdio>
#include <cstring>

#include "cli/cli.h"
#include "core/app_info.h"
#include "core/sibling_program.h"

namespace {

void print_help() {
  std::printf(
      "usage: tarvio [FILE]           open the desktop window, with the design FILE%s\n"
      "       tarvio serve [--port N] [FILE]\n"
      "                               serve the editor to a browser on 127.0.0.1,\n"
      "                               opening the design FILE\n"
      "%s"
      "       tarvio --version\n"
      "Each command takes --help.\n",
#ifdef TARVIO_DESKTOP
      "",
#else
      " (not part of this build)",
#endif
      tarvio::cli::commands_help());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    const char* command = argv[1];
    if (std::strcmp(command, "--version") == 0) {
      std::printf("%s %s\n", tarvio::kAppName, tarvio::kAppVersion);
      return 0;
    }
    if (std::strcmp(command, "--help") == 0 || std::strcmp(command, "-h") == 0) {
      print_help();
      return 0;
    }
    if (std::strcmp(command, "serve") == 0) return tarvio::become_sibling("tarvio-serve", argv);
    if (tarvio::cli::is_command(command)) return tarvio::become_sibling("tarvio-cli", argv);
  }
#ifdef TARVIO_DESKTOP
  return tarvio::become_sibling("tarvio-desktop", argv);
#else
  std::fprintf(stderr, "Tarvio: this build has no desktop window; `tarvio --help` lists what it does.\n");
  return 2;
#endif
}
