// The embedded page: every page file is there under its path, with the MIME
// type the web view needs (ES modules load only as text/javascript).
#include <gtest/gtest.h>

#include <filesystem>

#include "core/assets.h"
#include "support/temp_dir.h"

using namespace tarvio;

TEST(Assets, LookupAndMimeTypes) {
  struct Case {
    const char* path;
    const char* mime;  // nullptr: not found
  };
  const Case cases[] = {
      {"index.html", "text/html"},         {"/index.html", "text/html"}, {"./tarvio.css", "text/css"},
      {"main.js", "text/javascript"},      {"logo.png", "image/png"},    {"model/hooks.js", "text/javascript"},
      {"../page/index.html", nullptr},     {"model/../main.js", nullptr}, {"", nullptr},
      {"nothing-here.js", nullptr},
  };
  for (const auto& c : cases) {
    const Asset* a = find_asset(c.path);
    if (c.mime == nullptr) {
      EXPECT_EQ(a, nullptr) << c.path;
    } else {
      ASSERT_NE(a, nullptr) << c.path;
      EXPECT_EQ(a->mime, c.mime) << c.path;
    }
  }
}

TEST(Assets, BytesAreTheFilesOwn) {
  const std::filesystem::path root = PAGE_DIR;
  std::size_t files = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (!e.is_regular_file() || e.path().filename().string().starts_with(".")) continue;
    ++files;
    const auto rel = std::filesystem::relative(e.path(), root).string();
    const Asset* a = find_asset(rel);
    ASSERT_NE(a, nullptr) << rel << " (rebuild after adding page files)";
    EXPECT_TRUE(a->bytes == tarvio::testing::read_bytes(e.path().string())) << rel << " differs (rebuild)";
  }
  EXPECT_EQ(all_assets().size(), files);
}
