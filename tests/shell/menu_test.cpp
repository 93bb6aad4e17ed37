// The menu bar table: order, ids, labels and accelerators of the menus, and
// the conversion of accelerators to GTK's syntax.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/menu.h"

using namespace tarvio;

namespace {

// "id|label|accelerator" for own items, "label" for standard ones, "-" for separators.
std::vector<std::string> describe(const Submenu& sub) {
  std::vector<std::string> out;
  for (const auto& e : sub.entries) {
    switch (e.kind) {
      case MenuEntry::Kind::separator: out.push_back("-"); break;
      case MenuEntry::Kind::recent: out.push_back("[recent] " + std::string(e.label)); break;
      case MenuEntry::Kind::standard: out.push_back(std::string(e.label)); break;
      case MenuEntry::Kind::own:
        out.push_back(std::string(e.id) + "|" + std::string(e.label) + "|" + std::string(e.accelerator));
        break;
    }
  }
  return out;
}

}  // namespace

TEST(MenuBar, SubmenusAndEntriesInOrder) {
  const auto& bar = menu_bar();
  ASSERT_EQ(bar.size(), 4u);
  EXPECT_EQ(bar[0].title, "Tarvio");
  EXPECT_EQ(bar[1].title, "File");
  EXPECT_EQ(bar[2].title, "Edit");
  EXPECT_EQ(bar[3].title, "View");
  EXPECT_EQ(describe(bar[0]), (std::vector<std::string>{"About Tarvio", "-", "Quit Tarvio"}));
  EXPECT_EQ(describe(bar[1]), (std::vector<std::string>{
                                  "new|New|CmdOrCtrl+N",
                                  "-",
                                  "open|Open\u2026|CmdOrCtrl+O",
                                  "[recent] Open Recent",
                                  "save|Save|CmdOrCtrl+S",
                                  "save_as|Save As\u2026|Shift+CmdOrCtrl+S",
                                  "-",
                                  "export_brief|Export Brief\u2026|",
                                  "export_svg|Export SVG\u2026|",
                                  "export_png|Export PNG\u2026|",
                                  "picture_problems|Problem Marks in Pictures|",
                                  "export_svg_dark|Export SVG (Dark)\u2026|",
                                  "export_png_dark|Export PNG (Dark)\u2026|",
                              }));
  EXPECT_EQ(describe(bar[2]),
            (std::vector<std::string>{"undo|Undo|CmdOrCtrl+Z", "redo|Redo|Shift+CmdOrCtrl+Z", "-", "Cut", "Copy",
                                      "Paste", "select_all|Select All|CmdOrCtrl+A", "-",
                                      "tidy_layout|Tidy layout|"}));
  EXPECT_EQ(describe(bar[3]), (std::vector<std::string>{"theme_system|System Theme|", "theme_light|Light Theme|",
                                                        "theme_dark|Dark Theme|"}));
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
