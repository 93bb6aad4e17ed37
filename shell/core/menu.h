// The menu bar as data: submenus, the program's own items (which reach the
// page as `menu` events) and the platform's standard items.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvio {

enum class StandardItem { none, about, quit, cut, copy, paste, select_all };

struct MenuEntry {
  // `recent`: the submenu of the platform's recently used files, whose
  // choice the page receives as an `open-file` event.
  enum class Kind { own, standard, separator, recent } kind = Kind::separator;
  std::string_view id;           // own items: the id the page receives
  std::string_view label;
  std::string_view accelerator;  // "CmdOrCtrl+N", "Shift+CmdOrCtrl+S" or empty
  StandardItem standard = StandardItem::none;
  // WHY: the standard Edit keys already work inside the web view's text
  // fields; binding them in the menu too would take them from the page.
  bool binds_key = true;
};

struct Submenu {
  std::string_view title;
  std::vector<MenuEntry> entries;
};

// The four submenus "Tarvio", "File", "Edit", "View" in order, as shown on Linux
// (the application menu holds About and Quit only: Services, Hide, Hide Others
// and Show All exist on macOS alone).
const std::vector<Submenu>& menu_bar();

// "Shift+CmdOrCtrl+S" -> "<Shift><Primary>s" (GTK's accelerator syntax).
// Returns the empty string for an empty or unknown accelerator.
std::string gtk_accelerator(std::string_view accelerator);

}  // namespace tarvio
