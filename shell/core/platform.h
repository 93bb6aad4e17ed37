// The shell between the page and the operating system. The public methods
// hold the logic every platform shares (command calls, argument checks, the
// ordered event queue, blocking dialogs for workers); a platform backend
// derives from Shell and supplies the *_impl methods.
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
  void page_loading();
  void page_started();

  // Worker threads only: shows a file dialog on the UI thread and waits.
  PathChoice choose_open_path(const FileFilter& filter);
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

  // UI thread: begins a native window drag; the empty string, or an error text.
  std::string start_drag() { return start_drag_impl(); }

  // UI thread: closes the window as its close button does (the page first
  // writes what it must keep); the empty string, or an error text.
  std::string close_window() { return close_window_impl(); }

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
  virtual std::string close_window_impl() { return "no window to close"; }
  // Runs `task` off the UI thread; by default on a thread of its own.
  virtual void run_in_background_impl(std::function<void()> task);
  // Adds a file to the platform's recently used files; by default nothing.
  virtual void note_recent_file_impl(const std::string&) {}

 private:
  void drain_events();

  CommandRegistry commands_;
  EventQueue events_;
  mutable std::mutex files_mutex_;
  std::set<std::string> allowed_files_;
  std::string start_file_;  // guarded by files_mutex_
};

// Reads the design at `path` for the page: {path, text}, the file then
// allowed for Save and added to the recently used files; or {path, error}.
nlohmann::json read_for_page(Shell& shell, const std::string& path);

}  // namespace tarvio
