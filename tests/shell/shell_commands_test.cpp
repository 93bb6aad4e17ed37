// Command calls from the page: argument checking before a handler runs,
// answers of the file commands through the dialogs, and replies on the UI
// thread for background commands.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <thread>

#include "core/commands.h"
#include "core/doc_commands.h"
#include "core/doc_files.h"
#include "support/fake_shell.h"
#include "support/temp_dir.h"

using namespace tarvio;
using json = nlohmann::json;
using tarvio::testing::FakeShell;
using tarvio::testing::TempDir;

// check_args compares a call's arguments with a command's declared keys and answers an empty
// string or the full message.
TEST(CheckArgs, RefusesWhatDoesNotFitTheDeclaration) {
  // Each declared argument has a key, a mask of accepted JSON kinds and a required flag; no
  // handler is needed, because only the arguments are checked.
  const Command save{"save_doc",
                     {{"path", kString | kNull, false}, {"text", kString, true}, {"suggest", kString | kNull, false}},
                     Runs::at_once,
                     nullptr};
  struct Case {
    const char* args;
    std::string error;  // empty: accepted
  };
  // Every argument error begins with this prefix, which names the command.
  const std::string p = "invalid arguments for command save_doc: ";
  // Optional keys may be missing or null, and undeclared keys such as "extra" are accepted; a type
  // error names the accepted kinds joined by "or" and the kind actually found, and arguments that
  // are not an object are refused as a whole.
  const Case cases[] = {
      {R"({"text": "x"})", ""},
      {R"({"path": null, "text": "", "suggest": "a.md"})", ""},
      {R"({"text": "x", "extra": 1})", ""},
      {R"({})", p + "missing key `text`"},
      {R"({"path": "/a.md"})", p + "missing key `text`"},
      {R"({"text": 5})", p + "`text` must be a string, not a number"},
      {R"({"text": null})", p + "`text` must be a string, not null"},
      {R"({"text": "x", "path": ["a"]})", p + "`path` must be a string or null, not an array"},
      {R"({"text": "x", "suggest": false})", p + "`suggest` must be a string or null, not a boolean"},
      {R"("text")", p + "expected an object of arguments, not a string"},
  };
  for (const auto& c : cases) EXPECT_EQ(check_args(save, json::parse(c.args)), c.error) << c.args;
}

TEST(ShellCalls, BadCallsFailWithoutRunningTheHandler) {
  std::atomic<int> runs{0};
  CommandRegistry registry;
  // The handler only counts its runs, so the test can show that none of the bad calls reached it.
  registry.add({"count", {{"n", kNumber, true}}, Runs::at_once, [&](const json&, Shell&) {
                  ++runs;
                  return CommandResult::success(nullptr);
                }});
  FakeShell shell(std::move(registry));
  // A call with no "args" is checked as if its arguments were empty, and so reports the missing
  // key; text that is not JSON, or a call without "cmd", gives one generic message.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"cmd":"count","args":{"n":"1"}})", "invalid arguments for command count: `n` must be a number, not a string"},
      {R"({"cmd":"count"})", "invalid arguments for command count: missing key `n`"},
      {R"({"cmd":"nope","args":{}})", "unknown command nope"},
      {R"(not json)", "malformed command call"},
      {R"({"args":{}})", "malformed command call"},
  };
  for (const auto& [message, error] : cases) {
    const auto r = shell.call(message);
    EXPECT_FALSE(r.ok) << message;
    EXPECT_EQ(r.error, error) << message;
  }
  // None of the failing calls ran the handler, and a well-formed call runs it exactly once.
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(shell.call(R"({"cmd":"count","args":{"n":1}})").ok);
  EXPECT_EQ(runs, 1);
}

TEST(ShellCalls, BackgroundCommandsRunOffTheUiThreadAndReplyOnIt) {
  // The test thread plays the UI thread, and queued UI work runs on it only while the test pumps.
  const auto ui = std::this_thread::get_id();
  std::thread::id ran_on;
  CommandRegistry registry;
  registry.add({"slow", {}, Runs::in_background, [&](const json&, Shell&) {
                  ran_on = std::this_thread::get_id();
                  return CommandResult::success("done");
                }});
  FakeShell shell(std::move(registry));
  std::thread::id replied_on;
  bool answered = false;
  // handle_call is used directly rather than call, so the reply callback can record the thread it
  // runs on.
  shell.handle_call(R"({"cmd":"slow"})", [&](const CommandResult& r) {
    replied_on = std::this_thread::get_id();
    answered = true;
    EXPECT_EQ(r.value, "done");
  });
  // pump_until runs the dispatched work on this thread until the reply has come, and gives up
  // after five seconds.
  ASSERT_TRUE(shell.pump_until([&] { return answered; }));
  // The handler ran on another thread, but its reply was delivered on the UI thread.
  EXPECT_NE(ran_on, ui);
  EXPECT_EQ(replied_on, ui);
}

TEST(ShellCalls, AHandlerThatThrowsFailsTheCall) {
  CommandRegistry registry;
  // The handler throws instead of returning; the call must still be answered.
  registry.add({"boom", {}, Runs::in_background,
                [](const json&, Shell&) -> CommandResult { throw std::runtime_error("it broke"); }});
  FakeShell shell(std::move(registry));
  const auto r = shell.call(R"({"cmd":"boom"})");
  EXPECT_FALSE(r.ok);
  // The exception's message becomes the call's error text.
  EXPECT_EQ(r.error, "it broke");
}

TEST(OpenDoc, AnswersThePathAndTextOrNullOrTheError) {
  TempDir dir;
  // TempDir joins names with operator/, giving full paths.
  tarvio::testing::write_bytes(dir / "d.md", "# D\n");
  // A lone 0xFF byte is not valid UTF-8, so opening this file must fail.
  tarvio::testing::write_bytes(dir / "bad.md", "\xFF");
  FakeShell shell;

  // A dialog answer holds a cancelled flag, the chosen path and an error text, and these three
  // cases use each of them in turn.
  shell.next_choice = {false, dir / "d.md", ""};
  auto r = shell.call(R"({"cmd":"open_doc","args":{}})");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value, json({{"path", dir / "d.md"}, {"text", "# D\n"}}));
  // The answer's first key is "path"; with nlohmann::json's key ordering, "path" also comes before
  // "text".
  EXPECT_EQ(r.value.begin().key(), "path");
  EXPECT_EQ(shell.last_filter.name, "Markdown");
  EXPECT_EQ(shell.last_filter.extensions, (std::vector<std::string>{"md", "markdown"}));

  // A cancelled dialog answers success with a null value, not an error.
  shell.next_choice = {true, "", ""};
  r = shell.call(R"({"cmd":"open_doc"})");
  EXPECT_TRUE(r.ok && r.value.is_null());

  shell.next_choice = {false, dir / "bad.md", ""};
  r = shell.call(R"({"cmd":"open_doc"})");
  // Bytes that are not UTF-8 fail the call with the shared kNotUtf8Text message.
  EXPECT_EQ(r.error, kNotUtf8Text);

  shell.next_choice = {false, "", "the chosen location is not a local file"};
  r = shell.call(R"({"cmd":"open_doc"})");
  // An error reported by the dialog itself becomes the call's error unchanged.
  EXPECT_EQ(r.error, "the chosen location is not a local file");
}

TEST(SaveDoc, WritesToTheGivenPathWithoutADialog) {
  TempDir dir;
  FakeShell shell;
  // The path is granted first; save_doc refuses paths that were not granted, as a later test
  // shows.
  shell.allow_file(dir / "a.md");
  const auto r = shell.call(json({{"cmd", "save_doc"}, {"args", {{"path", dir / "a.md"}, {"text", "A"}}}}).dump());
  ASSERT_TRUE(r.ok) << r.error;
  // A successful save answers with the path that was written.
  EXPECT_EQ(r.value, dir / "a.md");
  EXPECT_EQ(tarvio::testing::read_bytes(dir / "a.md"), "A");
  EXPECT_EQ(shell.dialogs_shown, 0);
}

TEST(SaveDoc, AsksForAPlaceProposingTheSuggestedName) {
  TempDir dir;
  FakeShell shell;
  struct Case {
    json suggest;
    std::string proposed;
  };
  // A null suggestion makes the dialog propose kDefaultSaveName.
  const Case cases[] = {{"my-shop.md", "my-shop.md"}, {nullptr, kDefaultSaveName}};
  for (const auto& c : cases) {
    shell.next_choice = {false, dir / "chosen.md", ""};
    const auto r = shell.call(
        json({{"cmd", "save_doc"}, {"args", {{"path", nullptr}, {"text", "T"}, {"suggest", c.suggest}}}}).dump());
    EXPECT_EQ(shell.last_suggested_name, c.proposed);
    EXPECT_EQ(r.value, dir / "chosen.md");
  }
  shell.next_choice = {true, "", ""};
  // Arguments with no path key behave like a null path: the dialog is shown, and its cancellation
  // answers null.
  const auto cancelled = shell.call(R"({"cmd":"save_doc","args":{"text":"T"}})");
  EXPECT_TRUE(cancelled.ok && cancelled.value.is_null());
}

TEST(SaveDoc, ReportsTheOperatingSystemsText) {
  TempDir dir;
  FakeShell shell;
  // The path is granted but its parent folders do not exist, so only the write itself can fail.
  shell.allow_file(dir / "no/such/folder.md");
  const auto r =
      shell.call(json({{"cmd", "save_doc"}, {"args", {{"path", dir / "no/such/folder.md"}, {"text", "x"}}}}).dump());
  EXPECT_FALSE(r.ok);
  // The failure text is the operating system's own message.
  EXPECT_EQ(r.error, "No such file or directory");
}

TEST(SaveDoc, WritesOnlyFilesChosenInThisWindow) {
  TempDir dir;
  FakeShell shell;
  const auto save = [&](const std::string& path) {
    return shell.call(json({{"cmd", "save_doc"}, {"args", {{"path", path}, {"text", "T"}}}}).dump());
  };
  // Grants are built up in turn: a file opened through open_doc, a file only read through
  // read_doc, a path chosen in the save dialog, and a cancelled save dialog.
  tarvio::testing::write_bytes(dir / "opened.md", "# O\n");
  shell.next_choice = {false, dir / "opened.md", ""};
  ASSERT_TRUE(shell.call(R"({"cmd":"open_doc"})").ok);
  tarvio::testing::write_bytes(dir / "compared.md", "# C\n");
  shell.next_choice = {false, dir / "compared.md", ""};
  const auto compared = shell.call(R"({"cmd":"read_doc"})");  // only read: grants nothing
  ASSERT_TRUE(compared.ok) << compared.error;
  EXPECT_EQ(compared.value, json({{"path", dir / "compared.md"}, {"text", "# C\n"}}));
  shell.next_choice = {false, dir / "saved-as.md", ""};
  ASSERT_TRUE(shell.call(R"({"cmd":"save_doc","args":{"text":"S"}})").ok);
  shell.next_choice = {true, "", ""};
  ASSERT_TRUE(shell.call(R"({"cmd":"save_doc","args":{"text":"S"}})").ok);  // cancelled: grants nothing

  struct Case {
    std::string path;
    bool written;
  };
  // Paths are compared exactly as given: "./opened.md" names the opened file but is refused, and
  // so are relative and empty paths.
  const Case cases[] = {
      {dir / "opened.md", true},         {dir / "saved-as.md", true},   {dir / "never-chosen.md", false},
      {dir / "compared.md", false},
      {"relative.md", false},            {dir / "./opened.md", false},  {"", false},
  };
  for (const auto& c : cases) {
    const auto r = save(c.path);
    EXPECT_EQ(r.ok, c.written) << c.path;
    if (!c.written) {
      // Every refusal uses the same kNotChosenText message.
      EXPECT_EQ(r.error, kNotChosenText) << c.path;
    }
  }
  // The refused save left no file behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "never-chosen.md"));

  // A chat turn about a file never chosen is refused before it starts.
  const auto chat = shell.call(json({{"cmd", "chat"},
                                     {"args",
                                      {{"req",
                                        {{"message", "m"},
                                         {"doc", "d"},
                                         {"attachments", json::array()},
                                         {"model", "sonnet"},
                                         {"effort", "low"},
                                         {"path", dir / "never-chosen.md"}}}}}})
                                   .dump());
  // A chat request whose path was never chosen is refused with the same message used for saves.
  EXPECT_FALSE(chat.ok);
  EXPECT_EQ(chat.error, kNotChosenText);
  // An argument error is reported first, as for any command.
  const auto bad = shell.call(
      json({{"cmd", "chat"}, {"args", {{"req", {{"message", 42}, {"path", dir / "never-chosen.md"}}}}}}).dump());
  // The argument check runs before the path check, and a fault inside `req` names that key in the
  // message.
  EXPECT_EQ(bad.error, "invalid arguments for command chat: in `req`, `message` must be a string");
  EXPECT_FALSE(std::filesystem::exists(dir / "never-chosen.md"));
}

TEST(StartDrag, AnswersNullOrTheBackendsError) {
  FakeShell shell;
  // An empty error from the drag backend answers a null value.
  EXPECT_TRUE(shell.call(R"({"cmd":"start_drag"})").value.is_null());
  shell.drag_error = "the mouse button is no longer held";
  // A non-empty backend error fails the call with that text.
  EXPECT_EQ(shell.call(R"({"cmd":"start_drag"})").error, "the mouse button is no longer held");
}

TEST(SavePicture, WritesTheBytesWhereTheUserChoseUnderTheKindsFilter) {
  TempDir dir;
  FakeShell shell;
  // The length is given explicitly so the embedded zero byte is kept in the string.
  const std::string png("\x89PNG\r\n\x1a\n\x00\xff", 10);
  struct Case {
    std::string kind;
    std::string data;  // as the page sends it
    json suggest;
    std::string bytes;  // as the file must hold them
    std::string filter;
    std::string extension;
    std::string proposed;
  };
  // SVG data is written as it arrives, while PNG data comes as base64 and the file must hold the
  // decoded bytes; a null suggestion proposes "design.png".
  const Case cases[] = {
      {"svg", "<svg/>", "sketch-pad.svg", "<svg/>", kSvgFilterName, "svg", "sketch-pad.svg"},
      {"png", "iVBORw0KGgoA/w==", nullptr, png, kPngFilterName, "png", "design.png"},
  };
  for (const auto& c : cases) {
    // The chosen target carries the kind's extension, which is also the filter's only extension.
    const auto target = dir / ("out." + c.extension);
    shell.next_choice = {false, target, ""};
    const auto r = shell.call(
        json({{"cmd", "save_picture"}, {"args", {{"kind", c.kind}, {"data", c.data}, {"suggest", c.suggest}}}})
            .dump());
    ASSERT_TRUE(r.ok) << c.kind << ": " << r.error;
    EXPECT_EQ(r.value, target);
    EXPECT_EQ(tarvio::testing::read_bytes(target), c.bytes) << c.kind;
    EXPECT_EQ(shell.last_filter.name, c.filter);
    EXPECT_EQ(shell.last_filter.extensions, std::vector<std::string>{c.extension});
    EXPECT_EQ(shell.last_suggested_name, c.proposed);
  }
}

TEST(SavePicture, RefusesBrokenDataAndUnknownKindsBeforeAskingAndAnswersNullOnCancel) {
  TempDir dir;
  FakeShell shell;
  // Data that is not base64 is refused before any dialog is shown.
  const auto bad = shell.call(R"({"cmd":"save_picture","args":{"kind":"png","data":"not base64!"}})");
  EXPECT_EQ(bad.error, "the picture data is not valid base64");
  // An unknown kind is refused even when the data is empty.
  const auto odd = shell.call(R"({"cmd":"save_picture","args":{"kind":"gif","data":""}})");
  EXPECT_EQ(odd.error, "unknown picture kind: gif");
  // Neither refusal showed a dialog.
  EXPECT_EQ(shell.dialogs_shown, 0);

  shell.next_choice = {true, "", ""};
  const auto cancelled = shell.call(R"({"cmd":"save_picture","args":{"kind":"svg","data":"<svg/>"}})");
  EXPECT_TRUE(cancelled.ok && cancelled.value.is_null());
  // The dialog succeeds, but the chosen folder does not exist, so the write fails with the
  // operating system's text.
  shell.next_choice = {false, dir / "no/such/folder.png", ""};
  const auto failed = shell.call(R"({"cmd":"save_picture","args":{"kind":"png","data":"AA=="}})");
  EXPECT_EQ(failed.error, "No such file or directory");
}
