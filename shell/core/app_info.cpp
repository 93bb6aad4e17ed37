// Identity constants live in the header; this unit keeps the library non-empty.
#include "core/app_info.h"
