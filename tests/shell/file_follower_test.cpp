// Following the current file: what a look at the file tells the page, bursts
// of reports turned into one look, and the shell's own writes and Save's
// check against a file another program changed, on real files.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <thread>

#include "core/file_follower.h"
#include "support/fake_shell.h"
#include "support/temp_dir.h"

using namespace tarvio;
using json = nlohmann::json;
using tarvio::testing::FakeShell;
using tarvio::testing::TempDir;

namespace {

void put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string get(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The events the page received, as [name, payload] pairs.
std::vector<json> delivered(const FakeShell& shell) {
  std::vector<json> out;
  const std::string head = "window.__tarvioDeliver(";
  for (const auto& s : shell.scripts) {
    for (auto& pair : json::parse(s.substr(head.size(), s.size() - head.size() - 2))) out.push_back(pair);
  }
  return out;
}

// The platform reports the followed file changed `times` times in a burst;
// the timers that came due run, and the test waits for the looks to end.
void burst(FakeShell& shell, int times) {
  for (int i = 0; i < times; ++i) shell.file_poked();
  auto timers = std::move(shell.timers);
  shell.timers.clear();
  for (auto& [ms, fn] : timers) {
    EXPECT_EQ(ms, kFollowSettleMs);
    fn();
  }
  // WHY: the look reads on a worker and emits from there; a short wait lets
  // a look that would report something do so.
  for (int i = 0; i < 30; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    shell.pump();
  }
}

}  // namespace

TEST(FileFollower, SaysOnlyWhatIsNewsToThePage) {
  const FollowVerdict none = FollowVerdict::none, changed = FollowVerdict::changed, removed = FollowVerdict::removed;
  FileFollower f;
  f.follow("/d/a.md");
  f.known("/d/a.md", "one");
  struct Step {
    const char* what;
    bool exists;
    std::optional<std::string> text;
    FollowVerdict want;
  };
  const Step steps[] = {
      {"the shell's own text", true, "one", none},
      {"another program's text", true, "two", changed},
      {"the same text again", true, "two", none},
      {"half written, unreadable", true, std::nullopt, none},
      {"removed", false, std::nullopt, removed},
      {"still removed", false, std::nullopt, none},
      {"back with the last text", true, "two", none},
      {"removed again", false, std::nullopt, removed},
      {"back with new text", true, "three", changed},
  };
  for (const auto& s : steps) EXPECT_EQ(f.settle("/d/a.md", s.exists, s.text), s.want) << s.what;
  EXPECT_EQ(f.settle("/d/other.md", true, "x"), none) << "a file not followed";
}

TEST(FileFollower, ATurnsWritesAreNotChangesOnDisk) {
  FileFollower f;
  f.follow("/d/a.md");
  f.known("/d/a.md", "before");
  f.hold("/d/a.md");
  EXPECT_EQ(f.settle("/d/a.md", true, "sent"), FollowVerdict::none);
  EXPECT_EQ(f.settle("/d/a.md", true, "assistant's"), FollowVerdict::none);
  f.release("/d/a.md", "assistant's");
  EXPECT_EQ(f.settle("/d/a.md", true, "assistant's"), FollowVerdict::none);
  EXPECT_EQ(f.settle("/d/a.md", true, "a text editor's"), FollowVerdict::changed);
}

TEST(FileFollower, ABurstOfReportsGivesOneLook) {
  FileFollower f;
  const unsigned first = f.poke();
  const unsigned second = f.poke();
  const unsigned last = f.poke();
  EXPECT_FALSE(f.due(first));
  EXPECT_FALSE(f.due(second));
  EXPECT_TRUE(f.due(last));
  EXPECT_TRUE(f.follow("/a.md"));
  EXPECT_FALSE(f.follow("/a.md")) << "the same file needs no new watch";
}

TEST(FollowFile, AnotherProgramsChangeReachesThePageOnceAndSavesDoNot) {
  TempDir dir;
  const std::string path = dir / "a.md";
  put(path, "# A\n");
  FakeShell shell;
  shell.page_started();
  shell.allow_file(path);
  ASSERT_TRUE(shell.call(json{{"cmd", "follow_file"}, {"args", {{"path", path}}}}.dump()).ok);
  EXPECT_EQ(shell.watched, std::vector<std::string>{path});

  // Save writes the file: no news. (The first look reads what follow_file had read.)
  ASSERT_TRUE(shell.call(json{{"cmd", "save_doc"}, {"args", {{"path", path}, {"text", "# Saved\n"}}}}.dump()).ok);
  burst(shell, 2);
  EXPECT_TRUE(delivered(shell).empty()) << shell.scripts.size();

  // Another program writes twice in a burst: one event with the last text.
  put(path, "# Half");
  put(path, "# Other\n");
  burst(shell, 3);
  auto events = delivered(shell);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], json::array({"file-changed", {{"path", path}, {"text", "# Other\n"}}}));

  // Removed: said once.
  std::remove(path.c_str());
  burst(shell, 1);
  burst(shell, 1);
  events = delivered(shell);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1], json::array({"file-removed", {{"path", path}}}));

  // Following no file stops the watch; a file not chosen is refused.
  EXPECT_TRUE(shell.call(R"({"cmd":"follow_file","args":{"path":null}})").ok);
  EXPECT_EQ(shell.watched.back(), "");
  EXPECT_FALSE(shell.call(json{{"cmd", "follow_file"}, {"args", {{"path", dir / "b.md"}}}}.dump()).ok);
}

TEST(FollowFile, SaveDoesNotOverwriteAFileChangedElsewhere) {
  TempDir dir;
  const std::string path = dir / "a.md";
  put(path, "# Theirs\n");
  FakeShell shell;
  shell.allow_file(path);
  const auto save = [&](const json& expect) {
    return shell.call(json{{"cmd", "save_doc"}, {"args", {{"path", path}, {"text", "# Mine\n"}, {"expect", expect}}}}.dump());
  };
  CommandResult r = save("# Base\n");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value, (json{{"path", path}, {"changed", "# Theirs\n"}}));
  EXPECT_EQ(get(path), "# Theirs\n") << "not overwritten";

  r = save("# Theirs\n");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value, path);
  EXPECT_EQ(get(path), "# Mine\n");

  std::remove(path.c_str());
  r = save("# Mine\n");
  EXPECT_EQ(r.value, path) << "a removed file is written again";
  EXPECT_EQ(get(path), "# Mine\n");
}
