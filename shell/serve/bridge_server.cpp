// The browser-mode bridge: the embedded page, the health probe and chat
// turns streamed as server-sent events, on the loopback interface only.
#include "serve/bridge_server.h"

#include <httplib.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <optional>

#include <nlohmann/json.hpp>

#include "core/assets.h"
#include "core/chat_commands.h"
#include "core/chat_protocol.h"
#include "core/chat_runner.h"
#include "core/claude_locator.h"
#include "core/doc_files.h"
#include "core/json_input.h"

namespace tarvio {

namespace {

constexpr const char* kLoopback = "127.0.0.1";

// WHY: a refused request's body may be unread; its connection is closed
// rather than read further.
void refuse(httplib::Response& res, int status, const std::string& text) {
  res.status = status;
  res.set_header("Connection", "close");
  res.set_content(text + "\n", "text/plain; charset=utf-8");
  GuardedServer::close_after_response();
}

// The declared body length, or none when the body is chunked or absent.
std::optional<unsigned long long> declared_length(const httplib::Request& req) {
  if (!req.has_header("Content-Length")) return std::nullopt;
  const std::string text = req.get_header_value("Content-Length");
  char* end = nullptr;
  errno = 0;
  const unsigned long long n = std::strtoull(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0' || errno == ERANGE) return ~0ULL;
  return n;
}

// The media type without parameters, lower-cased.
std::string media_type(const std::string& header) {
  std::string type = header.substr(0, header.find(';'));
  while (!type.empty() && type.back() == ' ') type.pop_back();
  for (auto& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return type;
}

}  // namespace

BridgeServer::BridgeServer(ServeOptions options)
    : options_(options), server_(std::make_unique<GuardedServer>(options.limits)) {
  install_routes();
}

BridgeServer::~BridgeServer() = default;

bool BridgeServer::bind() {
  if (options_.port == 0) {
    port_ = server_->bind_to_any_port(kLoopback);
    return port_ > 0;
  }
  port_ = options_.port;
  return server_->bind_to_port(kLoopback, port_);
}

std::string BridgeServer::address() const { return "http://" + std::string(kLoopback) + ":" + std::to_string(port_) + "/"; }

void BridgeServer::run() { server_->listen_after_bind(); }

void BridgeServer::stop() { server_->stop(); }

bool BridgeServer::host_allowed(const std::string& host) const {
  // WHY: a web site whose name is made to resolve to 127.0.0.1 (DNS
  // rebinding) reaches this port under its own name; only our names pass.
  const std::string port = std::to_string(port_);
  return host == std::string(kLoopback) + ":" + port || host == "localhost:" + port;
}

bool BridgeServer::origin_allowed(const std::string& origin) const {
  const std::string port = std::to_string(port_);
  return origin == "http://" + std::string(kLoopback) + ":" + port || origin == "http://localhost:" + port;
}

void BridgeServer::install_routes() {
  auto& srv = *server_;
  srv.set_tcp_nodelay(true);  // WHY: each event is small and must leave at once.
  srv.set_payload_max_length(options_.max_body);
  // WHY: a client that stops reading or sending for this long is gone; the
  // time for a whole request is the guarded server's own limit.
  srv.set_read_timeout(5, 0);
  srv.set_write_timeout(5, 0);
  srv.set_keep_alive_timeout(5);
  // WHY: no other site may show the page in a frame of its own and trick
  // the user into clicking in it.
  srv.set_default_headers({{"X-Frame-Options", "DENY"}, {"Content-Security-Policy", "frame-ancestors 'none'"}});

  srv.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    if (!host_allowed(req.get_header_value("Host"))) {
      refuse(res, 403, "Forbidden: unknown host");
      return httplib::Server::HandlerResponse::Handled;
    }
    // WHY: other web pages open in the same browser may send requests here;
    // a browser always names their origin, and only our own page may talk.
    if (req.has_header("Origin") && !origin_allowed(req.get_header_value("Origin"))) {
      refuse(res, 403, "Forbidden: foreign origin");
      return httplib::Server::HandlerResponse::Handled;
    }
    // WHY: only POST /chat takes a body, and it reads the body itself within
    // the limit; the server's own reading would take a chunked body whole.
    const bool reading = req.method == "GET" || req.method == "HEAD";
    if (!reading && !(req.method == "POST" && req.path == "/chat")) {
      refuse(res, 405, "Method Not Allowed");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  srv.Get("/health", [](const httplib::Request&, httplib::Response& res) {
    if (find_claude()) {
      res.set_content("ok\n", "text/plain");
    } else {
      refuse(res, 503, "claude CLI not found. Install Claude Code or set CLAUDE_BIN.");
    }
  });

  // The design named on the command line, read afresh for each page that
  // starts: {"name", "text"}, or {"name", "error"} when it cannot be read;
  // 204 when none was named. WHY: the page learns only the file's name; the
  // browser has no use for the path and saves by downloading.
  srv.Get("/start-doc", [this](const httplib::Request&, httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    if (options_.start_file.empty()) {
      res.status = 204;
      return;
    }
    const std::string& path = options_.start_file;
    nlohmann::json doc = {{"name", path.substr(path.find_last_of('/') + 1)}};
    ReadResult read = read_text_file(path);
    if (read.ok) {
      doc["text"] = std::move(read.text);
    } else {
      doc["error"] = read.error;
    }
    res.set_content(doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
  });

  srv.Post("/chat", [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& read) {
    if (media_type(req.get_header_value("Content-Type")) != "application/json") {
      refuse(res, 415, "Unsupported Media Type: send application/json");
      return;
    }
    // The body, held to the limit whether its length is declared or it comes
    // in chunks: refused as soon as it passes the limit, the rest unread.
    const std::string too_large = "Payload Too Large: at most " + size_text(options_.max_body);
    if (const auto declared = declared_length(req); declared && *declared > options_.max_body) {
      refuse(res, 413, too_large);
      return;
    }
    std::string text;
    bool over = false;
    const bool whole = read([&](const char* data, std::size_t n) {
      if (n > options_.max_body - text.size()) {
        over = true;
        return false;
      }
      text.append(data, n);
      return true;
    });
    if (over) {
      refuse(res, 413, too_large);
      return;
    }
    if (!whole) {
      refuse(res, 400, "Bad Request: the body could not be read");
      return;
    }
    JsonInput input = read_json(text, options_.max_body);
    if (input.fault == JsonInput::Fault::too_deep) {
      refuse(res, 400, "Bad Request: the body is " + input.error);
      return;
    }
    nlohmann::json& body = input.value;
    if (!input.ok() || !body.is_object()) {
      refuse(res, 400, "Bad Request: the body is not a JSON object");
      return;
    }
    // WHY: a browser page has no file of its own; a path from the request
    // would let any caller overwrite any file the user can write.
    body.erase("path");
    auto chat = std::make_shared<ChatRequest>();
    try {
      *chat = parse_chat_request(body);
    } catch (const ChatArgumentError& e) {
      refuse(res, 400, std::string("Bad Request: ") + e.what());
      return;
    }
    bool idle = false;
    if (!busy_.compare_exchange_strong(idle, true)) {
      refuse(res, 409, kChatBusyText);
      return;
    }
    // WHY: the turn is released as soon as it is over (before the stream's
    // last chunk, so a client that sends again at once is not refused), or
    // when the response is dropped without running it; exactly once, so a
    // late release never frees a newer turn.
    auto held = std::make_shared<std::atomic<bool>>(true);
    auto release = [this, held] {
      if (held->exchange(false)) busy_ = false;
    };
    res.set_header("Cache-Control", "no-store");
    res.set_chunked_content_provider(
        "text/event-stream",
        [chat, release](std::size_t, httplib::DataSink& sink) {
          // ASSUMES: the provider is called once per response here; the
          // whole turn is streamed by this one call.
          run_chat(*chat, [&sink](const nlohmann::json& event) {
            const std::string frame =
                "data: " + event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n\n";
            sink.write(frame.data(), frame.size());
          });
          release();
          sink.done();
          return true;
        },
        [release](bool) { release(); });
  });

  srv.Get(R"(/(.*))", [](const httplib::Request& req, httplib::Response& res) {
    const std::string path = req.matches[1].str().empty() ? std::string("index.html") : req.matches[1].str();
    const Asset* asset = find_asset(path);
    if (asset == nullptr) {
      refuse(res, 404, "Not Found");
      return;
    }
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_content(std::string(asset->bytes), std::string(asset->mime));
  });
}

}  // namespace tarvio
