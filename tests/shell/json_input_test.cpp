// Reading outside JSON: the size limit, the nesting limit at its edge and far
// past it, and texts that only look deep.
#include <gtest/gtest.h>

#include <string>

#include "core/json_input.h"

namespace {

using tarvio::JsonInput;
using tarvio::kMaxJsonDepth;
using tarvio::read_json;

// Builds depth opening pieces, then inner, then depth closing pieces. For example, nested(2, "[",
// "1", "]") gives "[[1]]".
std::string nested(std::size_t depth, const std::string& open, const std::string& inner, const std::string& close) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += open;
  text += inner;
  for (std::size_t i = 0; i < depth; ++i) text += close;
  return text;
}

TEST(JsonInput, RefusesWhatIsTooDeepTooLargeOrNotJson) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t max;
    JsonInput::Fault fault;
  };
  // The size limit is 2^30 bytes here, so only depth or syntax can cause a refusal.
  const std::size_t big = std::size_t{1} << 30;
  // The objects case reaches exactly kMaxJsonDepth levels: one outer object plus kMaxJsonDepth - 1
  // from nested. The mixed case adds two levels per repeat, so 50000 repeats give 100,000 levels.
  // Brackets inside a string do not count as nesting. "[1, 2]" is 6 bytes and fits a limit of 6,
  // while a trailing space makes 7 and fails.
  const Case cases[] = {
      {"arrays at the limit", nested(kMaxJsonDepth, "[", "1", "]"), big, JsonInput::Fault::none},
      {"objects at the limit", "{\"a\":" + nested(kMaxJsonDepth - 1, "{\"a\":", "1", "}") + "}", big,
       JsonInput::Fault::none},
      {"arrays one past", nested(kMaxJsonDepth + 1, "[", "", "]"), big, JsonInput::Fault::too_deep},
      {"objects one past", nested(kMaxJsonDepth + 1, "{\"a\":", "{}", "}"), big, JsonInput::Fault::too_deep},
      {"mixed, 100,000 deep", nested(50000, "[{\"k\":", "0", "}]"), big, JsonInput::Fault::too_deep},
      {"deep and unclosed", std::string(100000, '['), big, JsonInput::Fault::too_deep},
      {"deep inside a later key", "{\"a\":1,\"b\":" + nested(300, "[", "", "]") + "}", big, JsonInput::Fault::too_deep},
      {"brackets inside a string", "[\"" + std::string(100000, '[') + "\"]", big, JsonInput::Fault::none},
      {"at the size limit", "[1, 2]", 6, JsonInput::Fault::none},
      {"over the size limit", "[1, 2] ", 6, JsonInput::Fault::too_large},
      {"not JSON", "{\"a\": ", big, JsonInput::Fault::syntax},
      {"two values", "{} {}", big, JsonInput::Fault::syntax},
      {"empty", "", big, JsonInput::Fault::syntax},
  };
  for (const Case& c : cases) {
    const JsonInput in = read_json(c.text, c.max);
    EXPECT_EQ(in.fault, c.fault) << c.what;
    // ok(), a kept value and an empty error must always agree with one another.
    EXPECT_EQ(in.ok(), !in.value.is_discarded()) << c.what;
    EXPECT_EQ(in.error.empty(), in.ok()) << c.what;
  }
}

TEST(JsonInput, KeepsTheWholeValueAndNamesTheLimits) {
  const JsonInput in = read_json(R"({"a": [1, {"b": null}], "c": "[[["})", 1000);
  ASSERT_TRUE(in.ok());
  EXPECT_EQ(in.value.dump(), R"({"a":[1,{"b":null}],"c":"[[["})");
  // The error text states the depth limit, 256 levels.
  EXPECT_EQ(read_json(nested(300, "[", "", "]"), 1000).error, "nested deeper than 256 levels");
  EXPECT_EQ(read_json("[1]", 2).error, "larger than 2 bytes");
  // 33 MiB of spaces is over a 32 MiB limit, and the message gives the limit in MiB, not in bytes.
  EXPECT_EQ(read_json(std::string(33 << 20, ' '), std::size_t{32} << 20).error, "larger than 32 MiB");
}

}  // namespace
