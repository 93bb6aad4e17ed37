// Text helpers of a chat turn: UTF-8 checks, cutting by characters,
// attachment file names and trimming.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/doc_files.h"  // is_valid_utf8

namespace tarvio {

/// The first `max_chars` characters (code points) of valid UTF-8 text.
std::string utf8_prefix(std::string_view text, std::size_t max_chars);

/// Text with white space removed from both ends (ASCII and Unicode spaces).
std::string trim_space(std::string_view text);

/// The file name an attachment is written under: the last path component
/// of `name`, cut to 80 characters, every character other than letters,
/// digits, '.', '-', ' ' and '_' replaced by '_'; "file.txt" when empty.
std::string clean_attachment_name(std::string_view name);

}  // namespace tarvio
