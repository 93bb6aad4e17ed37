// Document file input and output with the operating system's own error texts.
#include "core/doc_files.h"

#include "core/utf8.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace tarvio {
namespace {

std::string os_text(int err) { return std::strerror(err); }

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

std::string folder_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Creates a new, empty file beside `name` in the folder for writing, under a
// name no other file has; the descriptor and the name, or -1 and errno set.
int create_sibling_at(int dir_fd, const std::string& name, mode_t mode, std::string& tmp) {
  static std::atomic<unsigned> counter{0};
  const std::string stem = "." + name + ".tarvio-";
  const auto seed = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  for (int attempt = 0; attempt < 100; ++attempt) {
    tmp = stem + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + std::to_string(seed % 1000000);
    const int fd = ::openat(dir_fd, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The one atomic writer: `text` goes into a new file beside `name` in the
// folder, which is flushed and renamed over `name`; the folder is flushed
// after, so the rename is durable too. `keep`: the replaced file's owner and
// permissions, which the new file takes.
std::string replace_at(int dir_fd, const std::string& name, std::string_view text, mode_t mode,
                       const struct stat* keep) {
  std::string tmp;
  Fd f{create_sibling_at(dir_fd, name, mode, tmp)};
  if (f.fd < 0) return os_text(errno);
  auto fail = [&](int err) {
    ::unlinkat(dir_fd, tmp.c_str(), 0);
    return os_text(err);
  };
  if (!write_all(f.fd, text)) return fail(errno);
  if (keep != nullptr) {
    // ASSUMES: keeping the owner matters only when we may; a failure to chown
    // (another user's file in our folder) leaves the new file ours.
    if (::fchown(f.fd, keep->st_uid, keep->st_gid) != 0) { /* keep ours */ }
    if (::fchmod(f.fd, keep->st_mode & 07777) != 0) return fail(errno);
  }
  if (::fsync(f.fd) != 0) return fail(errno);
  if (::close(std::exchange(f.fd, -1)) != 0) return fail(errno);
  // WHY: rename replaces whatever has the name, a link included, and never
  // writes through it.
  if (::renameat(dir_fd, tmp.c_str(), dir_fd, name.c_str()) != 0) return fail(errno);
  ::fsync(dir_fd);
  return {};
}

}  // namespace

bool write_all(int fd, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return true;
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t len = decode_utf8(bytes, i).length;
    if (len == 0) return false;
    i += len;
  }
  return true;
}

namespace {

// Reads an opened file whole, within the limits of read_text_file.
ReadResult read_opened(int fd) {
  ReadResult r;
  Fd f{fd};
  if (f.fd < 0) {
    r.error = os_text(errno);
    return r;
  }
  struct stat st{};
  if (::fstat(f.fd, &st) != 0) {
    r.error = os_text(errno);
    return r;
  }
  if (!S_ISREG(st.st_mode)) {
    r.error = kNotRegularText;
    return r;
  }
  if (static_cast<unsigned long long>(st.st_size) > kMaxDocumentBytes) {
    r.error = kTooLargeText;
    return r;
  }
  std::string data;
  data.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t got = ::read(f.fd, buf, sizeof buf);
    if (got < 0) {
      if (errno == EINTR) continue;
      r.error = os_text(errno);
      return r;
    }
    if (got == 0) break;
    data.append(buf, static_cast<std::size_t>(got));
    // WHY: a file that grows while it is read is held to the same limit.
    if (data.size() > kMaxDocumentBytes) {
      r.error = kTooLargeText;
      return r;
    }
  }
  if (!is_valid_utf8(data)) {
    r.error = kNotUtf8Text;
    return r;
  }
  r.ok = true;
  r.text = std::move(data);
  return r;
}

}  // namespace

// WHY: opened without blocking, so a FIFO with no writer or a device answers
// at once and fstat can refuse it; reading a regular file never blocks.
ReadResult read_text_file(const std::string& path) {
  return read_opened(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
}

ReadResult read_text_file_at(int dir_fd, const std::string& name) {
  const int fd = ::openat(dir_fd, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  // WHY: O_NOFOLLOW reports a symbolic link as ELOOP.
  if (fd < 0 && errno == ELOOP) return {false, {}, kNotRegularText};
  return read_opened(fd);
}

std::string write_text_file_atomic(const std::string& path, std::string_view text) {
  if (path.empty()) return os_text(ENOENT);
  // WHY: a link is written through, not replaced by a plain file.
  std::string target = path;
  struct stat lst{};
  if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return os_text(errno);
    target = real;
    std::free(real);
  }

  struct stat st{};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists) {
    if (S_ISDIR(st.st_mode)) return os_text(EISDIR);
    // WHY: renaming over a file needs only the folder's write permission; a
    // file the user made read-only must still refuse the write.
    if (::access(target.c_str(), W_OK) != 0) return os_text(errno);
  } else if (errno != ENOENT) {
    return os_text(errno);
  }

  const std::string folder = folder_of(target);
  Fd dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  // WHY: a folder we may write but not list still takes the file; its
  // descriptor then only names it (and the folder's flush is skipped).
  if (dir.fd < 0 && errno == EACCES) dir.fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir.fd < 0) return os_text(errno);
  // WHY: created with mode 0666, so the kernel applies the process's umask the
  // way it does for any new file; the umask cannot be read without setting it,
  // which would race with other threads creating files.
  return replace_at(dir.fd, name_of(target), text, 0666, exists ? &st : nullptr);
}

std::string write_text_file_atomic_at(int dir_fd, const std::string& name, std::string_view text) {
  return replace_at(dir_fd, name, text, 0600, nullptr);
}

std::string absolute_path(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  char* here = ::getcwd(nullptr, 0);
  if (here == nullptr) return path;
  std::string out = here;
  std::free(here);
  std::string rest = path;
  while (rest.starts_with("./")) rest.erase(0, 2);
  return out + (out.ends_with('/') ? "" : "/") + rest;
}

}  // namespace tarvio
