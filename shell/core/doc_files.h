// Reading and writing document files: strict UTF-8 reading, atomic writing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvio {

struct ReadResult {
  bool ok = false;
  std::string text;   // the whole file, when ok
  std::string error;  // the operating system's text, or the UTF-8 complaint
};

// The text given for a file whose content is not valid UTF-8.
inline constexpr const char* kNotUtf8Text = "the file is not valid UTF-8 text";
// The text given for a FIFO, a device, a folder or a socket.
inline constexpr const char* kNotRegularText = "not a regular file";
// The largest document read: far above a 10,000-block design, far below what
// would freeze the window.
inline constexpr std::size_t kMaxDocumentBytes = std::size_t{32} << 20;
// The text given for a file over kMaxDocumentBytes.
inline constexpr const char* kTooLargeText = "file is larger than 32 MiB";

// True when `bytes` is well-formed UTF-8 (no overlongs, surrogates or values
// above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Reads the whole file as UTF-8 text. Refuses, before reading, anything
// that is not a regular file (a FIFO, a device, a folder) and files over
// kMaxDocumentBytes; never blocks on a FIFO or a device.
ReadResult read_text_file(const std::string& path);

// The same, for the file `name` in the folder open as `dir_fd`, refusing a
// symbolic link instead of following it.
ReadResult read_text_file_at(int dir_fd, const std::string& name);

// `path` made absolute against the working folder (without resolving links);
// an absolute path is kept as it is.
std::string absolute_path(const std::string& path);

// Replaces the whole content of `path` with `text`, or creates it. The new
// content appears at once or not at all: it is written to a temporary file in
// the same folder, flushed to disk and renamed over the target, which keeps
// its permissions. Returns the empty string, or the operating system's text.
std::string write_text_file_atomic(const std::string& path, std::string_view text);

// The same write for the file `name` in the folder open as `dir_fd`, a new
// file with mode 600; a link of that name is replaced, never followed.
std::string write_text_file_atomic_at(int dir_fd, const std::string& name, std::string_view text);

// Writes all of `text` to the open descriptor `fd`, going on after a signal;
// false with errno set when a write fails.
bool write_all(int fd, std::string_view text);

}  // namespace tarvio
