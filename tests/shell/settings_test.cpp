// Settings that outlive a restart, and the design named on the command line:
// what the file keeps (known keys and values only), where it lives, and the
// commands the page calls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "core/commands.h"
#include "core/doc_files.h"
#include "core/settings.h"
#include "support/fake_shell.h"
#include "support/temp_dir.h"

using namespace tarvio;
using tarvio::testing::FakeShell;
using tarvio::testing::TempDir;

namespace {

// Overwrites the file with the given text; the temporary stream is closed at the end of the
// statement, so the next read sees the whole text.
void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

}  // namespace

// save_setting answers an empty string on success and the refusal message otherwise, and
// load_settings of a folder with no file yet gives an empty object.
TEST(Settings, KeepsKnownKeysWithAllowedValuesOnly) {
  TempDir dir;
  // Nothing creates this nested folder, so the first save must succeed into a folder that did not
  // exist.
  const std::string folder = dir.path() + "/config/tarvio";
  EXPECT_EQ(load_settings(folder), nlohmann::json::object()) << "no file yet";
  EXPECT_EQ(save_setting(folder, "theme", "dark"), "");
  EXPECT_EQ(load_settings(folder), (nlohmann::json{{"theme", "dark"}}));
  // A second save of the same key replaces its value and adds no other key.
  EXPECT_EQ(save_setting(folder, "theme", "light"), "");
  EXPECT_EQ(load_settings(folder)["theme"], "light");

  // Each row gives a key, a value and the exact message expected; the empty key shows that the
  // message is just the key appended, which leaves a trailing space.
  const struct {
    const char* key;
    const char* value;
    const char* error;
  } refused[] = {
      {"theme", "purple", "the setting theme does not take purple"},
      {"shell", "/bin/sh", "unknown setting shell"},
      {"", "dark", "unknown setting "},
  };
  for (const auto& r : refused) EXPECT_EQ(save_setting(folder, r.key, r.value), r.error) << r.key;
  // After three refusals the file still holds only the last accepted value.
  EXPECT_EQ(load_settings(folder), (nlohmann::json{{"theme", "light"}})) << "a refusal changes nothing";
}

// load_settings reads settings.json straight inside the given folder.
TEST(Settings, AFileThatDoesNotReadGivesNoSettings) {
  TempDir dir;
  // The fourth case is refused as a whole because theme is a number, even though it also carries
  // another key; the last case has a theme value outside the allowed ones.
  const std::string cases[] = {"", "not json", "[1,2]", R"({"theme": 3, "other": "x"})", R"({"theme": "sepia"})"};
  for (const auto& text : cases) {
    write(dir.path() + "/settings.json", text);
    EXPECT_EQ(load_settings(dir.path()), nlohmann::json::object()) << text;
  }
  // With a valid theme, the unknown key is dropped and the known one is kept.
  write(dir.path() + "/settings.json", R"({"theme": "dark", "other": "x"})");
  EXPECT_EQ(load_settings(dir.path()), (nlohmann::json{{"theme", "dark"}}));
}

TEST(Settings, FolderFollowsXdgConfigHomeThenHome) {
  const char* old_config = std::getenv("XDG_CONFIG_HOME");
  // The value is copied before setenv, because the pointer getenv returned may not survive a later
  // setenv.
  const std::string saved = old_config ? old_config : "";
  ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
  // An absolute XDG_CONFIG_HOME gets "/tarvio" appended.
  EXPECT_EQ(settings_folder(), "/cfg/tarvio");
  ::setenv("XDG_CONFIG_HOME", "relative", 1);
  ::setenv("HOME", "/home/u", 1);
  // A relative XDG_CONFIG_HOME is ignored and HOME is used instead, with "/.config/tarvio"
  // appended.
  EXPECT_EQ(settings_folder(), "/home/u/.config/tarvio");
  // Puts the variable back as it was, or removes it, so other tests see the environment unchanged.
  if (old_config) ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else ::unsetenv("XDG_CONFIG_HOME");
}

TEST(StartDoc, TheNamedFileIsReadOnceAllowedForSaveAndNotedAsRecent) {
  TempDir dir;
  const std::string path = dir.path() + "/design.md";
  write(path, "# D\n");
  FakeShell shell;
  // With no start file set, start_doc answers with a null value.
  EXPECT_EQ(shell.call(R"({"cmd":"start_doc"})").value, nullptr) << "no file named";
  shell.set_start_file(path);
  const CommandResult first = shell.call(R"({"cmd":"start_doc"})");
  ASSERT_TRUE(first.ok) << first.error;
  EXPECT_EQ(first.value, (nlohmann::json{{"path", path}, {"text", "# D\n"}}));
  // Reading the named file grants the right to save to it, and the file is noted as recently used.
  EXPECT_TRUE(shell.file_allowed(path));
  EXPECT_EQ(shell.recent, std::vector<std::string>{path});
  // The start file is handed out once; a later call answers null.
  EXPECT_EQ(shell.call(R"({"cmd":"start_doc"})").value, nullptr) << "a reload does not open it again";

  const std::string missing = dir.path() + "/missing.md";
  shell.set_start_file(missing);
  const CommandResult gone = shell.call(R"({"cmd":"start_doc"})");
  // A file that cannot be read is still answered as a value, carrying its path and the operating
  // system's message.
  EXPECT_EQ(gone.value, (nlohmann::json{{"path", missing}, {"error", "No such file or directory"}}));
  EXPECT_FALSE(shell.file_allowed(missing)) << "a file that was not read may not be written";
}

TEST(StartDoc, RelativePathsAreMadeAbsolute) {
  EXPECT_EQ(absolute_path("/a/b.md"), "/a/b.md");
  // An empty path stays empty rather than becoming the working folder.
  EXPECT_EQ(absolute_path(""), "");
  // getcwd with a null buffer allocates the result with malloc, so it is copied and then released
  // with free.
  char* here = ::getcwd(nullptr, 0);
  const std::string cwd = here;
  std::free(here);
  EXPECT_EQ(absolute_path("b.md"), cwd + "/b.md");
  // A leading "./" is dropped: with the working folder "/w", "./x/b.md" becomes "/w/x/b.md".
  EXPECT_EQ(absolute_path("./x/b.md"), cwd + "/x/b.md");
}
