// The page (markup, scripts, style sheet, images) carried inside the program:
// looked up by path, with the MIME type to serve it under.
#pragma once

#include <span>
#include <string_view>

namespace tarvio {

struct Asset {
  std::string_view path;   // relative to the page folder, e.g. "editor/toolbar.js"
  std::string_view mime;   // e.g. "text/javascript"
  std::string_view bytes;  // the whole file
};

// Every embedded asset, sorted by path.
std::span<const Asset> all_assets();

// The asset at `path` ("index.html", "/index.html" and "./index.html" alike),
// or nullptr. Paths with ".." or empty segments name nothing.
const Asset* find_asset(std::string_view path);

}  // namespace tarvio
