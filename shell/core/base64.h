// Decoding base64 text (RFC 4648), as the page sends binary data such as a
// PNG picture through the JSON bridge.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvio {

// The bytes that `text` encodes in the standard alphabet, with or without
// "=" padding; nothing when it holds any other character or a broken group.
std::optional<std::string> decode_base64(std::string_view text);

}  // namespace tarvio
