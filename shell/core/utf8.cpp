// The one strict UTF-8 decoder of the shell: file checks and the text handed
// to the JavaScript engine both use it.
#include "core/utf8.h"

namespace tarvio {

Utf8Char decode_utf8(std::string_view bytes, std::size_t i) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned c = s[i];
  if (c < 0x80) return {c, 1};
  std::size_t len = 0;
  char32_t cp = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    cp = c & 0x07;
  } else {
    return {};
  }
  if (i + len > bytes.size()) return {};
  for (std::size_t k = 1; k < len; ++k) {
    const unsigned cc = s[i + k];
    if ((cc & 0xC0) != 0x80) return {};
    cp = (cp << 6) | (cc & 0x3F);
  }
  if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return {};  // overlong
  if (cp >= 0xD800 && cp <= 0xDFFF) return {};                            // surrogate
  if (cp > 0x10FFFF) return {};
  return {cp, len};
}

}  // namespace tarvio
