// `tarvio serve [--port N]`: the page and the chat bridge for an ordinary
// browser, on the loopback interface (default port 8787).
#pragma once

namespace tarvio {

/// argv[0] is "serve"; returns the process exit status.
int serve_main(int argc, char** argv);

}  // namespace tarvio
