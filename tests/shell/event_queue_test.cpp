// Events for the page: one order across threads, held while the page loads,
// and every payload placed into JavaScript as JSON.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <regex>
#include <thread>

#include "support/fake_shell.h"

using namespace tarvio;
using json = nlohmann::json;
using tarvio::testing::FakeShell;

namespace {

// The [name, payload] pairs that the recorded delivery scripts hand over.
std::vector<json> delivered(const FakeShell& shell) {
  // Each recorded script must look like "window.__tarvioDeliver(" + JSON + ");". The part between
  // the parentheses is a JSON array that can hold several [name, payload] pairs.
  std::vector<json> out;
  const std::string head = "window.__tarvioDeliver(";
  for (const auto& s : shell.scripts) {
    EXPECT_TRUE(s.starts_with(head) && s.ends_with(");")) << s;
    for (auto& pair : json::parse(s.substr(head.size(), s.size() - head.size() - 2))) out.push_back(pair);
  }
  return out;
}

}  // namespace

// Emitting and pumping before page_started deliver nothing. page_started then hands over the held
// events, in the order they were emitted, ahead of the later ones.
TEST(PageEvents, HeldUntilThePageHasStartedThenDeliveredInOrder) {
  FakeShell shell;
  shell.emit("menu", "new");
  shell.emit("chat-event", {{"type", "text"}, {"text", "hi"}});
  shell.pump();
  EXPECT_TRUE(shell.scripts.empty());

  shell.page_started();
  shell.emit("menu", "save");
  shell.pump();
  const auto got = delivered(shell);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], json::array({"menu", "new"}));
  EXPECT_EQ(got[1][1]["text"], "hi");
  EXPECT_EQ(got[2], json::array({"menu", "save"}));

  // A reload holds events again until the new page has started.
  shell.page_loading();
  shell.emit("menu", "open");
  shell.pump();
  EXPECT_EQ(delivered(shell).size(), 3u);
  // page_started on its own delivers the held event here, with no pump call needed.
  shell.page_started();
  EXPECT_EQ(delivered(shell).back(), json::array({"menu", "open"}));
}

// The page reads while another thread is still emitting. The number 23 is the length of
// "window.__tarvioDeliver(", and 25 is that plus the two characters of ");".
TEST(PageEvents, TenThousandFromAnotherThreadArriveAllAndInOrder) {
  FakeShell shell;
  shell.page_started();
  constexpr int kCount = 10000;
  std::thread producer([&] {
    for (int i = 0; i < kCount; ++i) shell.emit("chat-event", {{"type", "text"}, {"text", std::to_string(i)}});
  });
  std::size_t seen = 0;
  int next = 0;
  bool in_order = true;
  ASSERT_TRUE(shell.pump_until([&] {
    for (; seen < shell.scripts.size(); ++seen) {
      const std::string& s = shell.scripts[seen];
      for (auto& pair : json::parse(s.substr(23, s.size() - 25))) {
        in_order = in_order && pair[1]["text"] == std::to_string(next);
        ++next;
      }
    }
    return next == kCount;
  }));
  producer.join();
  shell.pump();
  EXPECT_TRUE(in_order);
  EXPECT_EQ(next, kCount);
  // Fewer scripts than events shows that one drain sends many events in a single script.
  EXPECT_LT(shell.scripts.size(), static_cast<std::size_t>(kCount)) << "events are batched per drain";
}

TEST(PageEvents, PayloadsAreEscapedForJavaScript) {
  // The payload tries to break out through a quote and parenthesis, a closing script tag, the
  // U+2028 line separator, a backslash and a newline.
  const std::string tricky = "\");alert(1);(\" </script> \xE2\x80\xA8 \\ \n";
  const std::string script = Shell::delivery_script({{"menu", tricky}, {"chat-event", "bad \xFF utf-8"}});
  // Everything between the call's parentheses is one JSON value.
  const std::string inner = script.substr(23, script.size() - 25);
  const json parsed = json::parse(inner);
  EXPECT_EQ(parsed[0][1], tricky);
  // EF BF BD is U+FFFD, the replacement character used for the invalid byte.
  EXPECT_EQ(parsed[1][1], "bad \xEF\xBF\xBD utf-8") << "invalid UTF-8 is replaced, not thrown";
}

TEST(CommandReplies, CarryTheValueOrTheErrorAsJson) {
  EXPECT_EQ(json::parse(Shell::reply_text(CommandResult::success({{"path", "/a\"b.md"}}))),
            json({{"ok", true}, {"value", {{"path", "/a\"b.md"}}}}));
  EXPECT_EQ(json::parse(Shell::reply_text(CommandResult::failure("Permission denied"))),
            json({{"ok", false}, {"error", "Permission denied"}}));
  // A lone \xC3 is a sequence cut short, and it is replaced the same way inside a reply.
  EXPECT_EQ(json::parse(Shell::reply_text(CommandResult::success("\xC3"))), json({{"ok", true}, {"value", "\xEF\xBF\xBD"}}));
}
