// Finds the assistant program `claude`: CLAUDE_BIN, then each PATH entry,
// then the usual install places. Metadata queries only, no cache.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarvio {

/// The candidate paths in the order they are tried, built from the current
/// environment (CLAUDE_BIN, PATH, HOME). Exposed so the order can be checked.
std::vector<std::string> claude_candidates();

/// The first candidate that exists (following symbolic links), exactly as
/// built, or none. WHY: no cache, so a program installed while the editor
/// runs is seen by the next call.
std::optional<std::string> find_claude();

}  // namespace tarvio
