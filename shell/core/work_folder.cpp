// The assistant's work folder with POSIX calls only: every file in it is
// reached through the folder's descriptor (openat and friends) with links
// refused, so nothing planted in it can redirect a write.
#include "core/work_folder.h"

#include "core/doc_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace tarvio {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string os_text(int err) { return std::strerror(err); }

std::string temp_folder() {
  std::error_code ec;
  const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
  return ec ? std::string("/tmp") : tmp.string();
}

// True when the open folder is the user's and nobody else may write in it;
// a folder of the user's own that others may write is closed to them first.
bool private_folder(int fd) {
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  if ((st.st_mode & 077) == 0) return true;
  return ::fchmod(fd, 0700) == 0;
}

// Opens the folder `path` when it is private (see private_folder); -1 otherwise.
int open_if_private(const std::string& path) {
  const int fd = ::open(path.c_str(), kFolderFlags);
  if (fd < 0) return -1;
  if (private_folder(fd)) return fd;
  ::close(fd);
  errno = EACCES;
  return -1;
}

// Opens `path` as a private folder, creating it when missing; -1 otherwise.
int open_private(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return -1;
  return open_if_private(path);
}

// The fresh folder used, for the life of the process, when the usual place
// is taken by someone else.
// WHY: a folder of another user in a shared temporary directory cannot be
// removed by us; waiting for it would let that user stop the chat for good.
std::mutex fallback_mutex;
std::string fallback_path;

int open_fallback(const std::string& parent, std::string& path) {
  std::lock_guard<std::mutex> lock(fallback_mutex);
  struct stat st{};
  if (fallback_path.rfind(parent + "/", 0) != 0 || ::lstat(fallback_path.c_str(), &st) != 0) {
    std::string tmpl = parent + "/tarvio-" + std::to_string(::geteuid()) + "-XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) return -1;  // mkdtemp creates it with mode 700
    fallback_path = tmpl;
  }
  path = fallback_path;
  return open_if_private(path);
}

// Removes the entry `name` of the folder and, for a folder, all it holds.
void remove_tree_at(int dir_fd, const char* name) {
  if (::unlinkat(dir_fd, name, 0) == 0 || errno == ENOENT) return;
  const int fd = ::openat(dir_fd, name, kFolderFlags);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    remove_tree_at(::dirfd(dir), entry->d_name);
  }
  ::closedir(dir);
  ::unlinkat(dir_fd, name, AT_REMOVEDIR);
}

}  // namespace

WorkFolder::~WorkFolder() {
  if (fd_ >= 0) ::close(fd_);
}

WorkFolder::WorkFolder(WorkFolder&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_) { other.fd_ = -1; }

std::string work_folder_location() {
  // ASSUMES: $XDG_RUNTIME_DIR, when set, is the user's own private folder
  // (the login session makes it so); it is checked like any other anyway.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return std::string(runtime) + "/tarvio";
  return temp_folder() + "/tarvio-" + std::to_string(::geteuid());
}

std::variant<WorkFolder, std::string> open_work_folder() {
  const std::string usual = work_folder_location();
  if (const int fd = open_private(usual); fd >= 0) return WorkFolder(usual, fd);
  const int usual_error = errno;
  if (usual_error != EACCES && usual_error != ELOOP && usual_error != ENOTDIR) {
    return "cannot use the work folder " + usual + ": " + os_text(usual_error);
  }
  std::string path;
  if (const int fd = open_fallback(usual.substr(0, usual.find_last_of('/')), path); fd >= 0) {
    return WorkFolder(path, fd);
  }
  return "the work folder " + usual + " is not private to you (another user's, or a link), and no other could be made: " +
         os_text(errno);
}

std::string replace_file_at(int dir_fd, const std::string& name, std::string_view text) {
  return write_text_file_atomic_at(dir_fd, name, text);
}

void remove_entry_at(int dir_fd, const std::string& name) { remove_tree_at(dir_fd, name.c_str()); }

int fresh_subfolder_at(int dir_fd, const std::string& name) {
  remove_tree_at(dir_fd, name.c_str());
  if (::mkdirat(dir_fd, name.c_str(), 0700) != 0) return -1;
  return ::openat(dir_fd, name.c_str(), kFolderFlags);
}

bool create_file_at(int dir_fd, const std::string& name, std::string_view text) {
  const int fd = ::openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool ok = write_all(fd, text);
  if (::close(fd) != 0 || !ok) {
    ::unlinkat(dir_fd, name.c_str(), 0);
    return false;
  }
  return true;
}

}  // namespace tarvio
