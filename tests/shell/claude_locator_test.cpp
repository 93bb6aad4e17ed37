// Finding the assistant program: the order of candidates and what counts as
// existing (metadata only, links followed, no cache).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/chat_commands.h"
#include "core/claude_locator.h"

namespace fs = std::filesystem;
using tarvio::claude_candidates;
using tarvio::find_claude;

namespace {

// Sets or clears an environment variable for one test, restoring it after.
class EnvVar {
 public:
  // The old value is copied into old_ before setenv or unsetenv runs, because the pointer getenv
  // returns may not stay valid once the environment changes; a nullopt value unsets the variable
  // for the object's lifetime.
  EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  // Puts back the value seen at construction, or unsets the variable if it was unset then, so
  // nested EnvVar objects undo their changes in reverse order of creation.
  ~EnvVar() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; every caller here passes a
  // string literal.
  const char* name_;
  std::optional<std::string> old_;
};

// Each test gets a fresh folder, and HOME points at a folder that does not exist, so the
// home-based candidates can never match a real installation on the machine.
class LocatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps separate test processes apart, and remove_all clears anything left
    // behind by an earlier run that did not reach TearDown.
    root_ = fs::temp_directory_path() / ("tarvio-locator-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string touch(const std::string& rel) {
    const fs::path p = root_ / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "#!/bin/sh\n";
    return p.string();
  }
  std::string dir(const std::string& rel) const { return (root_ / rel).string(); }

  fs::path root_;
  // Members are built after root_ is declared and destroyed before it, so HOME is restored after
  // every test.
  EnvVar home_{"HOME", std::string("/nonexistent-home")};
};

}  // namespace

// With PATH "/a::/b", the empty piece between the colons gives a bare "claude" in the second
// place, and the fixed locations always come last. With HOME unset, the home candidates start at
// "/" because nothing is put in front of "/.local". An empty PATH contributes no candidates.
TEST_F(LocatorTest, CandidatesFollowTheDocumentedOrder) {
  struct Case {
    std::optional<std::string> bin, path, home;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {std::nullopt, "/a::/b", "/h",
       {"/a/claude", "claude", "/b/claude", "/h/.local/bin/claude", "/h/.claude/local/claude",
        "/opt/homebrew/bin/claude", "/usr/local/bin/claude"}},
      {std::nullopt, std::nullopt, std::nullopt,
       {"/.local/bin/claude", "/.claude/local/claude", "/opt/homebrew/bin/claude", "/usr/local/bin/claude"}},
      {"rel/claude", "", "/h",
       {"rel/claude", "claude", "/h/.local/bin/claude", "/h/.claude/local/claude", "/opt/homebrew/bin/claude",
        "/usr/local/bin/claude"}},
      // A value that is not UTF-8 counts as unset.
      {std::string("/bad\xff"), std::string("/p\xfe"), std::string("/h\xff"),
       {"/.local/bin/claude", "/.claude/local/claude", "/opt/homebrew/bin/claude", "/usr/local/bin/claude"}},
  };
  // The three EnvVar objects die at the end of each iteration, so one case's settings never reach
  // the next case.
  for (const auto& c : cases) {
    EnvVar bin("CLAUDE_BIN", c.bin);
    EnvVar path("PATH", c.path);
    EnvVar home("HOME", c.home);
    EXPECT_EQ(claude_candidates(), c.expected) << "PATH=" << c.path.value_or("<unset>");
  }
}

TEST_F(LocatorTest, ClaudeBinWinsOverPathAndMissingOneFallsBack) {
  const std::string on_path = touch("bin1/claude");
  const std::string chosen = touch("elsewhere/my-claude");
  // The "empty" folder is never created, so the search has to pass over it before it finds bin1.
  EnvVar path("PATH", dir("empty") + ":" + dir("bin1"));
  {
    EnvVar bin("CLAUDE_BIN", chosen);
    EXPECT_EQ(find_claude(), chosen);
  }
  {
    EnvVar bin("CLAUDE_BIN", dir("missing/claude"));
    EXPECT_EQ(find_claude(), on_path);
  }
}

// Only existence is checked. A directory named claude is accepted, and a link is judged by its
// target, so a link whose target is gone counts as absent.
TEST_F(LocatorTest, ExistenceIsMetadataFollowingLinks) {
  EnvVar bin("CLAUDE_BIN", std::nullopt);
  fs::create_directories(root_ / "d1/claude");  // a directory counts
  fs::create_directories(root_ / "d2");
  fs::create_symlink(root_ / "nowhere", root_ / "d2/claude");  // a dangling link does not
  {
    EnvVar path("PATH", dir("d2") + ":" + dir("d1"));
    EXPECT_EQ(find_claude(), dir("d1") + "/claude");
  }
  {
    EnvVar path("PATH", dir("d2"));
    EXPECT_EQ(find_claude(), std::nullopt);
    EXPECT_FALSE(tarvio::claude_available());
    // The file is made inside d2 and then moved onto the link's target path, so the dangling link
    // starts to resolve without anything new appearing in d2.
    touch("d2/nowhere");  // installed while running: seen at once, no cache
    fs::rename(root_ / "d2/nowhere", root_ / "nowhere");
    EXPECT_EQ(find_claude(), dir("d2") + "/claude");
    EXPECT_TRUE(tarvio::claude_available());
  }
}

// The empty piece in front of the colon means the working directory, and the result stays the
// relative name "claude" rather than an absolute path. The working directory is restored before
// the check, so TearDown does not remove the folder the process is in.
TEST_F(LocatorTest, EmptyPathPieceIsTheWorkingDirectoryAndStaysRelative) {
  EnvVar bin("CLAUDE_BIN", std::nullopt);
  EnvVar path("PATH", ":" + dir("nothing"));
  touch("claude");
  const fs::path before = fs::current_path();
  fs::current_path(root_);
  const auto found = find_claude();
  fs::current_path(before);
  EXPECT_EQ(found, "claude");
}
