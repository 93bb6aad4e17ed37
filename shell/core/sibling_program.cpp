// Finds a program installed with `tarvio` and execs it. WHY: `tarvio` links
// only what its design commands need; the desktop window (GTK, WebKit) and
// the browser-mode bridge (an HTTP library with TLS) take longer to load
// than a whole `tarvio check`, so each is a program of its own.
#include "core/sibling_program.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

#ifndef TARVIO_LIBEXEC_FROM_BIN
#define TARVIO_LIBEXEC_FROM_BIN "../libexec/tarvio"
#endif

namespace tarvio {
namespace {

// The running program's file, or the empty text when the system will not say.
std::string own_program() {
  char buf[PATH_MAX];
#if defined(__APPLE__)
  std::uint32_t size = sizeof buf;
  if (_NSGetExecutablePath(buf, &size) != 0) return {};
  char real[PATH_MAX];
  return ::realpath(buf, real) != nullptr ? real : buf;
#else
  // ASSUMES: a Linux-like /proc; elsewhere the program is looked for beside
  // the working folder only.
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
#endif
}

std::string folder_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

int become_sibling(const char* name, char** argv) {
  const std::string folder = folder_of(own_program());
  const std::string candidates[] = {folder + "/" + name, folder + "/" TARVIO_LIBEXEC_FROM_BIN "/" + name};
  for (const std::string& program : candidates) {
    if (::access(program.c_str(), X_OK) != 0) continue;
    ::execv(program.c_str(), argv);
    std::fprintf(stderr, "Tarvio: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    return 1;
  }
  std::fprintf(stderr, "Tarvio: %s is missing (looked for %s and %s)\n", name, candidates[0].c_str(),
               candidates[1].c_str());
  return 1;
}

}  // namespace tarvio
