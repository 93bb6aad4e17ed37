// The platform-independent half of the shell: command calls, the event queue
// and the page's bridge script.
#include "core/platform.h"

#include "core/doc_files.h"

#include <exception>
#include <future>
#include <limits>
#include <memory>
#include <thread>
#include <utility>

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>

#include "core/app_info.h"
#include "core/json_input.h"
#include "core/navigation.h"

namespace tarvio {
namespace {

// WHY: text from files or the assistant may hold invalid UTF-8; dumping it
// must not throw, and every string placed into JavaScript goes through JSON.
std::string to_json_text(const nlohmann::json& value) {
  // Compact output (indent -1) without ASCII escaping. Invalid UTF-8 bytes become U+FFFD instead
  // of making dump throw.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Turns any std::exception from a handler into a failure whose error is what(). A throwing command
// then still answers the page instead of escaping the UI loop or a detached thread.
CommandResult run_guarded(const Command& command, const nlohmann::json& args, Shell& shell) {
  try {
    return command.handler(args, shell);
  } catch (const std::exception& e) {
    return CommandResult::failure(e.what());
  }
}

}  // namespace

Shell::Shell(CommandRegistry commands) : commands_(std::move(commands)) {}

void Shell::dispatch(std::function<void()> fn) { dispatch_impl(std::move(fn)); }

// push returns true only for the first event that finds the page ready with no drain pending. A
// burst of emits from several threads therefore schedules one drain_events.
void Shell::emit(std::string name, nlohmann::json payload) {
  if (events_.push({std::move(name), std::move(payload)})) {
    dispatch([this] { drain_events(); });
  }
}

// take clears the pending-drain flag, so an emit after this schedules a new drain. An empty batch
// (page not ready, or already drained) runs no script.
void Shell::drain_events() {
  const auto batch = events_.take();
  if (!batch.empty()) run_script_impl(delivery_script(batch));
}

void Shell::page_loading() { events_.set_ready(false); }

// Events queued while the page loaded never scheduled a drain (push returned false), so they are
// delivered here at once.
void Shell::page_started() {
  events_.set_ready(true);
  drain_events();
}

// Prints "first-paint" only when reporting was asked for, after the page function kFirstPaintWait
// answers. The flush lets a reader on a pipe see the line immediately.
void Shell::page_load_finished() {
  if (!report_first_paint_) return;
  call_page_function_impl(kFirstPaintWait, [] {
    std::printf("first-paint\n");
    std::fflush(stdout);
  });
}

void Shell::page_title_changed(std::string_view title) {
  set_window_title_impl(title.empty() ? std::string(kAppName) : std::string(title));
}

bool Shell::navigate(std::string_view uri, bool user_gesture, bool new_window) {
  const Navigation verdict = navigation_for(uri, user_gesture);
  if (verdict == Navigation::allow && !new_window) return true;
  if (verdict == Navigation::open_in_browser) open_in_browser_impl(std::string(uri));
  return false;
}

// Own items reach the page as a "menu" event whose payload is the id string. Standard items act
// natively, and separators and the recent submenu do nothing here.
void Shell::activate_menu_entry(const MenuEntry& entry) {
  if (entry.kind == MenuEntry::Kind::own) {
    emit("menu", std::string(entry.id));
    return;
  }
  if (entry.kind != MenuEntry::Kind::standard) return;
  switch (entry.standard) {
    case StandardItem::about: show_about_impl(); break;
    case StandardItem::quit: request_close(); break;
    case StandardItem::cut:
    case StandardItem::copy:
    case StandardItem::paste:
    case StandardItem::select_all: run_editing_command_impl(entry.standard); break;
    case StandardItem::none: break;
  }
}

// WHY: closing goes through the page first, so that work changed in the last
// moment before the close is in the recovery copy.
bool Shell::request_close() {
  // closing_ makes any second request a no-op returning false. The page's answer to kBeforeClose
  // and the kBeforeCloseWaitMs timer both call finish_close, whichever comes first; closed_ turns
  // the later call into nothing.
  if (closing_ || !has_window()) return false;
  closing_ = true;
  call_page_function_impl(kBeforeClose, [this] { finish_close(); });
  run_after_impl(kBeforeCloseWaitMs, [this] { finish_close(); });
  return true;
}

void Shell::finish_close() {
  if (closed_) return;
  closed_ = true;
  destroy_window_impl();
}

std::string Shell::close_window() {
  if (!has_window()) return "no window to close";
  request_close();
  return {};
}

void Shell::handle_call(std::string_view message, Reply reply) {
  // WHY: the page runs in a process of its own; its calls are read with the
  // same nesting limit as any outside JSON (their size is the documents'
  // business, checked where they are written).
  JsonInput read = read_json(message, std::numeric_limits<std::size_t>::max());
  nlohmann::json& call = read.value;
  if (!read.ok() || !call.is_object() || !call.contains("cmd") || !call["cmd"].is_string()) {
    reply(CommandResult::failure("malformed command call"));
    return;
  }
  const std::string name = call["cmd"].get<std::string>();
  const Command* command = commands_.find(name);
  if (command == nullptr) {
    reply(CommandResult::failure("unknown command " + name));
    return;
  }
  // A missing or null "args" becomes an empty object before check_args and with_defaults see it.
  nlohmann::json args = call.contains("args") ? call["args"] : nlohmann::json::object();
  if (args.is_null()) args = nlohmann::json::object();
  if (const std::string error = check_args(*command, args); !error.empty()) {
    reply(CommandResult::failure(error));
    return;
  }
  args = with_defaults(*command, std::move(args));

  // at_once commands run and reply on the calling thread. The others run on a detached thread, and
  // their reply is sent back through dispatch.
  if (command->runs == Runs::at_once) {
    reply(run_guarded(*command, args, *this));
    return;
  }
  // ASSUMES: the registry outlives every task (the shell lives until exit).
  run_in_background_impl([this, command, args = std::move(args), reply = std::move(reply)]() mutable {
    auto result = std::make_shared<CommandResult>(run_guarded(*command, args, *this));
    dispatch([reply = std::move(reply), result] { reply(*result); });
  });
}

void Shell::run_in_background_impl(std::function<void()> task) { std::thread(std::move(task)).detach(); }

PathChoice Shell::choose_open_path(const FileFilter& filter, bool may_save) {
  // Shared so the dispatched function and the dialog's callback both set this one promise. The
  // calling thread waits on the future until the callback fires.
  auto promise = std::make_shared<std::promise<PathChoice>>();
  auto answer = promise->get_future();
  dispatch([this, filter, promise] {
    choose_open_path_impl(filter, [promise](PathChoice c) { promise->set_value(std::move(c)); });
  });
  PathChoice choice = answer.get();
  // Only when the caller allows saving and the user really chose a path does that path join the
  // set that file_allowed checks.
  if (may_save && !choice.cancelled && choice.error.empty()) allow_file(choice.path);
  return choice;
}

PathChoice Shell::choose_save_path(const FileFilter& filter, const std::string& suggested_name) {
  auto promise = std::make_shared<std::promise<PathChoice>>();
  auto answer = promise->get_future();
  dispatch([this, filter, suggested_name, promise] {
    choose_save_path_impl(filter, suggested_name,
                          [promise](PathChoice c) { promise->set_value(std::move(c)); });
  });
  PathChoice choice = answer.get();
  if (!choice.cancelled && choice.error.empty()) allow_file(choice.path);
  return choice;
}

// A set, so allowing the same path twice changes nothing.
void Shell::allow_file(const std::string& path) {
  std::lock_guard<std::mutex> lock(files_mutex_);
  allowed_files_.insert(path);
}

bool Shell::file_allowed(const std::string& path) const {
  std::lock_guard<std::mutex> lock(files_mutex_);
  return allowed_files_.count(path) != 0;
}

void Shell::set_start_file(std::string path) {
  std::lock_guard<std::mutex> lock(files_mutex_);
  start_file_ = std::move(path);
}

// Hands out the start file once; later calls get the empty string.
std::string Shell::take_start_file() {
  std::lock_guard<std::mutex> lock(files_mutex_);
  return std::exchange(start_file_, std::string());
}

// Returns {"path","error"} on failure, or {"path","text"} on success. A read file also becomes
// allowed, recent, and the follower's known text, so its own content is never reported as a
// change.
nlohmann::json read_for_page(Shell& shell, const std::string& path) {
  nlohmann::json doc = {{"path", path}};
  ReadResult read = read_text_file(path);
  if (!read.ok) {
    doc["error"] = read.error;
    return doc;
  }
  // WHY: the user named this file (command line, recent list); Save may write it.
  shell.allow_file(path);
  shell.note_recent_file(path);
  shell.follower().known(path, read.text);
  doc["text"] = std::move(read.text);
  return doc;
}

void Shell::follow_file(const std::string& path) {
  // follow returns false for the current path, so a repeated call neither rewatches nor rereads.
  // An empty path is still passed to watch_file_impl.
  if (!follower_.follow(path)) return;
  watch_file_impl(path);
  if (path.empty() || follower_.has_known(path)) return;
  // WHY: a file the shell has not read in this run (a recovered copy's) is
  // read now, so a change made before the first look is still news.
  run_in_background([this, path] {
    ReadResult read = read_text_file(path);
    // Checks again after the read, because Open or Save may have recorded newer known text
    // meanwhile, which this older read must not overwrite.
    if (read.ok && !follower_.has_known(path)) follower_.known(path, std::move(read.text));
  });
}

void Shell::file_poked() {
  // Each poke raises the ticket. Pokes at 0, 50 and 100 ms give tickets 1, 2 and 3; the timers for
  // 1 and 2 find 3 current and stop, and only ticket 3 looks, at 250 ms.
  const unsigned ticket = follower_.poke();
  run_after_impl(kFollowSettleMs, [this, ticket] {
    if (!follower_.due(ticket)) return;
    const std::string path = follower_.path();
    // The path is read when the timer fires, so a follow change during the wait looks at the new
    // file.
    if (!path.empty()) run_in_background([this, path] { look_at_followed(path); });
  });
}

void Shell::look_at_followed(const std::string& path) {
  struct stat st{};
  // WHY: only a missing file is removed; a folder it cannot see into for a
  // moment is not.
  const bool exists = ::stat(path.c_str(), &st) == 0 || errno != ENOENT;
  std::optional<std::string> text;
  if (exists) {
    ReadResult read = read_text_file(path);
    // An unreadable or non-UTF-8 file leaves text empty, and settle then answers none.
    if (read.ok) text = std::move(read.text);
  }
  switch (follower_.settle(path, exists, text)) {
    // changed comes only with text set, since settle returns none without text.
    case FollowVerdict::changed: emit("file-changed", {{"path", path}, {"text", std::move(*text)}}); break;
    case FollowVerdict::removed: emit("file-removed", {{"path", path}}); break;
    case FollowVerdict::none: break;
  }
}

void Shell::open_file_in_page(const std::string& path) {
  run_in_background([this, path] { emit("open-file", read_for_page(*this, path)); });
}

// Produces {"ok":true,"value":…} or {"ok":false,"error":…}, the shape the bridge's invoke parses.
std::string Shell::reply_text(const CommandResult& result) {
  nlohmann::json r = nlohmann::json::object();
  r["ok"] = result.ok;
  if (result.ok) {
    r["value"] = result.value;
  } else {
    r["error"] = result.error;
  }
  return to_json_text(r);
}

// One call per batch, with [name, payload] pairs in queue order, e.g.
// window.__tarvioDeliver([["menu","save"],["file-removed",{"path":"/a.md"}]]);
std::string Shell::delivery_script(const std::vector<PageEvent>& events) {
  nlohmann::json batch = nlohmann::json::array();
  for (const auto& e : events) batch.push_back(nlohmann::json::array({e.name, e.payload}));
  return "window.__tarvioDeliver(" + to_json_text(batch) + ");";
}

std::string Shell::bridge_script(bool overlay_title_bar) {
  std::string script = R"JS(// The shell's bridge: commands to the native side, events from it.
(() => {
  'use strict';
  if (window.tarvioShell) return;
  const channel = window.webkit.messageHandlers.tarvio;
  const listeners = new Map();
  const invoke = (cmd, args) =>
    new Promise((resolve) => resolve(JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args })))
      .then((message) => channel.postMessage(message))
      .then((text) => {
        const answer = JSON.parse(text);
        if (answer.ok) return answer.value;
        throw answer.error;
      });
  const listen = (event, fn) => {
    const name = String(event);
    if (!listeners.has(name)) listeners.set(name, new Set());
    const entry = (payload) => fn(payload);
    listeners.get(name).add(entry);
    return () => { listeners.get(name)?.delete(entry); };
  };
  const deliver = (batch) => {
    for (const [name, payload] of batch) {
      for (const fn of [...(listeners.get(name) ?? [])]) {
        try { fn(payload); } catch (err) { console.error(err); }
      }
    }
  };
  // WHY: the page has started once its scripts ran and it finished loading;
  // events held for it until then reach the listeners it registered.
  window.addEventListener('load', () => window.webkit.messageHandlers.tarvioReady.postMessage(''), { once: true });
  const fixed = { enumerable: false, writable: false, configurable: false };
  Object.defineProperty(window, 'tarvioShell', { ...fixed, value: Object.freeze({ invoke, listen, overlayTitleBar: OVERLAY }) });
  Object.defineProperty(window, '__tarvioDeliver', { ...fixed, value: deliver });
})();
)JS";
  // Only the first "OVERLAY" (7 characters) is replaced with true or false. The placeholder must
  // stay the script's first occurrence of that text.
  script.replace(script.find("OVERLAY"), 7, overlay_title_bar ? "true" : "false");
  return script;
}

}  // namespace tarvio
