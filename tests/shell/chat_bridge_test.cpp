// The browser-mode bridge over real HTTP on the loopback interface: the
// health probe, a streamed turn, and every refusal.
#include <gtest/gtest.h>

#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "serve/bridge_server.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("tarvio-bridge-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "tmp");
    ::setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
    ::setenv("CLAUDE_BIN", FAKE_CLAUDE, 1);
    server_ = std::make_unique<tarvio::BridgeServer>(tarvio::ServeOptions{0, 64 * 1024});
    ASSERT_TRUE(server_->bind());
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

  std::string origin() const { return "http://127.0.0.1:" + std::to_string(server_->port()); }

  static json chat_body(const std::string& message) {
    return {{"message", message}, {"doc", "## Bucket: Zero\n"}, {"attachments", json::array()},
            {"model", "sonnet"},  {"effort", "low"},            {"sessionId", nullptr}};
  }

  // The payloads of a text/event-stream body, in order.
  static std::vector<json> events_of(const std::string& body) {
    std::vector<json> out;
    std::size_t pos = 0;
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
  const std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("PATH", (root_ / "empty").c_str(), 1);
  ::setenv("HOME", (root_ / "empty").c_str(), 1);
  const auto res = client_->Get("/health");
  ::setenv("PATH", old_path.c_str(), 1);
  ::setenv("HOME", old_home.c_str(), 1);
  EXPECT_EQ(res->status, 503);
}

TEST_F(BridgeTest, StreamsATurnEventByEventAndIgnoresAPath) {
  json body = chat_body("#edit");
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
    ++chunks;
    return true;
  };
  httplib::Response res;
  httplib::Error err = httplib::Error::Success;
  ASSERT_TRUE(client_->send(req, res, err)) << httplib::to_string(err);
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.get_header_value("Content-Type"), "text/event-stream");
  const auto events = events_of(text);
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0], json({{"type", "text"}, {"text", "Editing."}}));
  EXPECT_EQ(events[1], json({{"type", "tool"}, {"name", "Read"}}));
  EXPECT_EQ(events.back()["type"], "done");
  EXPECT_EQ(events.back()["changed"], true);
  // WHY: each event leaves as it happens, not in one block at the end.
  EXPECT_GE(chunks, 5);
  EXPECT_FALSE(fs::exists(root_ / "elsewhere.md"));
  EXPECT_TRUE(fs::exists(root_ / "tmp" / "tarvio" / "current.md"));
}

TEST_F(BridgeTest, RefusesForeignCallersAndBadRequests) {
  const std::string port = std::to_string(server_->port());
  const std::string good = chat_body("hi").dump();
  struct Case {
    const char* what;
    httplib::Headers headers;
    std::string content_type;
    std::string body;
    int status;
  };
  const std::vector<Case> cases = {
      {"foreign host", {{"Host", "evil.example:" + port}}, "application/json", good, 403},
      {"foreign port in host", {{"Host", "127.0.0.1:1"}}, "application/json", good, 403},
      {"foreign origin", {{"Origin", "http://evil.example"}}, "application/json", good, 403},
      {"null origin", {{"Origin", "null"}}, "application/json", good, 403},
      {"form post", {}, "application/x-www-form-urlencoded", good, 415},
      {"plain text", {}, "text/plain", good, 415},
      {"not json", {}, "application/json", "{oops", 400},
      {"missing key", {}, "application/json", R"({"message":"hi"})", 400},
      {"too large", {}, "application/json", std::string(100 * 1024, ' '), 413},
  };
  for (const auto& c : cases) {
    const auto res = client_->Post("/chat", c.headers, c.body, c.content_type.c_str());
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, c.status) << c.what;
  }
  EXPECT_EQ(client_->Get("/health", {{"Host", "rebound.example:" + port}})->status, 403);
  EXPECT_EQ(client_->Get("/", {{"Host", "rebound.example:" + port}})->status, 403);
  EXPECT_EQ(client_->Get("/health", {{"Host", "localhost:" + port}, {"Origin", "http://localhost:" + port}})->status, 200);
}

TEST_F(BridgeTest, OneTurnAtATime) {
  ::setenv("FAKE_CLAUDE_PIECES", "100", 1);
  std::mutex m;
  std::condition_variable cv;
  bool started = false;
  std::string first_body;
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
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return started; }));
  }
  EXPECT_EQ(client_->Post("/chat", chat_body("hi").dump(), "application/json")->status, 409);
  first.join();
  ::unsetenv("FAKE_CLAUDE_PIECES");
  EXPECT_EQ(events_of(first_body).back()["type"], "done");
  EXPECT_EQ(client_->Post("/chat", chat_body("hi").dump(), "application/json")->status, 200);
}

TEST_F(BridgeTest, ServesTheEmbeddedPage) {
  const auto page = client_->Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html");
  EXPECT_EQ(client_->Get("/no-such-file.js")->status, 404);
}
