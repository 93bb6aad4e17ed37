// The shell between the page and the operating system. The public methods
// hold the logic every platform shares: command calls and their arguments,
// the ordered event queue, blocking dialogs for workers, the page's assets
// (core/page_response.h), where the web view may go (core/navigation.h), the
// window title following the page, the page's load and first paint, closing
// through the page, and what the standard menu items do.
//
// A platform backend derives from Shell and implements only
//   its window:     dispatch_impl (run on the UI thread), set_window_title_impl,
//                   destroy_window_impl, start_drag_impl, run_after_impl (a timer),
//                   note_recent_file_impl (optional), run_in_background_impl (optional),
//                   watch_file_impl (optional: reports changes of the followed
//                   file to file_poked());
//   web view calls: run_script_impl, call_page_function_impl,
//                   run_editing_command_impl, open_in_browser_impl, and it serves
//                   page_response() under kPagePrefix, asks navigate() before the
//                   view goes anywhere, reports the page's title to
//                   page_title_changed() and its loading to page_loading() /
//                   page_load_finished(), and hands bridge calls to handle_call();
//   dialogs:        choose_open_path_impl, choose_save_path_impl, show_about_impl;
//   menu widgets:   the menu_bar() table (core/menu.h) as its own widgets, each
//                   item calling activate_menu_entry(), Open Recent calling
//                   open_file_in_page().
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/commands.h"
#include "core/event_queue.h"
#include "core/file_follower.h"
#include "core/menu.h"

namespace tarvio {

struct FileFilter {
  std::string name;                     // "Markdown"
  std::vector<std::string> extensions;  // without the dot
};

// What the user chose in a file dialog.
struct PathChoice {
  bool cancelled = false;
  std::string path;   // when chosen
  std::string error;  // when the choice could not be turned into a path
};

class Shell {
 public:
  explicit Shell(CommandRegistry commands);
  virtual ~Shell() = default;
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Any thread: runs `fn` on the UI thread, after what is already queued.
  void dispatch(std::function<void()> fn);

  // Any thread: sends an event to the page's listeners of `name`. Events
  // reach the page in the order emitted and wait while the page loads.
  void emit(std::string name, nlohmann::json payload);

  using Reply = std::function<void(const CommandResult&)>;

  // UI thread: the page called a command; `message` is the JSON text
  // {"cmd": name, "args": {...}}. `reply` is called once, on the UI thread.
  void handle_call(std::string_view message, Reply reply);

  // UI thread: the page begins loading (events wait) / has started (events
  // flow, those held back first).
  // WHY: the web view reports a finished load before the page's module
  // scripts have even been fetched, so the page itself says when it has
  // started (its load event, sent by the bridge script).
  void page_loading();
  void page_started();

  // UI thread: the web view finished loading the page; with the first paint
  // reported (the benchmark asks), prints "first-paint" once the page drew.
  void page_load_finished();
  void set_report_first_paint(bool on) { report_first_paint_ = on; }

  // UI thread: the page's title changed; the window's title follows it.
  // WHY: the title bar shows its text, so it follows the page's title
  // ("Tarvio — design.md"), which names the current file.
  void page_title_changed(std::string_view title);

  // UI thread: whether the web view may go to `uri` (see navigation_for);
  // a web link the user clicked opens in the user's browser instead.
  // `new_window`: the page asked for a window of its own, which it never gets.
  bool navigate(std::string_view uri, bool user_gesture, bool new_window);

  // UI thread: a menu item was chosen: own items reach the page as `menu`
  // events with their id; the standard items act on the window and web view.
  void activate_menu_entry(const MenuEntry& entry);

  // UI thread: a request to close the window (its close button, Quit): the
  // page first writes what it must keep, then the window goes, at the latest
  // after kBeforeCloseWaitMs. False once closing.
  bool request_close();

  // Worker threads only: shows a file dialog on the UI thread and waits.
  // An open dialog's file may be saved to unless `may_save` is false (a file
  // only read, such as the earlier version a design is compared with).
  PathChoice choose_open_path(const FileFilter& filter, bool may_save = true);
  PathChoice choose_save_path(const FileFilter& filter, const std::string& suggested_name);

  // Any thread: the files the page's commands may write, which are the
  // files a dialog returned in this run (recorded by the two calls above)
  // and those the commands that read a file grant: the page passes no
  // other path to the native side.
  void allow_file(const std::string& path);
  bool file_allowed(const std::string& path) const;

  // Before the page loads: the design named on the command line, which the
  // page opens at start. take_start_file() answers it once, then empty.
  void set_start_file(std::string path);
  std::string take_start_file();

  // Any thread: the user opened or saved `path`; the platform's own list of
  // recently used files learns it (newest first).
  void note_recent_file(const std::string& path) { note_recent_file_impl(path); }

  // Any thread: runs `task` off the UI thread.
  void run_in_background(std::function<void()> task) { run_in_background_impl(std::move(task)); }

  // UI thread: reads `path` on a worker and hands it to the page as the
  // `open-file` event, {path, text} or {path, error} (File → Open Recent).
  void open_file_in_page(const std::string& path);

  // UI thread: the page's current file is `path` (empty: none). While there
  // is one, its changes on disk reach the page as `file-changed` {path, text}
  // and its removal, once, as `file-removed` {path}; the shell's own writes
  // and reads (known to the follower) are no news.
  void follow_file(const std::string& path);
  FileFollower& follower() { return follower_; }

  // UI thread: the platform saw the followed file change; bursts are
  // coalesced into one look at the file kFollowSettleMs after the last.
  void file_poked();

  // UI thread: begins a native window drag; the empty string, or an error text.
  std::string start_drag() { return start_drag_impl(); }

  // UI thread: closes the window as its close button does (the page first
  // writes what it must keep); the empty string, or an error text.
  std::string close_window();

  // The script put into the page before its own: the global `tarvioShell` object
  // with invoke(cmd, args) -> Promise and listen(event, fn) -> stop function,
  // and `overlayTitleBar`: whether the window's buttons float over the page.
  static std::string bridge_script(bool overlay_title_bar);

  // The JavaScript that hands `events` to the page's listeners.
  static std::string delivery_script(const std::vector<PageEvent>& events);

  // The text a reply carries back into the page: {"ok":..,"value"|"error":..}.
  static std::string reply_text(const CommandResult& result);

 protected:
  virtual void dispatch_impl(std::function<void()> fn) = 0;
  virtual void run_script_impl(const std::string& script) = 0;  // UI thread
  virtual void choose_open_path_impl(const FileFilter& filter, std::function<void(PathChoice)> done) = 0;
  virtual void choose_save_path_impl(const FileFilter& filter, const std::string& suggested_name,
                                     std::function<void(PathChoice)> done) = 0;
  virtual std::string start_drag_impl() = 0;
  // Whether there is a window to close; destroys it (the program ends with it).
  virtual bool has_window() const { return false; }
  virtual void destroy_window_impl() {}
  virtual void set_window_title_impl(const std::string&) {}
  // Calls the body of an async function in the page; `done` runs on the UI
  // thread once it settled, whatever its outcome.
  virtual void call_page_function_impl(const char* body, std::function<void()> done) = 0;
  // Runs `fn` on the UI thread after `ms` milliseconds.
  virtual void run_after_impl(unsigned ms, std::function<void()> fn) = 0;
  virtual void run_editing_command_impl(StandardItem) {}
  virtual void show_about_impl() {}
  virtual void open_in_browser_impl(const std::string&) {}
  // Runs `task` off the UI thread; by default on a thread of its own.
  virtual void run_in_background_impl(std::function<void()> task);
  // Adds a file to the platform's recently used files; by default nothing.
  virtual void note_recent_file_impl(const std::string&) {}
  // Watches the file `path` (empty: stops), calling file_poked() on the UI
  // thread when it changes, is removed, or another file is renamed over it;
  // by default nothing, and the page hears of no change.
  virtual void watch_file_impl(const std::string&) {}

 private:
  void drain_events();
  void finish_close();
  void look_at_followed(const std::string& path);

  CommandRegistry commands_;
  EventQueue events_;
  mutable std::mutex files_mutex_;
  std::set<std::string> allowed_files_;
  std::string start_file_;  // guarded by files_mutex_
  FileFollower follower_;
  bool report_first_paint_ = false;
  bool closing_ = false;
  bool closed_ = false;
};

// The body of an async function that resolves once the page has loaded and
// drawn two frames: its first paint (the page draws on its first frame).
inline constexpr const char* kFirstPaintWait =
    "await new Promise((done) => {"
    "  const frames = () => requestAnimationFrame(() => requestAnimationFrame(done));"
    "  if (document.readyState === 'complete') frames(); else addEventListener('load', frames, { once: true });"
    "});"
    "return true;";

// The body of an async function that lets the page write what it must keep
// (the recovery copy of unsaved work) before the window closes.
inline constexpr const char* kBeforeClose = "if (window.tarvioBeforeClose) await window.tarvioBeforeClose(); return true;";

// How long the window waits for the page before it closes anyway.
inline constexpr unsigned kBeforeCloseWaitMs = 3000;

// Reads the design at `path` for the page: {path, text}, the file then
// allowed for Save and added to the recently used files; or {path, error}.
nlohmann::json read_for_page(Shell& shell, const std::string& path);

}  // namespace tarvio
