// What the window's web view gets for an address under the page's own
// scheme: the embedded asset with its type, or "not found".
#pragma once

#include <string>
#include <string_view>

namespace tarvio {

// The page's own addresses, and the one the window opens.
inline constexpr std::string_view kPagePrefix = "tarvio://app/";
inline constexpr const char* kPageUri = "tarvio://app/index.html";

struct PageResponse {
  bool found = false;
  std::string_view bytes;     // the asset's bytes, static: served in place
  std::string content_type;   // "text/javascript; charset=utf-8", "image/png"
};

// The response to `uri`; its path is percent-decoded, and a query or a
// fragment is no part of it.
PageResponse page_response(std::string_view uri);

// Whether `uri` is one of the page's own addresses.
bool is_page_uri(std::string_view uri);

}  // namespace tarvio
