// The embedded page served under its scheme.
#include "core/page_response.h"

#include "core/assets.h"

namespace tarvio {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%20" -> " "; false for a broken escape.
bool percent_decode(std::string_view in, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out += in[i];
      continue;
    }
    if (i + 2 >= in.size()) return false;
    const int hi = hex_value(in[i + 1]);
    const int lo = hex_value(in[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

}  // namespace

bool is_page_uri(std::string_view uri) { return uri.starts_with(kPagePrefix); }

PageResponse page_response(std::string_view uri) {
  PageResponse out;
  if (!is_page_uri(uri)) return out;
  std::string_view path = uri.substr(kPagePrefix.size());
  path = path.substr(0, path.find_first_of("?#"));
  std::string decoded;
  if (!percent_decode(path, decoded)) return out;
  const Asset* asset = find_asset(decoded);
  if (asset == nullptr) return out;
  out.found = true;
  out.bytes = asset->bytes;
  out.content_type = std::string(asset->mime);
  // WHY: without a charset the markup's em dashes and ellipses could be
  // decoded as Latin-1.
  if (out.content_type.starts_with("text/")) out.content_type += "; charset=utf-8";
  return out;
}

}  // namespace tarvio
