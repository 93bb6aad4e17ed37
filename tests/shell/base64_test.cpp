// Decoding base64: every padding form, bytes of every value, and refusals.
#include <gtest/gtest.h>

#include <string>

#include "core/base64.h"

using namespace tarvio;

TEST(Base64, DecodesWithAndWithoutPadding) {
  struct Case {
    const char* text;
    std::string bytes;
  };
  // Each remainder of the length is covered with and without padding: "Zg" and "Zg==" both give
  // one byte, "Zm9v" a whole group of three, and empty text gives empty bytes.
  const Case cases[] = {
      {"", ""},         {"Zg==", "f"},     {"Zg", "f"},           {"Zm8=", "fo"},
      {"Zm8", "fo"},    {"Zm9v", "foo"},   {"Zm9vYg==", "foob"},  {"AP8=", std::string("\x00\xff", 2)},
      {"+/+/", "\xfb\xff\xbf"},
  };
  for (const auto& c : cases) {
    const auto got = decode_base64(c.text);
    ASSERT_TRUE(got.has_value()) << c.text;
    EXPECT_EQ(*got, c.bytes) << c.text;
  }
}

TEST(Base64, RefusesForeignCharactersAndCutText) {
  // "Z" and "Zm9vY" leave a group of one character, which holds no whole byte.
  for (const char* text : {"Zm9v!", "Zm 9v", "Z", "Zm9vY", "Zm-_", "=Zm9"}) {
    EXPECT_FALSE(decode_base64(text).has_value()) << text;
  }
}
