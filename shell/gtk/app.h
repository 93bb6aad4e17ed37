// Start-up of the desktop program under GTK.
#pragma once

namespace tarvio::gtk {

// Opens the window and runs the event loop until the program quits; returns
// the process's exit status.
int run_desktop(int argc, char** argv);

}  // namespace tarvio::gtk
