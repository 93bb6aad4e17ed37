// The assistant's work folder: one private folder per user, checked before
// every turn, whose files are created and replaced without following
// symbolic links.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvio {

/// An open work folder; closes its descriptor when it goes.
class WorkFolder {
 public:
  WorkFolder(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  ~WorkFolder();
  WorkFolder(WorkFolder&& other) noexcept;
  WorkFolder& operator=(WorkFolder&&) = delete;
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  const std::string& path() const { return path_; }
  int fd() const { return fd_; }

 private:
  std::string path_;
  int fd_ = -1;
};

/// Where the work folder belongs: `tarvio` in $XDG_RUNTIME_DIR when that is
/// set, else `tarvio-<uid>` in the temporary directory.
std::string work_folder_location();

/// Opens the work folder, creating it with mode 700 when missing. A folder
/// there that is not the user's own (another user's, or a link) is left
/// alone and a fresh private folder of unguessable name is used instead.
/// The folder returned is the user's and writable by nobody else; otherwise
/// the text saying why there is none.
std::variant<WorkFolder, std::string> open_work_folder();

/// Replaces (or creates) the file `name` in the folder with `text`, mode
/// 600: written beside it and renamed over it, so a link of that name is
/// replaced, never followed. The empty string, or the operating system's text.
std::string replace_file_at(int dir_fd, const std::string& name, std::string_view text);

/// Removes the entry `name` of the folder, with all it holds when it is a
/// folder; links in it are removed, not followed. Nothing when it is missing.
void remove_entry_at(int dir_fd, const std::string& name);

/// Empties the subfolder `name` of the folder (creating it, mode 700) and
/// opens it; -1 with errno set on failure. Links in it are removed, not followed.
int fresh_subfolder_at(int dir_fd, const std::string& name);

/// Creates the new file `name` in the folder with `text`, mode 600; false
/// when it exists already (a link included) or cannot be written.
bool create_file_at(int dir_fd, const std::string& name, std::string_view text);

}  // namespace tarvio
