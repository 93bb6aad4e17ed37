// The recovery copy: where it lives, a round trip with and without a current
// file, a private folder, removal, and the commands the page calls.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "core/commands.h"
#include "core/recovery.h"
#include "support/fake_shell.h"
#include "support/temp_dir.h"

using namespace tarvio;
using tarvio::testing::TempDir;

namespace {

// Sets an environment variable for one scope.
class Env {
 public:
  Env(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~Env() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace

TEST(Recovery, FolderFollowsTheStateHomeOrTheHomeFolder) {
  struct Case {
    const char* state;
    const char* home;
    const char* folder;
  };
  for (const Case& c : {Case{"/s", "/h", "/s/tarvio"}, Case{nullptr, "/h", "/h/.local/state/tarvio"},
                        Case{"relative", "/h", "/h/.local/state/tarvio"}, Case{nullptr, nullptr, ""}}) {
    const Env state("XDG_STATE_HOME", c.state);
    const Env home("HOME", c.home);
    EXPECT_EQ(recovery_folder(), c.folder) << (c.state ? c.state : "-") << " " << (c.home ? c.home : "-");
  }
}

TEST(Recovery, CopiesRoundTripInAPrivateFolderAndAreRemoved) {
  const TempDir dir;
  const std::string folder = dir / "state/tarvio";
  EXPECT_FALSE(load_recovery(folder).has_value());
  ASSERT_EQ(save_recovery(folder, {"# A\n", std::string("/work/a.md")}), "");
  struct stat st{};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  auto copy = load_recovery(folder);
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(copy->text, "# A\n");
  EXPECT_EQ(copy->path, std::optional<std::string>("/work/a.md"));

  // A copy without a current file replaces the one with it.
  ASSERT_EQ(save_recovery(folder, {"# B\n", std::nullopt}), "");
  copy = load_recovery(folder);
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(copy->text, "# B\n");
  EXPECT_FALSE(copy->path.has_value());

  EXPECT_EQ(clear_recovery(folder), "");
  EXPECT_FALSE(load_recovery(folder).has_value());
  EXPECT_EQ(clear_recovery(folder), "") << "removing no copy is no error";
  EXPECT_NE(save_recovery("", {"x", std::nullopt}), "");
}

TEST(Recovery, PageCommandsUseTheStateFolder) {
  const TempDir dir;
  const Env state("XDG_STATE_HOME", dir.path().c_str());
  const CommandRegistry registry = builtin_commands();
  tarvio::testing::FakeShell shell;
  const auto call = [&](const char* name, const nlohmann::json& args) {
    const Command* c = registry.find(name);
    EXPECT_NE(c, nullptr) << name;
    EXPECT_EQ(check_args(*c, args), "") << name;
    EXPECT_EQ(c->runs, Runs::in_background) << name;
    return c->handler(with_defaults(*c, args), shell);
  };
  EXPECT_EQ(call("load_recovery", nlohmann::json::object()).value, nullptr);
  EXPECT_TRUE(call("save_recovery", {{"text", "# T\n"}, {"path", nullptr}}).ok);
  EXPECT_EQ(tarvio::testing::read_bytes(dir / "tarvio/recovery.md"), "# T\n");
  EXPECT_EQ(call("load_recovery", nlohmann::json::object()).value, (nlohmann::json{{"text", "# T\n"}, {"path", nullptr}}));
  // The recovered document's file may be saved to again; no other file may.
  EXPECT_TRUE(call("save_recovery", {{"text", "# T\n"}, {"path", "/home/u/shop.md"}}).ok);
  EXPECT_FALSE(shell.file_allowed("/home/u/shop.md"));
  EXPECT_EQ(call("load_recovery", nlohmann::json::object()).value["path"], "/home/u/shop.md");
  EXPECT_TRUE(shell.file_allowed("/home/u/shop.md"));
  EXPECT_TRUE(call("clear_recovery", nlohmann::json::object()).ok);
  EXPECT_EQ(call("load_recovery", nlohmann::json::object()).value, nullptr);
}
