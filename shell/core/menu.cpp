// The menu bar table and the conversion of its accelerators.
#include "core/menu.h"

#include <cctype>

namespace tarvio {

// Built once as a function-local static, so every caller gets the same vector, and its string
// views point at literals that live for the whole run.
const std::vector<Submenu>& menu_bar() {
  using K = MenuEntry::Kind;
  using S = StandardItem;
  // Fields follow MenuEntry's order: kind, id, label, accelerator, standard item, binds_key. A
  // false binds_key shows the key in the menu but leaves it to the web view.
  static const std::vector<Submenu> bar = {
      {"Tarvio",
       {
           {K::standard, "", "About Tarvio", "", S::about, false},
           {K::separator, "", "", "", S::none, false},
           {K::standard, "", "Quit Tarvio", "CmdOrCtrl+Q", S::quit, true},
       }},
      {"File",
       {
           {K::own, "new", "New", "CmdOrCtrl+N", S::none, true},
           {K::separator, "", "", "", S::none, false},
           {K::own, "open", "Open\u2026", "CmdOrCtrl+O", S::none, true},
           {K::recent, "", "Open Recent", "", S::none, false},
           {K::own, "compare", "Compare With\u2026", "", S::none, true},
           {K::own, "save", "Save", "CmdOrCtrl+S", S::none, true},
           {K::own, "save_as", "Save As\u2026", "Shift+CmdOrCtrl+S", S::none, true},
           {K::separator, "", "", "", S::none, false},
           {K::own, "export_brief", "Export Brief\u2026", "", S::none, true},
           {K::own, "export_svg", "Export SVG\u2026", "", S::none, true},
           {K::own, "export_png", "Export PNG\u2026", "", S::none, true},
           {K::own, "picture_problems", "Problem Marks in Pictures", "", S::none, true},
           {K::own, "export_svg_dark", "Export SVG (Dark)\u2026", "", S::none, true},
           {K::own, "export_png_dark", "Export PNG (Dark)\u2026", "", S::none, true},
       }},
      {"Edit",
       {
           // WHY: the page decides: the focused text field's own undo, or the document's.
           {K::own, "undo", "Undo", "CmdOrCtrl+Z", S::none, false},
           {K::own, "redo", "Redo", "Shift+CmdOrCtrl+Z", S::none, false},
           {K::separator, "", "", "", S::none, false},
           {K::standard, "", "Cut", "CmdOrCtrl+X", S::cut, false},
           {K::standard, "", "Copy", "CmdOrCtrl+C", S::copy, false},
           {K::standard, "", "Paste", "CmdOrCtrl+V", S::paste, false},
           // WHY: the page decides: the focused text field's text, or every card.
           {K::own, "select_all", "Select All", "CmdOrCtrl+A", S::none, false},
           {K::separator, "", "", "", S::none, false},
           {K::own, "tidy_layout", "Tidy layout", "", S::none, false},
       }},
      {"View",
       {
           {K::own, "theme_system", "System Theme", "", S::none, false},
           {K::own, "theme_light", "Light Theme", "", S::none, false},
           {K::own, "theme_dark", "Dark Theme", "", S::none, false},
       }},
  };
  return bar;
}

// Splits at each '+'. Every part before the last becomes a GTK modifier, and the last part is the
// key. For example, "Shift+CmdOrCtrl+S" gives "<Shift>", then "<Primary>", then key "S" lowered to
// "s", making "<Shift><Primary>s".
std::string gtk_accelerator(std::string_view accelerator) {
  std::string mods;
  for (;;) {
    const auto plus = accelerator.find('+');
    if (plus == std::string_view::npos) break;
    const std::string_view mod = accelerator.substr(0, plus);
    accelerator.remove_prefix(plus + 1);
    if (mod == "CmdOrCtrl" || mod == "CommandOrControl" || mod == "Ctrl" || mod == "Control") {
      // <Primary> is GTK's platform primary modifier, so "CmdOrCtrl", "CommandOrControl", "Ctrl"
      // and "Control" all end up the same.
      mods += "<Primary>";
    } else if (mod == "Shift") {
      mods += "<Shift>";
    } else if (mod == "Alt" || mod == "Option") {
      mods += "<Alt>";
    } else {
      // One unknown modifier, such as "Meta+K", empties the whole result rather than dropping just
      // that part.
      return {};
    }
  }
  // A trailing '+', as in "Ctrl+", leaves no key. The empty result then means no accelerator at
  // all.
  if (accelerator.empty()) return {};
  std::string key(accelerator);
  // Only a one-character key is lowered; named keys such as "F5" or "Delete" pass through
  // unchanged.
  if (key.size() == 1) key[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])));
  return mods + key;
}

}  // namespace tarvio
