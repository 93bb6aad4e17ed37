// The GTK menu bar built from the menu table.
#pragma once

#include <gtk/gtk.h>

namespace tarvio::gtk {

class GtkShell;

// Builds the menu bar and binds its keys to `window`. Own items emit `menu`
// with their id; the standard items act on the window and its web view.
// Returns nullptr (with a message on standard error) when it cannot be built.
GtkWidget* build_menu_bar(GtkShell& shell);

}  // namespace tarvio::gtk
