// The GTK 3 + WebKit2GTK backend of the shell: one window with a menu bar
// and the web view that shows the embedded page.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/platform.h"

namespace tarvio::gtk {

class GtkShell final : public Shell {
 public:
  struct Options {
    bool automation = false;  // let a WebDriver session drive the page (tests only)
    bool report_first_paint = false;  // print when the page's first frame is drawn (benchmark)
  };

  GtkShell(CommandRegistry commands, Options options);

  // Builds the window `main`, its menu bar and web view, and loads the page.
  // False (with a message on standard error) when the menu bar cannot be built.
  bool open_window();

  GtkWindow* window() const { return window_; }
  WebKitWebView* web_view() const { return view_; }

  // The press that may start a window drag (kept from the web view).
  void remember_press(const GdkEventButton& press);

  // A key the menu bar binds (its accelerator), and whether a key press is one.
  void add_menu_key(guint key, GdkModifierType mods) { menu_keys_.push_back({key, mods}); }
  bool is_menu_key(const GdkEventKey& event) const;

 protected:
  void dispatch_impl(std::function<void()> fn) override;
  void run_script_impl(const std::string& script) override;
  void choose_open_path_impl(const FileFilter& filter, std::function<void(PathChoice)> done) override;
  void choose_save_path_impl(const FileFilter& filter, const std::string& suggested_name,
                             std::function<void(PathChoice)> done) override;
  std::string start_drag_impl() override;
  bool has_window() const override { return window_ != nullptr; }
  void destroy_window_impl() override;
  void set_window_title_impl(const std::string& title) override;
  void call_page_function_impl(const char* body, std::function<void()> done) override;
  void run_after_impl(unsigned ms, std::function<void()> fn) override;
  void run_editing_command_impl(StandardItem item) override;
  void show_about_impl() override;
  void open_in_browser_impl(const std::string& uri) override;
  void note_recent_file_impl(const std::string& path) override;
  void watch_file_impl(const std::string& path) override;

 private:
  WebKitWebContext* make_context();
  void show_chooser(GtkFileChooserNative* chooser, const FileFilter& filter, std::function<void(PathChoice)> done);

  Options options_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  bool have_press_ = false;
  double press_x_ = 0, press_y_ = 0;
  guint press_button_ = 0;
  guint32 press_time_ = 0;
  std::vector<std::pair<guint, GdkModifierType>> menu_keys_;
  GFileMonitor* file_monitor_ = nullptr;  // the followed file's, or none
};

// The application name our entries carry in the desktop's recently used
// files, by which Open Recent finds them.
inline constexpr const char* kRecentAppName = "tarvio";

}  // namespace tarvio::gtk
