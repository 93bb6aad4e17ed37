// Where the window's web view may go: only the embedded page is ever shown.
#pragma once

#include <string_view>

namespace tarvio {

enum class Navigation {
  allow,            // the page's own addresses and the blank page
  refuse,           // anything else, shown nowhere
  open_in_browser,  // refused here, and opened in the user's browser
};

// The decision for a navigation of the web view to `uri`; `user_gesture`
// tells whether a click of the user's started it.
// WHY: a foreign page must never get the bridge; links to the web open in
// the user's browser instead, and only on a real click.
Navigation navigation_for(std::string_view uri, bool user_gesture);

}  // namespace tarvio
