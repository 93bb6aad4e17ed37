// The menu bar table: items the window can build and the page can run (the
// page's tests hold its ids and keys against the page's command table), and
// the conversion of accelerators to GTK's syntax.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_info.h"

#include "core/menu.h"

using namespace tarvio;

TEST(MenuBar, TheApplicationMenuIsTheProgramsAndEveryItemCanBeBuilt) {
  const auto& bar = menu_bar();
  ASSERT_FALSE(bar.empty());
  EXPECT_EQ(bar[0].title, kAppName);
  std::set<std::string_view> ids;
  std::set<StandardItem> standard;
  for (const auto& sub : bar) {
    for (const auto& e : sub.entries) {
      if (e.kind == MenuEntry::Kind::separator) continue;
      EXPECT_FALSE(e.label.empty()) << sub.title;
      // Every accelerator is one the window can bind.
      EXPECT_EQ(gtk_accelerator(e.accelerator).empty(), e.accelerator.empty()) << e.label;
      if (e.kind == MenuEntry::Kind::own) EXPECT_TRUE(ids.insert(e.id).second) << "twice: " << e.id;
      if (e.kind == MenuEntry::Kind::standard) {
        EXPECT_NE(e.standard, StandardItem::none) << e.label;
        EXPECT_TRUE(standard.insert(e.standard).second) << "twice: " << e.label;
      }
    }
  }
  for (const auto& e : bar[0].entries) {
    if (e.standard == StandardItem::about) EXPECT_EQ(e.label, std::string("About ") + kAppName);
    if (e.standard == StandardItem::quit) EXPECT_EQ(e.label, std::string("Quit ") + kAppName);
  }
  EXPECT_TRUE(standard.count(StandardItem::about) && standard.count(StandardItem::quit));
}

TEST(MenuBar, OnlyOwnItemsCarryIdsAndEditKeysStayWithThePage) {
  for (const auto& sub : menu_bar()) {
    for (const auto& e : sub.entries) {
      EXPECT_EQ(e.kind == MenuEntry::Kind::own, !e.id.empty()) << e.label;
      // The web view's text fields handle the Edit keys themselves.
      if (sub.title == "Edit") {
        EXPECT_FALSE(e.binds_key) << e.label;
      }
    }
  }
}

TEST(GtkAccelerator, Conversions) {
  const std::pair<const char*, const char*> cases[] = {
      {"CmdOrCtrl+N", "<Primary>n"},
      {"Shift+CmdOrCtrl+S", "<Shift><Primary>s"},
      {"Alt+F4", "<Alt>F4"},
      {"", ""},
      {"Hyper+N", ""},
      {"CmdOrCtrl+", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(gtk_accelerator(in), out) << in;
}
