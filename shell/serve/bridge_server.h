// The browser-mode bridge: `tarvio serve` serves the embedded page and
// answers GET /health, GET /start-doc and POST /chat on the loopback interface.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

#include "serve/guarded_server.h"

namespace tarvio {

struct ServeOptions {
  int port = 8787;  // 0 picks a free port (tests)
  std::size_t max_body = std::size_t{32} << 20;
  ConnectionLimits limits;
  // The design the page opens at start (`tarvio serve FILE`), or empty.
  std::string start_file;
};

class BridgeServer {
 public:
  explicit BridgeServer(ServeOptions options);
  ~BridgeServer();
  BridgeServer(const BridgeServer&) = delete;
  BridgeServer& operator=(const BridgeServer&) = delete;

  /// Binds 127.0.0.1 on the port; false when that fails.
  bool bind();
  /// The bound port.
  int port() const { return port_; }
  /// "http://127.0.0.1:<port>/".
  std::string address() const;
  /// Serves until stop() is called.
  void run();
  void stop();

 private:
  void install_routes();
  bool host_allowed(const std::string& host) const;
  bool origin_allowed(const std::string& origin) const;

  ServeOptions options_;
  std::unique_ptr<GuardedServer> server_;
  int port_ = 0;
  std::atomic<bool> busy_{false};
};

}  // namespace tarvio
