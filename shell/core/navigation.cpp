// The navigation policy of the window's web view.
#include "core/navigation.h"

#include "core/page_response.h"

namespace tarvio {

Navigation navigation_for(std::string_view uri, bool user_gesture) {
  if (is_page_uri(uri) || uri == "about:blank") return Navigation::allow;
  const bool web_link = uri.starts_with("https://") || uri.starts_with("http://") || uri.starts_with("mailto:");
  return web_link && user_gesture ? Navigation::open_in_browser : Navigation::refuse;
}

}  // namespace tarvio
