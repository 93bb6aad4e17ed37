// Finds the assistant program `claude` by the documented candidate order.
#include "core/claude_locator.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string_view>

#include "core/chat_text.h"

namespace tarvio {

namespace {

// An environment variable that is set and holds valid UTF-8, else none.
std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

bool exists_following_links(const std::string& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

std::vector<std::string> claude_candidates() {
  std::vector<std::string> out;
  if (auto bin = env_text("CLAUDE_BIN")) out.push_back(*bin);
  if (auto path = env_text("PATH")) {
    std::string_view rest = *path;
    while (true) {
      const auto colon = rest.find(':');
      const std::string_view piece = rest.substr(0, colon);
      // WHY: an empty piece means the working directory, as the shell does it.
      out.push_back(piece.empty() ? std::string("claude") : std::string(piece) + "/claude");
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  const std::string home = env_text("HOME").value_or("");
  out.push_back(home + "/.local/bin/claude");
  out.push_back(home + "/.claude/local/claude");
  out.push_back("/opt/homebrew/bin/claude");
  out.push_back("/usr/local/bin/claude");
  return out;
}

std::optional<std::string> find_claude() {
  for (const auto& candidate : claude_candidates()) {
    if (exists_following_links(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace tarvio
