// The program's identity is what the window title, About and --version show;
// the build, the npm package and the desktop files carry the same one.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "core/app_info.h"

namespace {

std::string repo_file(const std::string& path) {
  std::ifstream in(std::string(REPO_DIR) + "/" + path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The first group of `pattern` in the file, or "(none)".
std::string found(const std::string& path, const char* pattern) {
  std::smatch m;
  const std::string text = repo_file(path);
  return std::regex_search(text, m, std::regex(pattern)) ? m[1].str() : "(none)";
}

}  // namespace

TEST(AppInfo, TheVersionIsTheBuildsThePackagesAndTheNewestReleases) {
  const std::string version = tarvio::kAppVersion;
  EXPECT_EQ(found("CMakeLists.txt", R"re(project\(tarvio VERSION ([0-9.]+))re"), version);
  EXPECT_EQ(found("package.json", R"re("version": "([^"]+)")re"), version);
  // ASSUMES: the software centres' list of releases is written newest first.
  EXPECT_EQ(found("shell/gtk/io.github.tarvio.Tarvio.metainfo.xml", R"re(<release version="([^"]+)")re"), version);
}

TEST(AppInfo, TheNameIsTheLaunchersAndTheSoftwareCentres) {
  const std::string name = tarvio::kAppName;
  EXPECT_EQ(found("shell/gtk/tarvio.desktop", R"re(\nName=([^\n]+))re"), name);
  EXPECT_EQ(found("shell/gtk/io.github.tarvio.Tarvio.metainfo.xml", R"re(<name>([^<]+)</name>)re"), name);
}
