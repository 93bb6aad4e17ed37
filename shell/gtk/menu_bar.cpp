// Builds the GTK menu bar from the portable menu table.
#include "gtk/menu_bar.h"

#include <cstdio>
#include <string>

#include "core/menu.h"
#include "gtk/gtk_shell.h"

namespace tarvio::gtk {
namespace {

// What an item's activate handler needs: the shell and the table entry it stands for. One is
// allocated per item at the signal connection below and deleted by that connection's destroy
// notifier.
struct ItemAction {
  GtkShell* shell;
  const MenuEntry* entry;
};

void on_activate(GtkMenuItem*, gpointer data) {
  const auto* action = static_cast<ItemAction*>(data);
  action->shell->activate_menu_entry(*action->entry);
}

// File → Open Recent: a chosen file goes to the page as `open-file`.
void on_recent_activated(GtkRecentChooser* chooser, gpointer data) {
  // Both strings are freed on return by g_autofree. The URI is null when no item is current, and
  // the path is null when the URI does not name a local file; in either case nothing is opened.
  g_autofree gchar* uri = gtk_recent_chooser_get_current_uri(chooser);
  g_autofree gchar* path = uri != nullptr ? g_filename_from_uri(uri, nullptr, nullptr) : nullptr;
  if (path != nullptr) static_cast<GtkShell*>(data)->open_file_in_page(path);
}

// The desktop's own list of recently used files, as far as this program
// opened or saved them, newest first.
GtkWidget* recent_menu_item(GtkShell& shell, const MenuEntry& entry) {
  GtkWidget* item = gtk_menu_item_new_with_label(std::string(entry.label).c_str());
  GtkWidget* menu = gtk_recent_chooser_menu_new_for_manager(gtk_recent_manager_get_default());
  GtkRecentChooser* chooser = GTK_RECENT_CHOOSER(menu);
  GtkRecentFilter* filter = gtk_recent_filter_new();
  // Only entries recorded under kRecentAppName are shown, so files other programs used stay out of
  // this menu.
  gtk_recent_filter_add_application(filter, kRecentAppName);
  gtk_recent_chooser_add_filter(chooser, filter);
  gtk_recent_chooser_set_sort_type(chooser, GTK_RECENT_SORT_MRU);
  gtk_recent_chooser_set_local_only(chooser, TRUE);
  gtk_recent_chooser_set_show_not_found(chooser, FALSE);
  gtk_recent_chooser_set_show_tips(chooser, TRUE);
  gtk_recent_chooser_set_limit(chooser, 10);
  gtk_recent_chooser_menu_set_show_numbers(GTK_RECENT_CHOOSER_MENU(menu), FALSE);
  // The shell is passed by raw pointer, so it must outlive this menu.
  g_signal_connect(menu, "item-activated", G_CALLBACK(on_recent_activated), &shell);
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), menu);
  return item;
}

}  // namespace

GtkWidget* build_menu_bar(GtkShell& shell) {
  GtkAccelGroup* accels = gtk_accel_group_new();
  // Attaching the group to the window makes the shortcuts work wherever focus is in the window. It
  // also means window() must already exist before the bar is built.
  gtk_window_add_accel_group(shell.window(), accels);
  GtkWidget* bar = gtk_menu_bar_new();
  for (const Submenu& sub : menu_bar()) {
    GtkWidget* top = gtk_menu_item_new_with_label(std::string(sub.title).c_str());
    GtkWidget* menu = gtk_menu_new();
    gtk_menu_set_accel_group(GTK_MENU(menu), accels);
    for (const MenuEntry& entry : sub.entries) {
      if (entry.kind == MenuEntry::Kind::separator) {
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
        continue;
      }
      if (entry.kind == MenuEntry::Kind::recent) {
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), recent_menu_item(shell, entry));
        continue;
      }
      GtkWidget* item = gtk_menu_item_new_with_label(std::string(entry.label).c_str());
      if (!entry.accelerator.empty()) {
        const std::string accel = gtk_accelerator(entry.accelerator);
        guint key = 0;
        GdkModifierType mods{};
        // On a string it cannot parse, the parse leaves key at 0. That case abandons the whole bar
        // with nullptr.
        gtk_accelerator_parse(accel.c_str(), &key, &mods);
        if (key == 0) {
          std::fprintf(stderr, "Tarvio: cannot build the menu item %s: bad accelerator %s\n",
                       std::string(entry.label).c_str(), std::string(entry.accelerator).c_str());
          return nullptr;
        }
        // Bound keys get a real accelerator and are recorded in the shell so is_menu_key can
        // recognise the press. Other entries only display the shortcut text in their label.
        if (entry.binds_key) {
          gtk_widget_add_accelerator(item, "activate", accels, key, mods, GTK_ACCEL_VISIBLE);
          shell.add_menu_key(key, mods);
        } else {
          gtk_accel_label_set_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(item))), key, mods);
        }
      }
      g_signal_connect_data(item, "activate", G_CALLBACK(on_activate), new ItemAction{&shell, &entry},
                            [](gpointer data, GClosure*) { delete static_cast<ItemAction*>(data); },
                            GConnectFlags{});
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), menu);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
  }
  // The window took its own reference to the group, so dropping ours here keeps it alive.
  g_object_unref(accels);
  return bar;
}

}  // namespace tarvio::gtk
