// `tarvio serve [--port N] [FILE]`: runs the browser-mode bridge until
// stopped; the page opens FILE at start.
#include "serve/serve.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/doc_files.h"
#include "serve/bridge_server.h"

namespace tarvio {
namespace {

// Printed to stdout by --help or -h, which ends the program with status 0 before any socket is
// opened.
constexpr const char* kHelp = R"(usage: tarvio serve [--port N]

Serves the editor to a browser on 127.0.0.1 and runs the assistant's chat
turns for it; prints the address to open and runs until stopped. Only
requests addressed to that address, from the editor's own page, are
answered.

  --port N   listen on port N (default 8787; 0 takes any free port)

Exit status: 1 the port cannot be listened on, 2 bad usage.
)";

}  // namespace

int serve_main(int argc, char** argv) {
  ServeOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (arg == "--port" && i + 1 < argc) {
      char* end = nullptr;
      // strtol must take the whole argument, so "80x" or an empty one fails; 0 is kept, and bind()
      // then takes any free port. A --port with nothing after it falls to the usage error below.
      const long port = std::strtol(argv[++i], &end, 10);
      if (end == argv[i] || *end != '\0' || port < 0 || port > 65535) {
        std::fprintf(stderr, "tarvio serve: --port needs a number from 0 to 65535 (0: any free port)\n");
        return 2;
      }
      options.port = static_cast<int>(port);
    } else if (!arg.empty() && arg.front() != '-' && options.start_file.empty()) {
      // Only the first argument not starting with '-' becomes the start file, made absolute; a
      // second such argument is a usage error.
      options.start_file = absolute_path(argv[i]);
    } else {
      std::fprintf(stderr, "usage: tarvio serve [--port N] [FILE]\n");
      return 2;
    }
  }
  BridgeServer server(options);
  if (!server.bind()) {
    std::fprintf(stderr, "tarvio serve: cannot listen on 127.0.0.1:%d (is the port in use?)\n", options.port);
    return 1;
  }
  std::printf("Tarvio is being served at %s\n", server.address().c_str());
  std::fflush(stdout);
  server.run();
  return 0;
}

}  // namespace tarvio
