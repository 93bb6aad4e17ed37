// The HTTP server of the bridge: cpp-httplib's server, its timeouts, body
// limit and thread pool, plus what it lacks: a time limit on receiving each
// request and a bound on the connections one client holds open, so that
// slow connections cannot starve the others.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <list>
#include <mutex>
#include <string>

namespace tarvio {

struct ConnectionLimits {
  std::size_t workers = 32;     // threads serving connections
  std::size_t per_client = 16;  // connections one address holds open at once
  // The time to receive one whole request, its head and its body.
  std::chrono::milliseconds request_time{10000};
};

class GuardedServer : public httplib::Server {
 public:
  explicit GuardedServer(ConnectionLimits limits);

  /// From a handler: close the connection once this response is out (the
  /// request's body may be unread), after a short wait for the client to
  /// finish sending, so that it still reads the response.
  static void close_after_response();

 private:
  struct Connection {
    Connection(int f, std::string c) : fd(f), client(std::move(c)), since(std::chrono::steady_clock::now()) {}
    int fd;
    std::string client;
    std::chrono::steady_clock::time_point since;
    std::atomic<bool> answering{false};
    bool evicted = false;
  };
  class Stream;

  bool process_and_close_socket(socket_t sock) override;
  Connection* admit(int fd);
  void leave(Connection* connection);

  ConnectionLimits limits_;
  std::mutex mutex_;
  std::list<Connection> open_;
};

}  // namespace tarvio
