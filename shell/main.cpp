// Entry point of the tarvio program: `--version`, `--help`, the browser-mode
// server `serve`, the design commands (`check`, `brief`, `fmt`, `mcp`), and
// otherwise the desktop window.
#include <cstdio>
#include <cstring>

#include "cli/cli.h"
#include "core/app_info.h"
#include "serve/serve.h"

#ifdef TARVIO_DESKTOP
#include "gtk/launcher.h"
#endif

namespace {

void print_help() {
  std::printf(
      "usage: tarvio [--automation]   open the desktop window%s\n"
      "       tarvio serve [--port N] serve the editor to a browser on 127.0.0.1\n"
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
    if (std::strcmp(command, "serve") == 0) return tarvio::serve_main(argc - 1, argv + 1);
    if (tarvio::cli::is_command(command)) return tarvio::cli::run_command(argc - 1, argv + 1);
  }
#ifdef TARVIO_DESKTOP
  return tarvio::gtk::launch_desktop(argc, argv);
#else
  std::fprintf(stderr, "Tarvio: this build has no desktop window; `tarvio --help` lists what it does.\n");
  return 2;
#endif
}
