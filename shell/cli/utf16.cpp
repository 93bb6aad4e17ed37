// UTF-8 <-> UTF-16 conversion for texts handed to and from the engine.
#include "cli/utf16.h"

#include "core/utf8.h"

namespace tarvio::cli {
namespace {

// Stands in for each byte that starts no valid UTF-8 sequence, and for each lone surrogate.
constexpr char32_t kReplacement = 0xFFFD;

// Picks 1 to 4 bytes by the range of `cp`, with lead bits and then 6 bits per continuation byte;
// for example U+00E9 gives 0xC3 0xA9.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::u16string utf8_to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  // A zero `length` from decode_utf8 means an invalid sequence. One byte is then skipped, so the
  // loop always moves on and each bad byte yields exactly one U+FFFD.
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = decode_utf8(text, i);
    const char32_t cp = c.length ? c.code : kReplacement;
    i += c.length ? c.length : 1;
    if (cp < 0x10000) {
      out += static_cast<char16_t>(cp);
    } else {
      // Splits a code point above U+FFFF into a surrogate pair; for example U+1F600 gives
      // v=0xF600, then 0xD83D and 0xDE00.
      const char32_t v = cp - 0x10000;
      out += static_cast<char16_t>(0xD800 + (v >> 10));
      out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    }
  }
  return out;
}

std::string utf16_to_utf8(const char16_t* units, std::size_t count) {
  std::string out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const char32_t u = units[i];
    // A high surrogate joins its following low surrogate into one code point, and `++i` consumes
    // the low unit too.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      append_utf8(out, kReplacement);
    } else {
      append_utf8(out, u);
    }
  }
  return out;
}

}  // namespace tarvio::cli
