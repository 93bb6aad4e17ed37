// Text helpers of a chat turn: UTF-8 checks, cutting by characters,
// attachment file names and trimming.
#include "core/chat_text.h"

#include <locale.h>
#include <wctype.h>

#include <optional>
#include <vector>

namespace tarvio {

namespace {

// Decodes one code point at `pos`; none when the bytes are not UTF-8.
std::optional<char32_t> decode_at(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  std::size_t len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if (lead < 0x80) { pos += 1; return lead; }
  if ((lead & 0xE0) == 0xC0) { len = 2; cp = lead & 0x1F; min = 0x80; }
  else if ((lead & 0xF0) == 0xE0) { len = 3; cp = lead & 0x0F; min = 0x800; }
  else if ((lead & 0xF8) == 0xF0) { len = 4; cp = lead & 0x07; min = 0x10000; }
  else return std::nullopt;
  if (pos + len > text.size()) return std::nullopt;
  for (std::size_t i = 1; i < len; ++i) {
    const unsigned char c = byte(pos + i);
    if ((c & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (c & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  pos += len;
  return cp;
}

// Splits valid UTF-8 into (code point, byte length) pairs.
struct Char { char32_t cp; std::string_view bytes; };
std::vector<Char> chars_of(std::string_view text) {
  std::vector<Char> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const auto cp = decode_at(text, pos);
    if (!cp) break;
    out.push_back({*cp, text.substr(start, pos - start)});
  }
  return out;
}

bool is_space(char32_t cp) {
  // WHY: the Unicode White_Space set, so a stderr padded with no-break or
  // ideographic spaces still counts as blank.
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 ||
         cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 ||
         cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

bool is_alphanumeric(char32_t cp) {
  if (cp < 0x80) return (cp >= '0' && cp <= '9') || ((cp | 0x20) >= 'a' && (cp | 0x20) <= 'z');
  // ASSUMES: glibc's C.UTF-8 locale classifies every script's letters and digits.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (utf8 == static_cast<locale_t>(nullptr)) return false;
  return iswalnum_l(static_cast<wint_t>(cp), utf8) != 0;
}

// The last component of a path, as a path library names it: trailing
// slashes ignored; "", "." and ".." have none.
std::string_view last_component(std::string_view name) {
  while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
  const auto slash = name.rfind('/');
  std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  if (last == "." || last == "..") return {};
  return last;
}

}  // namespace

std::string utf8_prefix(std::string_view text, std::size_t max_chars) {
  std::size_t pos = 0;
  for (std::size_t n = 0; n < max_chars && pos < text.size(); ++n) {
    if (!decode_at(text, pos)) break;
  }
  return std::string(text.substr(0, pos));
}

std::string trim_space(std::string_view text) {
  const auto chars = chars_of(text);
  std::size_t first = 0;
  std::size_t last = chars.size();
  while (first < last && is_space(chars[first].cp)) ++first;
  while (last > first && is_space(chars[last - 1].cp)) --last;
  if (first == last) return {};
  const char* begin = chars[first].bytes.data();
  const char* end = chars[last - 1].bytes.data() + chars[last - 1].bytes.size();
  return std::string(begin, end);
}

std::string clean_attachment_name(std::string_view name) {
  const std::string cut = utf8_prefix(last_component(name), 80);
  const auto chars = chars_of(cut);
  std::string out;
  for (const auto& c : chars) {
    const bool keep = is_alphanumeric(c.cp) || c.cp == '.' || c.cp == '-' || c.cp == ' ' || c.cp == '_';
    if (keep) out.append(c.bytes);
    else out.push_back('_');
  }
  return out.empty() ? std::string("file.txt") : out;
}

}  // namespace tarvio
