// The baseline of the shell benchmark: a bare window whose web view (set up
// as the program's: same sandbox) loads an empty page and reports its first
// paint the same way `tarvio --report-first-paint` does.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

#include "core/platform.h"  // kFirstPaintWait, the same wait as the program's

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) return 1;
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1320, 860);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer) {
                     if (event != WEBKIT_LOAD_FINISHED) return;
                     webkit_web_view_call_async_javascript_function(
                         v, tarvio::kFirstPaintWait, -1, nullptr, nullptr, nullptr, nullptr,
                         +[](GObject*, GAsyncResult*, gpointer) {
                           std::printf("first-paint\n");
                           std::fflush(stdout);
                         },
                         nullptr);
                   }),
                   nullptr);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<!DOCTYPE html><title>bare</title>", nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
