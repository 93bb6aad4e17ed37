// The recovery store: where it lives, a window's copy (round trip, private
// folder, removal), two windows that never take each other's copy while both
// live, kept copies of replaced designs (bounded, offered once their window
// is gone, ids that stay inside the store), an older program's copy, and the
// commands the page calls.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

using Entries = std::vector<RecoveredEntry>;

std::vector<std::string> paths_of(const Entries& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.path.value_or("-"));
  return out;
}

TEST(Recovery, AWindowsCopyRoundTripsInAPrivateFolderAndIsRemoved) {
  const TempDir dir;
  const std::string folder = dir / "state/tarvio";
  RecoveryStore window(folder);
  EXPECT_FALSE(window.load().has_value());
  ASSERT_EQ(window.save({"# A\n", std::string("/work/a.md")}), "");
  for (const std::string& f : {folder, folder + "/windows", folder + "/kept"}) {
    EXPECT_EQ(tarvio::testing::mode_of(f), 0700u) << f;
  }
  auto copy = window.load();
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(copy->text, "# A\n");
  EXPECT_EQ(copy->path, std::optional<std::string>("/work/a.md"));

  // A copy without a current file replaces the one with it.
  ASSERT_EQ(window.save({"# B\n", std::nullopt}), "");
  copy = window.load();
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(copy->text, "# B\n");
  EXPECT_FALSE(copy->path.has_value());

  EXPECT_EQ(window.clear(), "");
  EXPECT_FALSE(window.load().has_value());
  EXPECT_EQ(window.clear(), "") << "removing no copy is no error";
  RecoveryStore nowhere("");
  EXPECT_NE(nowhere.save({"x", std::nullopt}), "");
  EXPECT_TRUE(nowhere.list().empty());
}

TEST(Recovery, AWindowNeverTakesTheCopyOfAWindowThatLives) {
  const TempDir dir;
  const std::string folder = dir / "tarvio";
  auto first = std::make_unique<RecoveryStore>(folder);
  ASSERT_EQ(first->save({"# First\n", std::string("/w/first.md")}), "");

  // A second window started meanwhile: a blank document, nothing offered.
  RecoveryStore second(folder);
  EXPECT_FALSE(second.load().has_value());
  EXPECT_TRUE(second.list().empty());
  ASSERT_EQ(second.save({"# Second\n", std::nullopt}), "");
  EXPECT_EQ(first->load()->text, "# First\n") << "each window writes its own copy";

  // The same id cannot be taken twice while its window lives.
  RecoveryStore twin(folder, first->id());
  EXPECT_NE(twin.save({"# Twin\n", std::nullopt}), "");

  // The first window is killed: its copy outlives it, and the next window
  // takes it as its document; the second window's stays the second's.
  first.reset();
  RecoveryStore third(folder);
  auto taken = third.load();
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->text, "# First\n");
  EXPECT_EQ(taken->path, std::optional<std::string>("/w/first.md"));
  EXPECT_EQ(second.load()->text, "# Second\n");
  EXPECT_TRUE(third.list().empty());

  // Two gone windows: the newer copy opens, the other is offered.
  RecoveryStore(folder).save({"# Older\n", std::nullopt});
  ::usleep(20000);
  RecoveryStore(folder).save({"# Newer\n", std::nullopt});
  RecoveryStore fourth(folder);
  EXPECT_EQ(fourth.load()->text, "# Newer\n");
  const Entries offered = fourth.list();
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(fourth.read(offered[0].id)->text, "# Older\n");
}

TEST(Recovery, KeptCopiesAreBoundedAndOfferedOnceTheirWindowIsGone) {
  const TempDir dir;
  const std::string folder = dir / "tarvio";
  auto window = std::make_unique<RecoveryStore>(folder);
  for (int i = 1; i <= 12; ++i) {
    const std::string n = std::to_string(i);
    ASSERT_EQ(window->keep({"# Design " + n + "\n\n## Bucket: Zero\n", "/w/d" + n + ".md"}), "");
  }
  // Not while the window that kept them lives.
  EXPECT_TRUE(RecoveryStore(folder).list().empty());
  window.reset();

  RecoveryStore next(folder);
  const Entries offered = next.list();
  // The last ten, newest first: the two oldest went.
  std::vector<std::string> expected;
  for (int i = 12; i >= 3; --i) expected.push_back("/w/d" + std::to_string(i) + ".md");
  EXPECT_EQ(paths_of(offered), expected);
  EXPECT_EQ(offered[0].title, "Design 12");
  EXPECT_GE(offered[0].time_ms, offered[9].time_ms);
  EXPECT_GT(offered[9].time_ms, 1700000000000);
  const auto copy = next.read(offered[0].id);
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(copy->text, "# Design 12\n\n## Bucket: Zero\n");
  EXPECT_EQ(next.drop(offered[0].id), "");
  EXPECT_EQ(next.list().size(), 9u);
  EXPECT_FALSE(next.read(offered[0].id).has_value());

  // A kept copy beyond ten pushes the oldest out.
  RecoveryStore(folder).keep({"# Late\n", std::nullopt});
  const Entries later = RecoveryStore(folder).list();
  ASSERT_EQ(later.size(), 10u);
  EXPECT_EQ(later[0].title, "Late");
  EXPECT_FALSE(later[0].path.has_value());

  // Ids that are not the store's own names read and remove nothing.
  tarvio::testing::write_bytes(dir / "secret.md", "# Secret\n");
  for (const char* id : {"../../secret", "1-1-../../secret", "", "1-1-", "x-1-w1", "1-1-a/b", "1-1--a"}) {
    EXPECT_FALSE(next.read(id).has_value()) << id;
    EXPECT_EQ(next.drop(id), "") << id;
  }
  EXPECT_EQ(tarvio::testing::read_bytes(dir / "secret.md"), "# Secret\n");
}

TEST(Recovery, AnOlderProgramsCopyIsTakenAsAGoneWindows) {
  const TempDir dir;
  const std::string folder = dir / "tarvio";
  std::filesystem::create_directories(folder);
  tarvio::testing::write_bytes(folder + "/recovery.md", "# Old\n");
  tarvio::testing::write_bytes(folder + "/recovery.path", "/w/old.md");
  RecoveryStore window(folder);
  const auto copy = window.load();
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(copy->text, "# Old\n");
  EXPECT_EQ(copy->path, std::optional<std::string>("/w/old.md"));
  EXPECT_FALSE(std::filesystem::exists(folder + "/recovery.md"));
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
  const auto none = nlohmann::json::object();
  EXPECT_EQ(call("load_recovery", none).value, nullptr);
  EXPECT_TRUE(call("save_recovery", {{"text", "# T\n"}, {"path", nullptr}}).ok);
  EXPECT_EQ(call("load_recovery", none).value, (nlohmann::json{{"text", "# T\n"}, {"path", nullptr}}));
  // The recovered document's file may be saved to again; no other file may.
  EXPECT_TRUE(call("save_recovery", {{"text", "# T\n"}, {"path", "/home/u/shop.md"}}).ok);
  EXPECT_FALSE(shell.file_allowed("/home/u/shop.md"));
  EXPECT_EQ(call("load_recovery", none).value["path"], "/home/u/shop.md");
  EXPECT_TRUE(shell.file_allowed("/home/u/shop.md"));
  EXPECT_TRUE(call("clear_recovery", none).ok);
  EXPECT_EQ(call("load_recovery", none).value, nullptr);

  // A replaced design is kept; the page lists it when it starts again (after
  // a reload in this window, or in the next window).
  EXPECT_TRUE(call("keep_recovery", {{"text", "# Kept\n"}, {"path", "/home/u/kept.md"}}).ok);
  const nlohmann::json own_list = call("list_recovered", none).value;
  ASSERT_EQ(own_list.size(), 1u);
  const std::string own = own_list[0]["id"].get<std::string>();
  EXPECT_FALSE(shell.file_allowed("/home/u/kept.md"));
  EXPECT_EQ(call("read_recovered", {{"id", own}}).value, (nlohmann::json{{"text", "# Kept\n"}, {"path", "/home/u/kept.md"}}));
  EXPECT_TRUE(shell.file_allowed("/home/u/kept.md"));
  EXPECT_TRUE(call("drop_recovered", {{"id", own}}).ok);
  EXPECT_EQ(call("read_recovered", {{"id", own}}).value, nullptr);

  // One kept by a window that is gone is listed with its file, time and title.
  RecoveryStore(dir / "tarvio").keep({"# Gone\n", std::string("/home/u/gone.md")});
  const nlohmann::json listed = call("list_recovered", none).value;
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["path"], "/home/u/gone.md");
  EXPECT_EQ(listed[0]["title"], "Gone");
  EXPECT_TRUE(listed[0]["time"].is_number_integer());
}
