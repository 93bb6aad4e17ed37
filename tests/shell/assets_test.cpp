// The embedded page: every page file is there under its path, with the MIME
// type the web view needs (ES modules load only as text/javascript); the
// modules come bundled.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>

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
      {"main.js", "text/javascript"},      {"logo.png", "image/png"},    {"model/index.js", "text/javascript"},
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

// The bundle's metafile: which modules it holds, and the files it made.
struct Bundle {
  std::set<std::filesystem::path> inputs;  // absolute, normalised
  std::set<std::string> outputs;           // page paths
};

Bundle read_bundle() {
  const std::filesystem::path dir = PAGE_BUNDLE_DIR;
  const auto meta = nlohmann::json::parse(tarvio::testing::read_bytes((dir / "meta.json").string()));
  Bundle bundle;
  for (const auto& [key, _] : meta.at("inputs").items()) bundle.inputs.insert((dir / key).lexically_normal());
  for (const auto& [key, _] : meta.at("outputs").items()) bundle.outputs.insert(key);
  return bundle;
}

const std::regex kPreload("\n  <link rel=\"modulepreload\" href=\"([^\"]+)\">");

std::string without_preloads(std::string_view html) { return std::regex_replace(std::string(html), kPreload, ""); }

TEST(Assets, BytesAreTheFilesOwnOrTheBundles) {
  const std::filesystem::path root = PAGE_DIR;
  const Bundle bundle = read_bundle();
  // Page path -> the file whose bytes it must hold: the page folder's files
  // not in the bundle, the bundle's outputs, then the files mapped in from
  // npm packages.
  std::map<std::string, std::filesystem::path> expected;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (!e.is_regular_file() || e.path().filename().string().starts_with(".")) continue;
    const auto rel = std::filesystem::relative(e.path(), root).string();
    if (bundle.inputs.contains(e.path().lexically_normal())) {
      if (!bundle.outputs.contains(rel)) {
        EXPECT_EQ(find_asset(rel), nullptr) << rel << " is served twice";
      }
      continue;
    }
    expected[rel] = e.path();
  }
  for (const auto& rel : bundle.outputs) expected[rel] = std::filesystem::path(PAGE_BUNDLE_DIR) / rel;
  std::istringstream vendor(tarvio::testing::read_bytes(VENDOR_LIST));
  for (std::string line; std::getline(vendor, line);) {
    if (line.empty() || line.starts_with("#")) continue;
    std::istringstream fields(line);
    std::string at;
    std::string file;
    fields >> at >> file;
    expected[at] = std::filesystem::path(REPO_DIR) / file;
  }
  ASSERT_GT(expected.size(), 3u);
  for (const auto& [rel, file] : expected) {
    const Asset* a = find_asset(rel);
    ASSERT_NE(a, nullptr) << rel << " (rebuild after adding page files)";
    // The markup gains the lines naming main.js's chunks (checked below).
    const std::string bytes = rel == "index.html" ? without_preloads(a->bytes) : std::string(a->bytes);
    EXPECT_TRUE(bytes == tarvio::testing::read_bytes(file.string())) << rel << " differs (rebuild)";
  }
  EXPECT_EQ(all_assets().size(), expected.size());
}

TEST(Assets, TheStartScriptAndEachLayerComeFromTheBundle) {
  const Bundle bundle = read_bundle();
  for (const char* entry : {"main.js", "model/index.js", "format/index.js", "design/index.js", "canvas/index.js",
                            "editor/index.js", "chat/index.js"}) {
    EXPECT_TRUE(bundle.outputs.contains(entry)) << entry;
  }
  // The modules behind them are in the bundle, not beside it.
  EXPECT_TRUE(bundle.inputs.contains((std::filesystem::path(PAGE_DIR) / "model/state.js").lexically_normal()));
  EXPECT_EQ(find_asset("model/state.js"), nullptr);
}

TEST(Assets, TheMarkupNamesEveryChunkThatMainImports) {
  // WHY: named in the head, the chunks are fetched alongside main.js; a
  // chunk left out is fetched late, and a name of an old build is a request
  // that fails.
  const Asset* main = find_asset("main.js");
  const Asset* html = find_asset("index.html");
  ASSERT_NE(main, nullptr);
  ASSERT_NE(html, nullptr);
  std::set<std::string> imported;
  const std::string code(main->bytes);
  const std::regex import_from(R"re((?:from|import)\s*"\./(chunk-[A-Za-z0-9]+\.js)")re");
  for (std::sregex_iterator it(code.begin(), code.end(), import_from), end; it != end; ++it) imported.insert((*it)[1]);
  const std::string markup(html->bytes);
  std::set<std::string> named;
  for (std::sregex_iterator it(markup.begin(), markup.end(), kPreload), end; it != end; ++it) {
    named.insert((*it)[1]);
    EXPECT_NE(find_asset((*it)[1].str()), nullptr) << (*it)[1];
  }
  EXPECT_FALSE(imported.empty());
  EXPECT_EQ(named, imported);
}
