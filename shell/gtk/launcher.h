// Starting the desktop window from `tarvio`: the process becomes the window
// program installed beside it, keeping its arguments and process id.
#pragma once

namespace tarvio::gtk {

// Replaces the process with the desktop window program; answers an exit
// status only when that program cannot be found or started.
int launch_desktop(int argc, char** argv);

}  // namespace tarvio::gtk
