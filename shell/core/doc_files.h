// Reading and writing document files: strict UTF-8 reading, atomic writing.
#pragma once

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

// True when `bytes` is well-formed UTF-8 (no overlongs, surrogates or values
// above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Reads the whole file as UTF-8 text.
ReadResult read_text_file(const std::string& path);

// Replaces the whole content of `path` with `text`, or creates it. The new
// content appears at once or not at all: it is written to a temporary file in
// the same folder, flushed to disk and renamed over the target, which keeps
// its permissions. Returns the empty string, or the operating system's text.
std::string write_text_file_atomic(const std::string& path, std::string_view text);

}  // namespace tarvio
