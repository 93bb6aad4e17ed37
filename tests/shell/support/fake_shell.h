// A shell without a window for tests: the test thread plays the UI thread
// (pump), scripts run in the page are recorded, dialogs answer as told.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/platform.h"

namespace tarvio::testing {

class FakeShell : public Shell {
 public:
  explicit FakeShell(CommandRegistry commands = builtin_commands()) : Shell(std::move(commands)) {}

  // What the next dialog answers, and what it was asked.
  PathChoice next_choice;
  int dialogs_shown = 0;
  std::string last_suggested_name;
  FileFilter last_filter;
  std::string drag_error;

  std::vector<std::string> scripts;  // run in the page, in order
  std::vector<std::string> recent;   // files noted as recently used, in order

  // The window, when the test gives it one: its title, whether it was
  // destroyed, and what the shell asked of it and its web view.
  bool window = false;
  int windows_destroyed = 0;
  std::string title;
  std::vector<std::string> page_functions;          // bodies called, in order
  std::vector<std::function<void()>> page_answers;  // their `done`, for the test to run
  std::vector<std::pair<unsigned, std::function<void()>>> timers;
  std::vector<StandardItem> editing_commands;
  int abouts_shown = 0;
  std::vector<std::string> opened_in_browser;
  std::vector<std::string> watched;  // the files watched, in order ("" stops)

  // Runs queued UI work until `done` holds; false if it never did (5 s).
  bool pump_until(const std::function<bool()>& done) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      std::function<void()> fn;
      {
        std::unique_lock lock(mutex_);
        if (!ready_.wait_until(lock, give_up, [&] { return !queue_.empty(); })) return done();
        fn = std::move(queue_.front());
        queue_.pop_front();
      }
      fn();
    }
    return true;
  }

  // Runs what is queued now.
  void pump() {
    for (;;) {
      std::function<void()> fn;
      {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return;
        fn = std::move(queue_.front());
        queue_.pop_front();
      }
      fn();
    }
  }

  // Calls a command as the page would and waits for its answer.
  CommandResult call(const std::string& message) {
    bool answered = false;
    CommandResult result;
    handle_call(message, [&](const CommandResult& r) {
      result = r;
      answered = true;
    });
    if (!pump_until([&] { return answered; })) return CommandResult::failure("no answer");
    return result;
  }

 protected:
  void dispatch_impl(std::function<void()> fn) override {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(fn));
    }
    ready_.notify_one();
  }
  void run_script_impl(const std::string& script) override { scripts.push_back(script); }
  void note_recent_file_impl(const std::string& path) override { recent.push_back(path); }
  void choose_open_path_impl(const FileFilter& filter, std::function<void(PathChoice)> done) override {
    ++dialogs_shown;
    last_filter = filter;
    done(next_choice);
  }
  void choose_save_path_impl(const FileFilter& filter, const std::string& suggested,
                             std::function<void(PathChoice)> done) override {
    ++dialogs_shown;
    last_filter = filter;
    last_suggested_name = suggested;
    done(next_choice);
  }
  std::string start_drag_impl() override { return drag_error; }
  bool has_window() const override { return window; }
  void destroy_window_impl() override { ++windows_destroyed; }
  void set_window_title_impl(const std::string& t) override { title = t; }
  void call_page_function_impl(const char* body, std::function<void()> done) override {
    page_functions.emplace_back(body);
    page_answers.push_back(std::move(done));
  }
  void run_after_impl(unsigned ms, std::function<void()> fn) override { timers.emplace_back(ms, std::move(fn)); }
  void run_editing_command_impl(StandardItem item) override { editing_commands.push_back(item); }
  void show_about_impl() override { ++abouts_shown; }
  void open_in_browser_impl(const std::string& uri) override { opened_in_browser.push_back(uri); }
  void watch_file_impl(const std::string& path) override { watched.push_back(path); }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace tarvio::testing
