// Entry point of the desktop window program, which `tarvio` becomes when the
// window is asked for.
#include "gtk/app.h"

int main(int argc, char** argv) { return tarvio::gtk::run_desktop(argc, argv); }
