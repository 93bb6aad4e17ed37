// The recovery copy of unsaved work: `recovery.md` in the user's state folder
// ($XDG_STATE_HOME/tarvio, else ~/.local/state/tarvio), with the current
// file's path beside it in `recovery.path`; and the page's commands for it.
#pragma once

#include <optional>
#include <string>

namespace tarvio {

class CommandRegistry;

struct RecoveryCopy {
  std::string text;
  std::optional<std::string> path;  // the current file, when there is one
};

/// The folder the copy lives in; empty when neither XDG_STATE_HOME (an
/// absolute path) nor HOME is set.
std::string recovery_folder();

/// Writes the copy into `folder` (made, private to the user, when missing);
/// each file is replaced in one step. The empty string, or the error text.
std::string save_recovery(const std::string& folder, const RecoveryCopy& copy);

/// The copy in `folder`, or none when there is none (or it cannot be read).
std::optional<RecoveryCopy> load_recovery(const std::string& folder);

/// Removes the copy; the empty string, or the error text.
std::string clear_recovery(const std::string& folder);

/// `save_recovery` {text, path}, `load_recovery` {} -> {text, path} or null,
/// `clear_recovery` {}; all run on a background worker.
void add_recovery_commands(CommandRegistry& registry);

}  // namespace tarvio
