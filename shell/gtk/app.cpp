// The desktop program's start-up: check the embedded page, open the display,
// build the shell with its commands, show the window and run the event loop.
#include "gtk/app.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/app_info.h"
#include "core/assets.h"
#include "core/commands.h"
#include "core/doc_files.h"
#include "gtk/gtk_shell.h"

namespace tarvio::gtk {

int run_desktop(int argc, char** argv) {
  GtkShell::Options options;
  std::string start_file;
  for (int i = 1; i < argc; ++i) {
    // WHY: page automation is for the windowed tests only; it is off unless
    // the test run asks for it explicitly.
    if (std::strcmp(argv[i], "--automation") == 0) options.automation = true;
    if (std::strcmp(argv[i], "--report-first-paint") == 0) options.report_first_paint = true;
    // The first argument that is no option names the design to open.
    if (argv[i][0] != '-' && start_file.empty()) start_file = absolute_path(argv[i]);
  }

  if (find_asset("index.html") == nullptr) {
    std::fprintf(stderr, "Tarvio: this build carries no page (index.html is missing)\n");
    return 101;
  }

  g_set_prgname("tarvio");
  g_set_application_name(kAppName);
  if (!gtk_init_check(&argc, &argv)) {
    const char* display = g_getenv("DISPLAY");
    std::fprintf(stderr, "error while running Tarvio: cannot open the display %s\n",
                 display != nullptr ? display : "(DISPLAY is not set)");
    return 1;
  }

  // ASSUMES: the shell lives until the process ends; background tasks may
  // still hold it while the program exits, so it is never destroyed.
  auto* shell = new GtkShell(builtin_commands(), options);
  shell->set_start_file(start_file);
  if (!shell->open_window()) {
    std::fprintf(stderr, "Tarvio: start-up stopped: the menu bar could not be built\n");
    return 1;
  }
  gtk_main();
  return 0;
}

}  // namespace tarvio::gtk
