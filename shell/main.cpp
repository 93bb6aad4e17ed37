// Entry point of the tarvio program: the desktop window, `--version`, and the
// browser-mode server `serve`.
#include <cstdio>
#include <cstring>

#include "core/app_info.h"
#include "gtk/app.h"

#if __has_include("serve/serve.h")
#include "serve/serve.h"
#define TARVIO_HAVE_SERVE 1
#endif

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s %s\n", tarvio::kAppName, tarvio::kAppVersion);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "serve") == 0) {
#ifdef TARVIO_HAVE_SERVE
    return tarvio::serve_main(argc - 1, argv + 1);
#else
    std::fprintf(stderr, "Tarvio: the browser mode (serve) is not part of this build.\n");
    return 1;
#endif
  }
  return tarvio::gtk::run_desktop(argc, argv);
}
