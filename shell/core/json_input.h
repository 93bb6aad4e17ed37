// Reading JSON that comes from outside the process (a client's message, a
// request body, the assistant's output): one function with a size limit and
// a nesting limit, that never throws and never recurses with the input.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tarvio {

// How deep arrays and objects may nest, the outermost one counting 1.
// WHY: the parser and the destructor of nlohmann::json work without
// recursion, but copying, comparing and dumping a value recurse once per
// level; a value this shallow is safe for all of them.
inline constexpr std::size_t kMaxJsonDepth = 256;

struct JsonInput {
  enum class Fault { none, syntax, too_large, too_deep };
  nlohmann::json value;  // discarded unless fault is none
  Fault fault = Fault::none;
  std::string error;     // why it was refused, for a message; empty when read

  bool ok() const { return fault == Fault::none; }
};

// The JSON value of `text`, refused when the text is over `max_bytes`, is
// not one JSON value, or nests deeper than kMaxJsonDepth.
JsonInput read_json(std::string_view text, std::size_t max_bytes);

// A size as people read it: "32 MiB", "512 KiB", "100 bytes".
std::string size_text(std::size_t bytes);

}  // namespace tarvio
