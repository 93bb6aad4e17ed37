// Lookup of the embedded page assets by request path.
#include "core/assets.h"

#include <algorithm>

namespace tarvio {

const Asset* find_asset(std::string_view path) {
  if (path.starts_with("./")) path.remove_prefix(2);
  while (path.starts_with('/')) path.remove_prefix(1);
  if (path.empty()) return nullptr;
  // WHY: the table is keyed by exact relative paths; refusing odd segments
  // keeps a request from ever naming something outside the page by accident.
  if (path.find("..") != std::string_view::npos || path.find("//") != std::string_view::npos) return nullptr;
  const auto assets = all_assets();
  const auto it = std::lower_bound(assets.begin(), assets.end(), path,
                                   [](const Asset& a, std::string_view p) { return a.path < p; });
  if (it == assets.end() || it->path != path) return nullptr;
  return &*it;
}

}  // namespace tarvio
