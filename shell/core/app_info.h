// The program's identity: name and version, shown by --version and About.
#pragma once

namespace tarvio {

inline constexpr const char* kAppName = "Tarvio";
inline constexpr const char* kAppVersion = "0.0.1";

}  // namespace tarvio
