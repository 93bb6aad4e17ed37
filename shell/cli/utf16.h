// Text between UTF-8 (files, JSON, the terminal) and UTF-16 (the strings of
// the JavaScript engine), without ever stopping at a NUL character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvio::cli {

// UTF-16 units of UTF-8 text; a byte that starts no valid sequence becomes
// U+FFFD.
std::u16string utf8_to_utf16(std::string_view text);

// UTF-8 of UTF-16 units; a lone surrogate becomes U+FFFD.
std::string utf16_to_utf8(const char16_t* units, std::size_t count);

}  // namespace tarvio::cli
