// Connections of the bridge with POSIX sockets: each is served on a worker
// of the pool through a stream that holds every request to a deadline, and
// one client's connections beyond its bound push out its slowest one.
#include "serve/guarded_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace tarvio {

namespace {

using Clock = std::chrono::steady_clock;

#ifdef MSG_NOSIGNAL
constexpr int kSendFlags = MSG_NOSIGNAL;
#else
constexpr int kSendFlags = 0;  // SO_NOSIGPIPE is set on the socket instead
#endif

thread_local bool close_requested = false;

std::chrono::milliseconds to_ms(time_t sec, time_t usec) {
  return std::chrono::milliseconds(static_cast<long long>(sec) * 1000 + static_cast<long long>(usec) / 1000);
}

// Waits up to `wait` for the socket to be ready; true when it is.
bool wait_ready(int fd, short events, std::chrono::milliseconds wait) {
  pollfd p{fd, events, 0};
  const auto until = Clock::now() + wait;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    const int n = ::poll(&p, 1, static_cast<int>(std::max<long long>(0, left.count())));
    if (n > 0) return true;
    if (n == 0) return false;
    if (errno != EINTR) return false;
  }
}

void address_of(const sockaddr_storage& addr, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = "";
  if (addr.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(addr);
    ::inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
    port = ntohs(in.sin_port);
  } else if (addr.ss_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(addr);
    ::inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
    port = ntohs(in6.sin6_port);
  }
  ip = text;
}

void peer_of(int fd, std::string& ip, int& port) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) address_of(addr, ip, port);
}

}  // namespace

// The socket as httplib reads and writes it: reads are buffered (the
// request head is read a byte at a time) and held to the request's
// deadline as well as to the read timeout; a write marks the connection as
// answering, which keeps it from being pushed out.
class GuardedServer::Stream : public httplib::Stream {
 public:
  Stream(Connection& connection, std::chrono::milliseconds read_timeout, std::chrono::milliseconds write_timeout)
      : conn_(connection), read_timeout_(read_timeout), write_timeout_(write_timeout) {}

  void begin_request(std::chrono::milliseconds request_time) {
    deadline_ = Clock::now() + request_time;
    conn_.answering = false;
  }

  bool has_buffered() const { return off_ < size_; }

  bool is_readable() const override { return has_buffered() || wait_readable(); }

  bool is_writable() const override {
    if (!wait_ready(conn_.fd, POLLOUT, write_timeout_)) return false;
    // WHY: a peer that closed its end shows as readable with no data.
    if (!wait_ready(conn_.fd, POLLIN, std::chrono::milliseconds(0))) return true;
    char byte = 0;
    return ::recv(conn_.fd, &byte, 1, MSG_PEEK) != 0;
  }

  ssize_t read(char* ptr, size_t size) override {
    if (has_buffered()) {
      const size_t n = std::min(size, size_ - off_);
      std::memcpy(ptr, buf_ + off_, n);
      off_ += n;
      return static_cast<ssize_t>(n);
    }
    if (!wait_readable()) return -1;
    if (size >= sizeof buf_) return recv_some(ptr, size);
    const ssize_t got = recv_some(buf_, sizeof buf_);
    if (got <= 0) return got;
    off_ = 0;
    size_ = static_cast<size_t>(got);
    return read(ptr, size);
  }

  ssize_t write(const char* ptr, size_t size) override {
    conn_.answering = true;
    if (!is_writable()) return -1;
    while (true) {
      const ssize_t n = ::send(conn_.fd, ptr, size, kSendFlags);
      if (n >= 0 || errno != EINTR) return n;
    }
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { peer_of(conn_.fd, ip, port); }

  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(conn_.fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) address_of(addr, ip, port);
  }

  socket_t socket() const override { return conn_.fd; }

 private:
  bool wait_readable() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
    if (left.count() <= 0) return false;
    return wait_ready(conn_.fd, POLLIN, std::min(left, read_timeout_));
  }

  ssize_t recv_some(char* ptr, size_t size) {
    while (true) {
      const ssize_t n = ::recv(conn_.fd, ptr, size, 0);
      if (n >= 0 || errno != EINTR) return n;
    }
  }

  Connection& conn_;
  std::chrono::milliseconds read_timeout_;
  std::chrono::milliseconds write_timeout_;
  Clock::time_point deadline_ = Clock::now();
  char buf_[4096];
  size_t off_ = 0;
  size_t size_ = 0;
};

GuardedServer::GuardedServer(ConnectionLimits limits) : limits_(limits) {
  const std::size_t workers = limits_.workers;
  new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
}

void GuardedServer::close_after_response() { close_requested = true; }

GuardedServer::Connection* GuardedServer::admit(int fd) {
  std::string client;
  int port = 0;
  peer_of(fd, client, port);
  std::lock_guard<std::mutex> lock(mutex_);
  std::size_t held = 0;
  Connection* slowest = nullptr;
  for (auto& c : open_) {
    if (c.evicted || c.client != client) continue;
    ++held;
    if (!c.answering && (slowest == nullptr || c.since < slowest->since)) slowest = &c;
  }
  if (held >= limits_.per_client) {
    // WHY: a connection still waiting for its request (or idle between
    // requests) gives way to a new one; one answering a request does not.
    if (slowest == nullptr) return nullptr;
    slowest->evicted = true;
    ::shutdown(slowest->fd, SHUT_RDWR);
  }
  return &open_.emplace_back(fd, client);
}

void GuardedServer::leave(Connection* connection) {
  std::lock_guard<std::mutex> lock(mutex_);
  open_.remove_if([connection](const Connection& c) { return &c == connection; });
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
#ifdef SO_NOSIGPIPE
  const int on = 1;
  ::setsockopt(sock, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
  bool ret = false;
  bool linger = false;
  if (Connection* conn = admit(sock)) {
    Stream strm(*conn, to_ms(read_timeout_sec_, read_timeout_usec_), to_ms(write_timeout_sec_, write_timeout_usec_));
    const auto idle = std::chrono::seconds(keep_alive_timeout_sec_);
    for (std::size_t count = keep_alive_max_count_; count > 0 && is_running(); --count) {
      // WHY: a connection kept alive between requests is idle, not
      // answering, and so gives way to a new connection of its client.
      conn->answering = false;
      // Waits for the next request in slices, so that stop() ends idle connections.
      bool ready = strm.has_buffered();
      for (auto until = Clock::now() + idle; !ready && Clock::now() < until && is_running();) {
        ready = wait_ready(sock, POLLIN, std::chrono::milliseconds(100));
      }
      if (!ready) break;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        conn->since = Clock::now();
      }
      strm.begin_request(limits_.request_time);
      close_requested = false;
      bool closed = false;
      ret = process_request(strm, count == 1, closed, nullptr);
      if (close_requested) {
        linger = true;
        break;
      }
      if (!ret || closed) break;
    }
    leave(conn);
  }
  if (linger) {
    // WHY: closing with unread input resets the connection, and the client
    // could lose the response before reading it; reading what it still
    // sends, for a short while, lets the response arrive.
    ::shutdown(sock, SHUT_WR);
    char sink[16384];
    const auto until = Clock::now() + std::chrono::seconds(1);
    while (Clock::now() < until && wait_ready(sock, POLLIN, std::chrono::milliseconds(200))) {
      if (::recv(sock, sink, sizeof sink, 0) <= 0) break;
    }
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return ret;
}

}  // namespace tarvio
