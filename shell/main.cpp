// Entry point of the tarvio program.
#include <cstdio>
#include <cstring>

#include "core/app_info.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s %s\n", tarvio::kAppName, tarvio::kAppVersion);
    return 0;
  }
  std::printf("%s %s: the desktop window is not built yet.\n", tarvio::kAppName, tarvio::kAppVersion);
  return 0;
}
