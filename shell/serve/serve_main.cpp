// Entry point of the browser-mode bridge program, which `tarvio serve`
// becomes (its arguments then still start with "serve").
#include <cstring>

#include "serve/serve.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "serve") == 0) return tarvio::serve_main(argc - 1, argv + 1);
  return tarvio::serve_main(argc, argv);
}
