// The names of the design commands, in the order of their table in cli.cpp.
#pragma once

namespace tarvio::cli {

inline constexpr const char* kCommandNames[] = {"check", "brief", "fmt", "export", "diff", "merge", "mcp"};

}  // namespace tarvio::cli
