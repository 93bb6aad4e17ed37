// Text rules of a chat turn: attachment file names, cutting by characters
// and trimming the error text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/chat_text.h"

using tarvio::clean_attachment_name;

TEST(ChatText, AttachmentNames) {
  struct Case {
    std::string name, file;
  };
  const std::vector<Case> cases = {
      {"../notes/plan.md", "plan.md"},
      {"a:b?.txt", "a_b_.txt"},
      {"résumé.md", "résumé.md"},
      {"", "file.txt"},
      {".", "file.txt"},
      {"..", "file.txt"},
      {"dir/", "dir"},
      {"设计 文档_v2-final.md", "设计 文档_v2-final.md"},
      {"with\ttab;semi.md", "with_tab_semi.md"},
      {"emoji😀.txt", "emoji_.txt"},
      {std::string(100, 'x'), std::string(80, 'x')},
      // The cut counts characters, not bytes, and comes before replacing.
      {std::string(79, 'a') + "é!", std::string(79, 'a') + "é"},
      {std::string(79, 'a') + "!é", std::string(79, 'a') + "_"},
  };
  for (const auto& c : cases) EXPECT_EQ(clean_attachment_name(c.name), c.file) << "name: " << c.name;
}

TEST(ChatText, PrefixCountsCharacters) {
  EXPECT_EQ(tarvio::utf8_prefix("héllo", 2), "hé");
  EXPECT_EQ(tarvio::utf8_prefix("ab", 5), "ab");
  EXPECT_EQ(tarvio::utf8_prefix("😀😀😀", 2), "😀😀");
}

TEST(ChatText, TrimAndValidity) {
  EXPECT_EQ(tarvio::trim_space(" \t\n boom \u00a0\u3000\n"), "boom");
  EXPECT_EQ(tarvio::trim_space(" \n\t "), "");
  EXPECT_TRUE(tarvio::is_valid_utf8("résumé"));
  EXPECT_FALSE(tarvio::is_valid_utf8("bad\xff"));
  EXPECT_FALSE(tarvio::is_valid_utf8("\xc3"));          // cut short
  EXPECT_FALSE(tarvio::is_valid_utf8("\xed\xa0\x80"));  // a lone surrogate
  EXPECT_FALSE(tarvio::is_valid_utf8("\xc0\xaf"));      // overlong
}
