// Reading outside JSON with limits: the size first, then one pass of the
// library's parser whose callback refuses any array or object past the
// nesting limit.
#include "core/json_input.h"

namespace tarvio {

using nlohmann::json;

std::string size_text(std::size_t n) {
  if (n >= (1u << 20) && n % (1u << 20) == 0) return std::to_string(n >> 20) + " MiB";
  if (n >= 1024 && n % 1024 == 0) return std::to_string(n >> 10) + " KiB";
  return std::to_string(n) + " bytes";
}

JsonInput read_json(std::string_view text, std::size_t max_bytes) {
  JsonInput in;
  if (text.size() > max_bytes) {
    in.value = json(json::value_t::discarded);
    in.fault = JsonInput::Fault::too_large;
    in.error = "larger than " + size_text(max_bytes);
    return in;
  }
  bool too_deep = false;
  // WHY: the callback's depth is the number of arrays and objects around
  // the value. Refusing a value discards it with everything inside, so the
  // rest of a deep text is scanned (without recursion) but never stored.
  const json::parser_callback_t limit = [&too_deep](int depth, json::parse_event_t event, json&) {
    const bool opens = event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
    if (opens && static_cast<std::size_t>(depth) >= kMaxJsonDepth) {
      too_deep = true;
      return false;
    }
    return !too_deep;
  };
  in.value = json::parse(text, limit, /*allow_exceptions=*/false);
  if (too_deep) {
    in.value = json(json::value_t::discarded);
    in.fault = JsonInput::Fault::too_deep;
    in.error = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
  } else if (in.value.is_discarded()) {
    in.fault = JsonInput::Fault::syntax;
    in.error = "not JSON";
  }
  return in;
}

}  // namespace tarvio
