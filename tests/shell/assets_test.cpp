// The embedded page: every page file is there under its path, with the MIME
// type the web view needs (ES modules load only as text/javascript).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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
  // Page path -> the file whose bytes it must hold: the page folder's files,
  // then the files mapped in from npm packages.
  std::vector<std::pair<std::string, std::filesystem::path>> expected;
  const std::filesystem::path root = PAGE_DIR;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (!e.is_regular_file() || e.path().filename().string().starts_with(".")) continue;
    expected.emplace_back(std::filesystem::relative(e.path(), root).string(), e.path());
  }
  std::istringstream vendor(tarvio::testing::read_bytes(VENDOR_LIST));
  for (std::string line; std::getline(vendor, line);) {
    if (line.empty() || line.starts_with("#")) continue;
    std::istringstream fields(line);
    std::string at;
    std::string file;
    fields >> at >> file;
    expected.emplace_back(at, std::filesystem::path(REPO_DIR) / file);
  }
  ASSERT_GT(expected.size(), 3u);
  for (const auto& [rel, file] : expected) {
    const Asset* a = find_asset(rel);
    ASSERT_NE(a, nullptr) << rel << " (rebuild after adding page files)";
    EXPECT_TRUE(a->bytes == tarvio::testing::read_bytes(file.string())) << rel << " differs (rebuild)";
  }
  EXPECT_EQ(all_assets().size(), expected.size());
}
