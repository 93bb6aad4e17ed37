// What every backend's window shares: the page's assets under its scheme,
// where the web view may go, the title, closing through the page, the
// first paint and the menu items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app_info.h"
#include "core/assets.h"
#include "core/menu.h"
#include "core/navigation.h"
#include "core/page_response.h"
#include "support/fake_shell.h"

using namespace tarvio;
using tarvio::testing::FakeShell;

// page_response looks up an embedded asset from a page URI and answers whether one was found, with
// its bytes and content type.
TEST(PageResponse, ServesEmbeddedAssetsByTheirDecodedPathOnly) {
  const Asset* index = find_asset("index.html");
  ASSERT_NE(index, nullptr);
  struct Case {
    const char* uri;
    const char* asset;  // the asset it must answer with, or nullptr for "not found"
  };
  // Paths are percent-decoded before lookup, and query and fragment are dropped; "..", whether
  // literal or encoded, is refused, and so are broken escapes, an empty path, and any other scheme
  // or host.
  const Case cases[] = {
      {"tarvio://app/index.html", "index.html"},
      {"tarvio://app/%69ndex.html", "index.html"},
      {"tarvio://app/index.html?fresh=1#top", "index.html"},
      {"tarvio://app/logo.png", "logo.png"},
      {"tarvio://app/../index.html", nullptr},
      {"tarvio://app/%2e%2e/index.html", nullptr},
      {"tarvio://app/index.html%", nullptr},
      {"tarvio://app/%zzindex.html", nullptr},
      {"tarvio://app/", nullptr},
      {"https://example.org/index.html", nullptr},
      {"tarvio://other/index.html", nullptr},
  };
  for (const auto& c : cases) {
    const PageResponse r = page_response(c.uri);
    EXPECT_EQ(r.found, c.asset != nullptr) << c.uri;
    // Only found answers are compared further; a found answer for an unexpected case has already
    // failed above.
    if (!r.found || c.asset == nullptr) continue;
    const Asset* want = find_asset(c.asset);
    ASSERT_NE(want, nullptr) << c.asset;
    // Equal data pointers show the response refers to the embedded bytes rather than a copy.
    EXPECT_EQ(r.bytes.data(), want->bytes.data()) << c.uri;  // served in place
    EXPECT_EQ(r.bytes.size(), want->bytes.size()) << c.uri;
    // Text says its charset; other types are as the asset's.
    const std::string mime(want->mime);
    EXPECT_EQ(r.content_type, mime.starts_with("text/") ? mime + "; charset=utf-8" : mime) << c.uri;
  }
  // The page's own start URI is recognised and served.
  EXPECT_TRUE(is_page_uri(kPageUri));
  EXPECT_TRUE(page_response(kPageUri).found);
}

TEST(Navigation, OnlyThePageStaysAndClickedWebLinksGoToTheBrowser) {
  struct Case {
    const char* uri;
    bool gesture;
    Navigation want;
  };
  // The page and about:blank may load; web and mail links go to the browser only when clicked;
  // file:, javascript: and other hosts are refused even when clicked.
  const Case cases[] = {
      {"tarvio://app/index.html", false, Navigation::allow},
      {"about:blank", false, Navigation::allow},
      {"https://example.org/", true, Navigation::open_in_browser},
      {"http://example.org/", true, Navigation::open_in_browser},
      {"mailto:someone@example.org", true, Navigation::open_in_browser},
      {"https://example.org/", false, Navigation::refuse},
      {"file:///etc/passwd", true, Navigation::refuse},
      {"javascript:alert(1)", true, Navigation::refuse},
      {"tarvio://other/x", true, Navigation::refuse},
  };
  for (const auto& c : cases) EXPECT_EQ(navigation_for(c.uri, c.gesture), c.want) << c.uri;

  FakeShell shell;
  // navigate takes the URI, whether the user clicked and whether a new window was asked for, and
  // answers whether the web view may go ahead.
  EXPECT_TRUE(shell.navigate("tarvio://app/index.html", false, false));
  // A new window is refused even for the page's own URI.
  EXPECT_FALSE(shell.navigate("tarvio://app/index.html", false, /*new_window=*/true));
  EXPECT_FALSE(shell.navigate("https://example.org/a", false, false));
  // An unclicked web link is refused without opening the browser.
  EXPECT_TRUE(shell.opened_in_browser.empty());
  // A clicked link that asks for a new window is still handed to the browser, and the web view
  // stays.
  EXPECT_FALSE(shell.navigate("https://example.org/b", true, true));
  EXPECT_EQ(shell.opened_in_browser, std::vector<std::string>{"https://example.org/b"});
}

TEST(ShellWindow, TheTitleFollowsThePageAndFallsBackToTheProgramsName) {
  FakeShell shell;
  shell.page_title_changed("Tarvio \u2014 design.md");
  EXPECT_EQ(shell.title, "Tarvio \u2014 design.md");
  // An empty page title falls back to kAppName.
  shell.page_title_changed("");
  EXPECT_EQ(shell.title, kAppName);
}

TEST(ShellWindow, ClosingAsksThePageOnceThenTheWindowGoesOnce) {
  for (const bool page_answers : {true, false}) {
    FakeShell shell;
    // Without a window, close_window answers an error text.
    EXPECT_EQ(shell.close_window(), "no window to close");
    shell.window = true;
    // The first close request starts the closing and the second is refused.
    EXPECT_TRUE(shell.request_close());
    EXPECT_FALSE(shell.request_close());
    EXPECT_EQ(shell.close_window(), "");  // already closing: nothing more is asked
    // Closing asks the page once through kBeforeClose and arms one timer of kBeforeCloseWaitMs.
    ASSERT_EQ(shell.page_functions, std::vector<std::string>{kBeforeClose});
    ASSERT_EQ(shell.timers.size(), 1u);
    EXPECT_EQ(shell.timers[0].first, kBeforeCloseWaitMs);
    EXPECT_EQ(shell.windows_destroyed, 0);
    // Whichever comes first, the page's answer or the wait's end, closes it.
    if (page_answers) shell.page_answers[0]();
    shell.timers[0].second();
    if (!page_answers) shell.page_answers[0]();
    EXPECT_EQ(shell.windows_destroyed, 1) << page_answers;
  }
}

TEST(ShellWindow, TheFirstPaintIsAwaitedOnlyWhenAsked) {
  FakeShell shell;
  // By default, a finished load calls no page function.
  shell.page_load_finished();
  EXPECT_TRUE(shell.page_functions.empty());
  shell.set_report_first_paint(true);
  // Once asked for, a finished load calls kFirstPaintWait in the page.
  shell.page_load_finished();
  EXPECT_EQ(shell.page_functions, std::vector<std::string>{kFirstPaintWait});
}

TEST(ShellWindow, MenuItemsReachThePageOrActOnTheWindow) {
  FakeShell shell;
  shell.window = true;
  shell.page_started();
  std::vector<StandardItem> edits;
  for (const Submenu& sub : menu_bar()) {
    for (const MenuEntry& entry : sub.entries) {
      shell.scripts.clear();
      // The pump runs any UI work the entry queued, so the scripts it sent can be counted.
      shell.activate_menu_entry(entry);
      shell.pump();
      // Each of the program's own entries sends one script holding ["menu","<id>"]; other kinds
      // send none.
      if (entry.kind == MenuEntry::Kind::own) {
        ASSERT_EQ(shell.scripts.size(), 1u) << entry.label;
        EXPECT_NE(shell.scripts[0].find("[\"menu\",\"" + std::string(entry.id) + "\"]"), std::string::npos)
            << shell.scripts[0];
      } else {
        EXPECT_TRUE(shell.scripts.empty()) << entry.label;
      }
      // Standard entries other than About and Quit must reach the window as editing commands, in
      // menu order.
      if (entry.kind == MenuEntry::Kind::standard && entry.standard != StandardItem::about &&
          entry.standard != StandardItem::quit) {
        edits.push_back(entry.standard);
      }
    }
  }
  EXPECT_EQ(shell.editing_commands, edits);
  EXPECT_FALSE(edits.empty());
  // About was shown once, and Quit closed through the page's kBeforeClose rather than destroying
  // the window at once.
  EXPECT_EQ(shell.abouts_shown, 1);
  EXPECT_EQ(shell.page_functions, std::vector<std::string>{kBeforeClose});  // Quit closes through the page
}
