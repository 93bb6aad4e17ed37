// Finds the desktop window program beside the running one (the build
// folder) or in its install place, and execs it. No GTK here: `tarvio` itself
// never loads the toolkit.
#include "gtk/launcher.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace tarvio::gtk {
namespace {

// The folder of the running program. ASSUMES: Linux, where the kernel names
// the program file in /proc; the GTK backend runs on Linux only.
std::string own_folder() {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  const std::string self(buf, static_cast<std::size_t>(n));
  const auto slash = self.find_last_of('/');
  return slash == std::string::npos ? "." : self.substr(0, slash);
}

}  // namespace

int launch_desktop(int /*argc*/, char** argv) {
  const std::string folder = own_folder();
  const std::string candidates[] = {folder + "/tarvio-desktop", folder + "/" TARVIO_DESKTOP_FROM_BIN};
  for (const std::string& program : candidates) {
    if (::access(program.c_str(), X_OK) != 0) continue;
    ::execv(program.c_str(), argv);
    std::fprintf(stderr, "Tarvio: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    return 1;
  }
  std::fprintf(stderr, "Tarvio: the desktop window program is missing (looked for %s and %s)\n",
               candidates[0].c_str(), candidates[1].c_str());
  return 1;
}

}  // namespace tarvio::gtk
