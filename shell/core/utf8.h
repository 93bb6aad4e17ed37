// Reading UTF-8 one character at a time, strictly: no overlong forms, no
// surrogates, nothing above U+10FFFF.
#pragma once

#include <cstddef>
#include <string_view>

namespace tarvio {

struct Utf8Char {
  char32_t code = 0;
  std::size_t length = 0;  // bytes taken; 0 when no valid character starts there
};

// The character that starts at byte `i` of `bytes` (i < bytes.size()).
Utf8Char decode_utf8(std::string_view bytes, std::size_t i);

}  // namespace tarvio
