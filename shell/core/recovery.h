// The recovery copies of unsaved work, in the user's state folder
// ($XDG_STATE_HOME/tarvio, else ~/.local/state/tarvio), and the page's
// commands for them.
//
// Each window keeps its own copy, `windows/<id>.md` with the current file's
// path in `windows/<id>.path`, and holds a lock on `windows/<id>.lock` while
// it lives: a copy whose lock nobody holds belongs to a window that is gone
// (quit, closed or killed). An unsaved design that New, Open, Import or an
// assistant's edit replaced is kept in `kept/<time>-<window>.md` (and
// `.path`), the last kRecoveryKept of them. A window takes at start the copy
// it left before a reload, or else the newest copy of a gone window; the
// other copies of gone windows join the kept ones, which are offered to the
// user once the window that kept them is gone.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarvio {

class CommandRegistry;

struct RecoveryCopy {
  std::string text;
  std::optional<std::string> path;  // the current file, when there is one
};

/// A kept copy as the page lists it.
struct RecoveredEntry {
  std::string id;                   // its name in the store
  std::optional<std::string> path;  // the design's file, when it had one
  std::int64_t time_ms = 0;         // when it was kept, in ms since 1970
  std::string title;                // the design's `# ` title line, or empty
};

/// How many kept copies the store holds at most; the oldest go first.
inline constexpr std::size_t kRecoveryKept = 10;

/// The folder the copies live in; empty when neither XDG_STATE_HOME (an
/// absolute path) nor HOME is set.
std::string recovery_folder();

/// One window's side of the store. The first call that touches the disk
/// makes the folder (private to the user) and takes the window's lock, held
/// until the store is destroyed. Every call is safe from any thread.
/// Errors are returned as texts (the empty string: none).
class RecoveryStore {
 public:
  /// `id`: the window's name in the store (letters, digits, `-`); empty
  /// picks a fresh one.
  explicit RecoveryStore(std::string folder, std::string id = {});
  ~RecoveryStore();
  RecoveryStore(const RecoveryStore&) = delete;
  RecoveryStore& operator=(const RecoveryStore&) = delete;

  const std::string& folder() const { return folder_; }
  const std::string& id() const { return id_; }

  /// Writes the window's copy; each file is replaced in one step.
  std::string save(const RecoveryCopy& copy);
  /// The window's copy (after a reload of its page), or else the newest copy
  /// of a gone window, which becomes this window's; none when there is none.
  std::optional<RecoveryCopy> load();
  /// Removes the window's copy.
  std::string clear();

  /// Keeps a replaced design; the oldest kept copies beyond kRecoveryKept go.
  std::string keep(const RecoveryCopy& copy);
  /// The kept copies of gone windows and of this one, newest first; the
  /// copies of gone windows are kept first. (The page lists them when it
  /// starts, so this window's own come from before a reload.)
  std::vector<RecoveredEntry> list();
  /// One kept copy by its id; none when there is none (or the id is not one).
  std::optional<RecoveryCopy> read(const std::string& id);
  /// Removes one kept copy (an unknown id is no error).
  std::string drop(const std::string& id);

 private:
  std::string claim();  // the folder made and the lock taken; under mutex_
  std::string windows() const { return folder_ + "/windows"; }
  std::string kept() const { return folder_ + "/kept"; }

  std::mutex mutex_;
  std::string folder_;
  std::string id_;
  int lock_fd_ = -1;
  std::uint64_t kept_count_ = 0;
};

/// `save_recovery` {text, path}, `load_recovery` {} -> {text, path} or null,
/// `clear_recovery` {}, `keep_recovery` {text, path}, `list_recovered` {} ->
/// [{id, path, time, title}], `read_recovered` {id} -> {text, path} or null,
/// `drop_recovered` {id}; all run on a background worker, on the store of
/// this process's window in recovery_folder().
void add_recovery_commands(CommandRegistry& registry);

}  // namespace tarvio
