// The browser-mode bridge over real HTTP on the loopback interface: the
// health probe, a streamed turn, and every refusal.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/chat_protocol.h"
#include "core/chat_runner.h"
#include "serve/bridge_server.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using Clock = std::chrono::steady_clock;

// A raw connection to the bridge, for requests no well-behaved client sends.
class RawConnection {
 public:
  explicit RawConnection(int port) {
    // A failed connect is kept in connected_ rather than reported, so each caller asserts on
    // connected().
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawConnection() { ::close(fd_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return connected_; }
  // True only when the whole buffer left in one send; MSG_NOSIGNAL keeps a socket the server has
  // closed from raising SIGPIPE in the test.
  bool send(const std::string& bytes) { return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size()); }
  // What arrives within `wait`, up to the end of the connection.
  std::string receive(std::chrono::milliseconds wait, bool* closed = nullptr) {
    std::string out;
    const auto until = Clock::now() + wait;
    // Polls in 50 ms slices until the wait is over; a recv of 0 or an error marks the connection
    // closed and returns at once, so a closed connection ends the wait early.
    while (Clock::now() < until) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char buf[4096];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) {
        if (closed != nullptr) *closed = true;
        break;
      }
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each process gets its own root named by its pid, and TMPDIR points inside it, so the files a
    // turn writes land where the test can find and remove them.
    root_ = fs::temp_directory_path() / ("tarvio-bridge-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "tmp");
    ::setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("CLAUDE_BIN", FAKE_CLAUDE, 1);
    // Port 0 takes any free port and the body limit is 64 KiB, which the too-large and chunked
    // cases pass; the limits and the start file keep their defaults.
    server_ = std::make_unique<tarvio::BridgeServer>(tarvio::ServeOptions{0, 64 * 1024, {}, {}});
    ASSERT_TRUE(server_->bind());
    // run() blocks until stop(), so it runs on its own thread, which TearDown joins after calling
    // stop().
    thread_ = std::thread([this] { server_->run(); });
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
    client_->set_read_timeout(30, 0);
  }
  void TearDown() override {
    server_->stop();
    thread_.join();
    ::unsetenv("CLAUDE_BIN");
    ::unsetenv("TMPDIR");
    fs::remove_all(root_);
  }

  // The one origin the bridge takes for this server: its own address on the bound port.
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(server_->port()); }

  static json chat_body(const std::string& message) {
    // The keys a turn is sent with; a body with only "message" is refused as a missing key below.
    return {{"message", message}, {"doc", "## Bucket: Zero\n"}, {"attachments", json::array()},
            {"model", "sonnet"},  {"effort", "low"},            {"sessionId", nullptr}};
  }

  // The payloads of a text/event-stream body, in order.
  static std::vector<json> events_of(const std::string& body) {
    std::vector<json> out;
    std::size_t pos = 0;
    // Splits on blank lines; each frame must be one "data: " line of JSON. For "data: {}\n\n" the
    // frame is "data: {}", and pos ends at 10, the body's size, which the check after the loop
    // requires.
    while (true) {
      const auto end = body.find("\n\n", pos);
      if (end == std::string::npos) break;
      const std::string frame = body.substr(pos, end - pos);
      EXPECT_EQ(frame.rfind("data: ", 0), 0u) << frame;
      out.push_back(json::parse(frame.substr(6)));
      pos = end + 2;
    }
    EXPECT_EQ(pos, body.size()) << "text after the last event";
    return out;
  }

  fs::path root_;
  std::unique_ptr<tarvio::BridgeServer> server_;
  std::thread thread_;
  std::unique_ptr<httplib::Client> client_;
};

}  // namespace

TEST_F(BridgeTest, HealthFollowsTheLocator) {
  EXPECT_EQ(client_->Get("/health")->status, 200);
  ::setenv("CLAUDE_BIN", (root_ / "missing").c_str(), 1);
  const std::string old_path = std::getenv("PATH");
  // getenv returns null for an unset HOME, so it is kept as an empty string.
  const std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("PATH", (root_ / "empty").c_str(), 1);
  ::setenv("HOME", (root_ / "empty").c_str(), 1);
  // With the fake program path pointing nowhere and PATH and HOME at an empty folder, the
  // assistant cannot be found; both are restored before the check, so a failure leaves the
  // environment as it was.
  const auto res = client_->Get("/health");
  ::setenv("PATH", old_path.c_str(), 1);
  ::setenv("HOME", old_home.c_str(), 1);
  EXPECT_EQ(res->status, 503);
}

TEST_F(BridgeTest, StreamsATurnEventByEventAndIgnoresAPath) {
  json body = chat_body("#edit");
  // The extra path key must not be written to: the check at the end looks for the document under
  // TMPDIR, in a folder named by the effective user id.
  body["path"] = (root_ / "elsewhere.md").string();
  std::string text;
  int chunks = 0;
  httplib::Request req;
  req.method = "POST";
  req.path = "/chat";
  req.body = body.dump();
  req.set_header("Content-Type", "application/json");
  req.set_header("Origin", origin());
  req.content_receiver = [&](const char* data, std::size_t n, uint64_t, uint64_t) {
    text.append(data, n);
    // Counts each piece as it arrives, which tells a streamed answer from one sent whole.
    ++chunks;
    return true;
  };
  httplib::Response res;
  httplib::Error err = httplib::Error::Success;
  ASSERT_TRUE(client_->send(req, res, err)) << httplib::to_string(err);
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.get_header_value("Content-Type"), "text/event-stream");
  const auto events = events_of(text);
  // The "#edit" turn of the fake assistant gives five events; the first two and the last are
  // checked.
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0], json({{"type", "text"}, {"text", "Editing."}}));
  EXPECT_EQ(events[1], json({{"type", "tool"}, {"name", "Read"}}));
  EXPECT_EQ(events.back()["type"], "done");
  EXPECT_EQ(events.back()["changed"], true);
  // WHY: each event leaves as it happens, not in one block at the end.
  EXPECT_GE(chunks, 5);
  EXPECT_FALSE(fs::exists(root_ / "elsewhere.md"));
  EXPECT_TRUE(fs::exists(root_ / "tmp" / ("tarvio-" + std::to_string(::geteuid())) / "current.md"));
}

TEST_F(BridgeTest, RefusesForeignCallersAndBadRequests) {
  const std::string port = std::to_string(server_->port());
  const std::string good = chat_body("hi").dump();
  // A good request with one more key nested 20,000 levels deep.
  const std::string deep = good.substr(0, good.size() - 1) + R"(,"x":)" + std::string(20000, '[') +
                           std::string(20000, ']') + "}";
  struct Case {
    const char* what;
    httplib::Headers headers;
    std::string content_type;
    std::string body;
    int status;
  };
  // Each case posts to /chat with one fault. Host and Origin must name the bridge's own address;
  // the too-large body is 100 KiB against the 64 KiB limit.
  const std::vector<Case> cases = {
      {"foreign host", {{"Host", "evil.example:" + port}}, "application/json", good, 403},
      {"foreign port in host", {{"Host", "127.0.0.1:1"}}, "application/json", good, 403},
      {"foreign origin", {{"Origin", "http://evil.example"}}, "application/json", good, 403},
      {"null origin", {{"Origin", "null"}}, "application/json", good, 403},
      {"form post", {}, "application/x-www-form-urlencoded", good, 415},
      {"plain text", {}, "text/plain", good, 415},
      {"not json", {}, "application/json", "{oops", 400},
      {"missing key", {}, "application/json", R"({"message":"hi"})", 400},
      {"nested too deeply", {}, "application/json", deep, 400},
      {"too large", {}, "application/json", std::string(100 * 1024, ' '), 413},
  };
  for (const auto& c : cases) {
    const auto res = client_->Post("/chat", c.headers, c.body, c.content_type.c_str());
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, c.status) << c.what;
  }
  // The deep body's refusal names the 256-level bound, which 20,000 levels pass by far.
  EXPECT_EQ(client_->Post("/chat", deep, "application/json")->body,
            "Bad Request: the body is nested deeper than 256 levels\n");
  // Host is checked on every route, not only /chat; localhost on the bound port passes as Host and
  // as Origin.
  EXPECT_EQ(client_->Get("/health", {{"Host", "rebound.example:" + port}})->status, 403);
  EXPECT_EQ(client_->Get("/", {{"Host", "rebound.example:" + port}})->status, 403);
  EXPECT_EQ(client_->Get("/health", {{"Host", "localhost:" + port}, {"Origin", "http://localhost:" + port}})->status, 200);
  // Only POST /chat takes a body.
  EXPECT_EQ(client_->Put("/chat", good, "application/json")->status, 405);
  EXPECT_EQ(client_->Post("/health", good, "application/json")->status, 405);
  EXPECT_EQ(client_->Delete("/")->status, 405);
}

TEST_F(BridgeTest, ChunkedBodiesAreHeldToTheLimit) {
  // Within the limit, a chunked body is read like any other.
  const std::string good = chat_body("hi").dump();
  // A content provider without a length is sent by httplib as a chunked body.
  const auto ok = client_->Post(
      "/chat",
      [&](std::size_t, httplib::DataSink& sink) {
        sink.write(good.data(), good.size());
        sink.done();
        return true;
      },
      "application/json");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  EXPECT_EQ(events_of(ok->body).back()["type"], "done");

  // Past it: 413 at once, while the client has not finished sending.
  ::setenv("FAKE_CLAUDE_RECORD", (root_ / "record.json").c_str(), 1);
  // FAKE_CLAUDE_RECORD makes the fake assistant write its arguments to that file, so the file's
  // absence at the end shows that no turn ran.
  RawConnection raw(server_->port());
  ASSERT_TRUE(raw.connected());
  std::ostringstream head;
  head << "POST /chat HTTP/1.1\r\nHost: 127.0.0.1:" << server_->port()
       << "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
  ASSERT_TRUE(raw.send(head.str()));
  const std::string piece(16 * 1024, ' ');
  // Each chunk is 0x4000, that is 16384 bytes, and the closing zero-length chunk is never sent, so
  // the body never ends; an answer within 2 s shows the server replied once the limit was crossed.
  for (int i = 0; i < 5; ++i) raw.send("4000\r\n" + piece + "\r\n");  // 80 KiB of 64 KiB allowed
  const auto start = Clock::now();
  bool closed = false;
  const std::string answer = raw.receive(std::chrono::seconds(3), &closed);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(answer.rfind("HTTP/1.1 413", 0), 0u) << answer;
  EXPECT_TRUE(closed) << "the connection is closed, the rest unread";
  ::unsetenv("FAKE_CLAUDE_RECORD");
  EXPECT_FALSE(fs::exists(root_ / "record.json")) << "no assistant ran";
}

TEST_F(BridgeTest, SlowConnectionsDoNotStarveTheOthers) {
  const std::string head = "POST /chat HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server_->port()) + "\r\n";
  // Ten slow connections, as one client might open, then twenty, past the
  // bound on one client's connections.
  for (const std::size_t count : {10u, 20u}) {
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (std::size_t i = 0; i < count; ++i) {
      slow.push_back(std::make_unique<RawConnection>(server_->port()));
      ASSERT_TRUE(slow.back()->connected());
      // head has no closing blank line, so no request is ever complete; its first five bytes go at
      // once and the rest one byte per connection every 200 ms.
      slow.back()->send(head.substr(0, 5));
    }
    std::atomic<bool> stop{false};
    std::thread trickle([&] {
      for (std::size_t i = 5; i < head.size() && !stop; ++i) {
        for (auto& c : slow) c->send(head.substr(i, 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
    });
    // WHY the fastest of three within a second, and every one well within
    // the trickle's eight seconds: a starved server keeps every probe
    // waiting as long as the slow connections last, while a busy test
    // machine may delay one probe past a second now and then.
    auto fastest = Clock::duration::max();
    for (int probe = 0; probe < 3; ++probe) {
      httplib::Client c("127.0.0.1", server_->port());
      c.set_read_timeout(3, 0);
      const auto start = Clock::now();
      const auto res = c.Get("/health");
      const auto took = Clock::now() - start;
      ASSERT_TRUE(res) << count << " slow connections";
      EXPECT_EQ(res->status, 200);
      EXPECT_LT(took, std::chrono::seconds(3)) << count << " slow connections";
      fastest = std::min(fastest, took);
    }
    EXPECT_LT(fastest, std::chrono::seconds(1)) << count << " slow connections";
    // Set before the join, so the trickle thread stops after its current 200 ms sleep instead of
    // sending the rest of the head.
    stop = true;
    trickle.join();
  }
}

TEST_F(BridgeTest, ConnectionsKeptAliveGiveWayToNewOnes) {
  // A browser keeps its connections open between requests, several per
  // tab: a client's idle kept-alive connections must not lock it out.
  const std::string get = "GET /health HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server_->port()) + "\r\n\r\n";
  std::vector<std::unique_ptr<RawConnection>> kept;
  // Twenty connections, past the default bound of 16 per client, each answered and then left open
  // and idle.
  for (int i = 0; i < 20; ++i) {
    kept.push_back(std::make_unique<RawConnection>(server_->port()));
    ASSERT_TRUE(kept.back()->connected());
    ASSERT_TRUE(kept.back()->send(get));
    // 100 ms is enough for a /health answer on the loopback interface; the connection stays open
    // afterwards.
    const std::string answer = kept.back()->receive(std::chrono::milliseconds(100));
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << "connection " << i << ": " << answer;
  }
  httplib::Client c("127.0.0.1", server_->port());
  // The new connection is admitted because the idle ones are not answering and give way to it.
  const auto res = c.Get("/health");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

TEST(BridgeLimits, ARequestMustArriveInTime) {
  tarvio::ServeOptions options{0, 64 * 1024, {}, {}};
  // Only the request deadline is shortened; the read timeout keeps its default, so a byte every
  // 100 ms never trips it.
  options.limits.request_time = std::chrono::milliseconds(500);
  tarvio::BridgeServer server(options);
  ASSERT_TRUE(server.bind());
  std::thread serving([&] { server.run(); });
  RawConnection raw(server.port());
  ASSERT_TRUE(raw.connected());
  const auto start = Clock::now();
  bool closed = false;
  // A byte every 100 ms: each comes well within the read timeout.
  const std::string head = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  // Stops sending once the server closes; a closing within 2 s shows the 500 ms deadline ended the
  // request.
  for (std::size_t i = 0; i < head.size() && !closed; ++i) {
    raw.send(head.substr(i, 1));
    raw.receive(std::chrono::milliseconds(100), &closed);
  }
  EXPECT_TRUE(closed);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  server.stop();
  serving.join();
}

TEST_F(BridgeTest, OneTurnAtATime) {
  ::setenv("FAKE_CLAUDE_PIECES", "100", 1);
  std::mutex m;
  std::condition_variable cv;
  bool started = false;
  std::string first_body;
  // The "#slow" turn, with FAKE_CLAUDE_PIECES set, keeps the first turn going long enough for a
  // second request to overlap it.
  std::thread first([&] {
    httplib::Client c("127.0.0.1", server_->port());
    c.set_read_timeout(60, 0);
    httplib::Request req;
    req.method = "POST";
    req.path = "/chat";
    req.body = chat_body("#slow").dump();
    req.set_header("Content-Type", "application/json");
    req.content_receiver = [&](const char* data, std::size_t n, uint64_t, uint64_t) {
      std::lock_guard lock(m);
      first_body.append(data, n);
      started = true;
      cv.notify_all();
      return true;
    };
    httplib::Response res;
    httplib::Error err = httplib::Error::Success;
    c.send(req, res, err);
  });
  {
    std::unique_lock lock(m);
    // Waits for the first bytes of the first turn, so the second request surely comes while a turn
    // is in progress; 30 s bounds a hang.
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return started; }));
  }
  // A second turn while one runs is refused with 409, not queued.
  EXPECT_EQ(client_->Post("/chat", chat_body("hi").dump(), "application/json")->status, 409);
  first.join();
  ::unsetenv("FAKE_CLAUDE_PIECES");
  EXPECT_EQ(events_of(first_body).back()["type"], "done");
  // After the first turn has finished, a new turn is taken again.
  EXPECT_EQ(client_->Post("/chat", chat_body("hi").dump(), "application/json")->status, 200);
}

TEST_F(BridgeTest, ServesTheEmbeddedPage) {
  const auto page = client_->Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html");
  // A path not among the embedded page's files gets 404.
  EXPECT_EQ(client_->Get("/no-such-file.js")->status, 404);
  // No other site may frame it.
  EXPECT_EQ(page->get_header_value("X-Frame-Options"), "DENY");
  EXPECT_EQ(page->get_header_value("Content-Security-Policy"), "frame-ancestors 'none'");
}

TEST_F(BridgeTest, ASessionIdOfAnotherShapeNeverReachesTheAssistant) {
  ::setenv("FAKE_CLAUDE_RECORD", (root_ / "record.json").c_str(), 1);
  json body = chat_body("hi");
  body["sessionId"] = "--x";
  const auto res = client_->Post("/chat", body.dump(), "application/json");
  ::unsetenv("FAKE_CLAUDE_RECORD");
  ASSERT_TRUE(res);
  const auto events = events_of(res->body);
  // The session id "--x" is answered with the bad-session error event as the first event.
  EXPECT_EQ(events.front(), tarvio::chat_error_event(tarvio::kBadSessionText));
  std::ifstream in(root_ / "record.json");
  const auto argv = json::parse(in)["argv"].get<std::vector<std::string>>();
  // The recorded argv shows the id was passed neither on its own nor after --resume.
  EXPECT_EQ(std::find(argv.begin(), argv.end(), "--x"), argv.end());
  EXPECT_EQ(std::find(argv.begin(), argv.end(), "--resume"), argv.end());
}
