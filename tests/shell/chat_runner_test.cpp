// One assistant turn against the fake assistant (tests/support/fake-claude):
// events in order, the argument list and prompt, attachments, change
// detection and every error text.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/chat_commands.h"
#include "core/chat_protocol.h"
#include "core/chat_runner.h"

namespace fs = std::filesystem;
using nlohmann::json;
using tarvio::ChatRequest;

namespace {

// Opens in binary mode, so the tests compare and count bytes exactly; a two-byte "é" counts as 2.
std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Binary mode writes the text byte for byte, with no newline translation.
void write_all(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// The shell's default background runner: a thread of the task's own.
void detached(std::function<void()> task) { std::thread(std::move(task)).detach(); }

// Each test gets a fresh folder under the system temp directory and points TMPDIR, CLAUDE_BIN and
// the fake's record file into it. Every environment variable the fixture changes is saved first,
// so TearDown can put it back.
class RunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps concurrent runs of this binary apart, and remove_all clears
    // anything left under the same name.
    root_ = fs::temp_directory_path() / ("tarvio-runner-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "tmp");
    set("TMPDIR", (root_ / "tmp").string());
    set("CLAUDE_BIN", FAKE_CLAUDE);
    set("FAKE_CLAUDE_RECORD", (root_ / "record.json").string());
    // With XDG_RUNTIME_DIR unset, the runner is expected to use TMPDIR/tarvio-<euid> as its work
    // folder, which is the path work_ holds.
    unset("XDG_RUNTIME_DIR");
    work_ = root_ / "tmp" / ("tarvio-" + std::to_string(::geteuid()));
  }
  void TearDown() override {
    // PATH and HOME are listed although only some tests set them; restore returns early for any
    // name that set never saved.
    for (const auto& name : {"TMPDIR", "CLAUDE_BIN", "FAKE_CLAUDE_RECORD", "PATH", "HOME", "XDG_RUNTIME_DIR"}) restore(name);
    fs::remove_all(root_);
  }

  // Only the first change to a name records its earlier value, so several set calls in one test
  // still restore the value from before the test.
  void set(const char* name, const std::string& value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    ::setenv(name, value.c_str(), 1);
  }
  // Goes through set first, so the prior value is saved before the variable is removed.
  void unset(const char* name) {
    set(name, "");
    ::unsetenv(name);
  }
  // A value saved as nullopt means the variable was absent before the test, so it is unset again
  // rather than set to an empty string.
  void restore(const char* name) {
    const auto it = saved_.find(name);
    if (it == saved_.end()) return;
    if (it->second) ::setenv(name, it->second->c_str(), 1);
    else ::unsetenv(name);
  }

  // Every turn defaults to a one-bucket document with model opus and effort low; tests change
  // single fields on the copy.
  static ChatRequest request(const std::string& message, const std::string& doc = "## Bucket: Zero\n") {
    ChatRequest req;
    req.message = message;
    req.doc = doc;
    req.model = "opus";
    req.effort = "low";
    return req;
  }

  // run_chat returns only after the turn ends, so the vector holds every event of the turn, in the
  // order the callback received them.
  std::vector<json> run(const ChatRequest& req) {
    std::vector<json> events;
    tarvio::run_chat(req, [&](const json& e) { events.push_back(e); });
    return events;
  }

  // The fake assistant writes its argv, working directory and stdin as JSON to FAKE_CLAUDE_RECORD;
  // tests read it right after a turn as that turn's record.
  json record() const { return json::parse(read_all(root_ / "record.json")); }

  // Keeps only the message field of error events, so expected errors can be written as plain
  // strings.
  static std::vector<json> errors_of(const std::vector<json>& events) {
    std::vector<json> out;
    for (const auto& e : events)
      if (e["type"] == "error") out.push_back(e["message"]);
    return out;
  }

  fs::path root_;
  fs::path work_;
  std::map<std::string, std::optional<std::string>> saved_;
};

// The fixed end of every prompt, followed by the user's message verbatim; the attachments test
// expects its line to sit between "Do not touch the file." and the language line.
const char* kTail =
    "Do not touch the file.\n- Reply in the user's language. Be concise: the reply is shown in a small chat "
    "panel.\n\nUser message:\n";

}  // namespace

// The fake's default answer has two text blocks, "Hello", ", world." and then "Bye."; the runner
// sends "\n" before the second block. The done event carries the joined reply, the fake's new
// session id and the unchanged doc with changed false.
TEST_F(RunnerTest, ReplyTurnStreamsTextThenOneDone) {
  auto req = request("hello");
  req.session_id = "old-session";
  const auto events = run(req);
  const std::vector<json> expected = {
      {{"type", "text"}, {"text", "Hello"}},
      {{"type", "text"}, {"text", ", world."}},
      // A second text block in the same answer starts on a new line.
      {{"type", "text"}, {"text", "\n"}},
      {{"type", "text"}, {"text", "Bye."}},
      tarvio::chat_done_event("fake-session-2", "Hello, world.\nBye.", req.doc, false),
  };
  EXPECT_EQ(events, expected);
}

// "#lines" makes the first block end in "\n" already, so no separator event is sent and the reply
// is "Line.\nNext.".
TEST_F(RunnerTest, NoExtraLineBreakWhenTheTextAlreadyEndedOne) {
  const auto events = run(request("#lines"));
  const std::vector<json> expected = {
      {{"type", "text"}, {"text", "Line.\n"}},
      {{"type", "text"}, {"text", "Next."}},
      tarvio::chat_done_event("fake-session-2", "Line.\nNext.", "## Bucket: Zero\n", false),
  };
  EXPECT_EQ(events, expected);
}

// "gpt" and "max" are not exact allowed values, so the argv carries sonnet and high. The valid id
// s-42 follows --resume. The prompt travels as argv[1] with empty stdin. With no path set, the doc
// is written to current.md in the work folder, which is also the working directory.
TEST_F(RunnerTest, ArgumentsPromptAndWorkingDirectoryWithoutCurrentFile) {
  auto req = request("What is Zero?\nTell me.");
  req.model = "gpt";
  req.effort = "max";
  req.session_id = "s-42";
  run(req);
  const json rec = record();
  const std::string doc_path = (work_ / "current.md").string();
  const std::string prompt = rec["argv"][1];
  const std::vector<std::string> expected = {
      "-p", prompt, "--output-format", "stream-json", "--verbose", "--include-partial-messages", "--model",
      "sonnet", "--effort", "high", "--allowedTools", "Read,Write,Edit,Grep,Glob", "--permission-mode",
      "acceptEdits", "--resume", "s-42"};
  EXPECT_EQ(rec["argv"].get<std::vector<std::string>>(), expected);
  // Both sides go through canonical, so a link anywhere along the temp path does not make equal
  // folders compare unequal.
  EXPECT_EQ(fs::canonical(rec["cwd"].get<std::string>()), fs::canonical(work_));
  EXPECT_EQ(rec["stdin"], "");
  EXPECT_EQ(read_all(doc_path), req.doc);

  const std::string head = "The user is working on a Tarvio diagram. The current document is at " + doc_path +
                           " , in the Tarvio markdown format (full spec: the tarvio-md skill, if available).\n\n"
                           "Format cheat-sheet (syntax is exact;";
  EXPECT_EQ(prompt.substr(0, head.size()), head);
  EXPECT_TRUE(prompt.ends_with(std::string(kTail) + "What is Zero?\nTell me.")) << prompt;
}

TEST_F(RunnerTest, WorkFolderIsPrivateAndFollowsNoLink) {
  // Another user's folder where ours belongs (as root: really another
  // owner; otherwise a link to a folder elsewhere), holding links to the
  // victim's notes and to a folder of the intruder's.
  const fs::path notes = root_ / "notes.md";
  write_all(notes, "my private notes\n");
  fs::permissions(notes, fs::perms::owner_read | fs::perms::owner_write);
  const fs::path trap = root_ / "trap";
  const fs::path drop = root_ / "drop";
  fs::create_directories(trap);
  fs::create_directories(drop);
  fs::create_symlink(notes, trap / "current.md");
  fs::create_symlink(drop, trap / "attachments");
  // As root, the trap itself becomes the work folder, open to all and owned by other ids.
  // Otherwise the work folder's path is a link to the trap. Either way the runner must not use it.
  if (::geteuid() == 0) {
    fs::rename(trap, work_);
    fs::permissions(work_, fs::perms::all);
    ASSERT_EQ(::chown(work_.c_str(), 65534, 65534), 0);
  } else {
    fs::create_symlink(trap, work_);
  }
  // "#edit" makes the fake edit current.md, and the attachment checks that nothing is written
  // through the planted attachments link.
  auto req = request("#edit");
  req.attachments.push_back({"brief.md", "planted?"});
  const auto events = run(req);
  ASSERT_FALSE(events.empty());
  EXPECT_TRUE(errors_of(events).empty()) << events.front().dump();
  EXPECT_EQ(read_all(notes), "my private notes\n");
  // The intruder's folder is the work folder path itself as root, and the link target otherwise.
  const fs::path intruders = ::geteuid() == 0 ? work_ : trap;
  EXPECT_TRUE(fs::is_empty(drop)) << "nothing planted in the intruder's folder";
  EXPECT_TRUE(fs::is_symlink(intruders / "attachments")) << "the intruder's folder is left alone";
  const std::string cwd = record()["cwd"];
  // The turn must have run in another folder, one that lstat shows with mode exactly 0700 and
  // owned by our effective user.
  EXPECT_NE(fs::canonical(cwd), fs::canonical(intruders));
  struct stat st{};
  ASSERT_EQ(::lstat(cwd.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(st.st_uid, ::geteuid());
  // The edit still happens, in the fresh folder, so the turn reports a change.
  EXPECT_TRUE(events.back()["changed"].get<bool>());

  // Our own folder, open to others and holding a link named current.md: the
  // link is replaced, not written through, and the folder closed to others.
  const fs::path own = root_ / "run" / "tarvio";
  fs::create_directories(own);
  fs::permissions(own, fs::perms::all);
  fs::create_symlink(notes, own / "current.md");
  set("XDG_RUNTIME_DIR", (root_ / "run").string());
  const auto second = run(request("#edit"));
  EXPECT_TRUE(errors_of(second).empty());
  EXPECT_EQ(read_all(notes), "my private notes\n");
  EXPECT_FALSE(fs::is_symlink(own / "current.md"));
  EXPECT_EQ(fs::canonical(record()["cwd"].get<std::string>()), fs::canonical(own));
  ASSERT_EQ(::lstat(own.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  // A link that the assistant leaves in place of current.md is not read back.
  const auto third = run(request("#link " + notes.string()));
  EXPECT_EQ(read_all(notes), "my private notes\n");
  EXPECT_EQ(third.back()["doc"], "");
}

// Only the exact lowercase names opus, haiku and sonnet are kept, and anything else gives sonnet.
// Effort keeps low and medium, and anything else here gives high. For example, "Opus" gives sonnet
// and "" gives sonnet with high.
TEST_F(RunnerTest, ModelAndEffortFallBackUnlessExact) {
  struct Case {
    const char *given, *model, *effort;
  };
  for (const Case& c : {Case{"opus", "opus", "high"}, Case{"haiku", "haiku", "high"}, Case{"sonnet", "sonnet", "high"},
                        Case{"Opus", "sonnet", "high"}, Case{"low", "sonnet", "low"}, Case{"medium", "sonnet", "medium"},
                        Case{"High", "sonnet", "high"}, Case{"", "sonnet", "high"}}) {
    EXPECT_EQ(tarvio::chat_model(c.given), c.model) << c.given;
    EXPECT_EQ(tarvio::chat_effort(c.given), c.effort) << c.given;
  }
}

TEST_F(RunnerTest, AttachmentsAreCleanedLimitedAndNamedInThePrompt) {
  auto req = request("see files");
  // Names like "../in/n3.md" lose their directory part and are written as n3.md.
  for (int i = 1; i <= 9; ++i) req.attachments.push_back({"../in/n" + std::to_string(i) + ".md", "text " + std::to_string(i)});
  // This name collides with the first one's cleaned name, so it is written as n1-2.md instead of
  // overwriting it.
  req.attachments[1].name = "n1.md";  // cleans to the same name as the first: a file of its own
  // ':' and '?' each become '_', giving a_b_.txt. The text is 524290 'z' plus "é"; the cut at
  // 524288 characters falls inside the ASCII run, so the file has 524288 bytes.
  req.attachments[2] = {"a:b?.txt", std::string(524290, 'z') + "é"};
  run(req);
  const fs::path dir = work_ / "attachments";
  // Only eight files are written, so n9.md is dropped. The prompt lists the paths in request
  // order.
  const std::vector<std::string> names = {"n1.md", "n1-2.md", "a_b_.txt", "n4.md", "n5.md", "n6.md", "n7.md", "n8.md"};
  std::string note;
  for (const auto& n : names) note += (note.empty() ? "" : ", ") + (dir / n).string();
  const json rec = record();
  const std::string prompt = rec["argv"][1];
  EXPECT_NE(prompt.find("Do not touch the file.\n- The user attached file(s) for this message: " + note +
                        ". Read them when relevant; they are inputs (e.g. a design doc), not the diagram itself.\n- "
                        "Reply in the user's language."),
            std::string::npos)
      << prompt;
  const auto argv = rec["argv"].get<std::vector<std::string>>();
  // The usual fourteen arguments (no --resume, since there is no session) plus --add-dir and the
  // attachments folder at the end.
  ASSERT_EQ(argv.size(), 16u);
  EXPECT_EQ(argv[14], "--add-dir");
  EXPECT_EQ(argv[15], dir.string());
  EXPECT_EQ(read_all(dir / "n1.md"), "text 1");
  EXPECT_EQ(read_all(dir / "n1-2.md"), "text 2");
  EXPECT_EQ(read_all(dir / "a_b_.txt").size(), 524288u);
  EXPECT_FALSE(fs::exists(dir / "n9.md"));

  // The next turn without attachments removes the folder and names none.
  run(request("again"));
  EXPECT_FALSE(fs::exists(dir));
  const auto argv2 = record()["argv"].get<std::vector<std::string>>();
  EXPECT_EQ(argv2.size(), 14u);
  EXPECT_EQ(argv2[1].find("attached"), std::string::npos);
}

// Names are taken in order against those already used. "a*.txt" also cleans to a_.txt, so it gets
// a_-2.txt. The literal "a_-2.txt" then collides and gets a_-2-2.txt. "x/notes" collides with
// notes and becomes notes-2. ".." and "" have no usable name and become file.txt and then
// file-2.txt. ".rc" keeps its leading dot.
TEST_F(RunnerTest, CollidingAttachmentNamesGetFilesOfTheirOwn) {
  struct Case {
    const char* given;
    const char* written;
  };
  const Case cases[] = {{"a?.txt", "a_.txt"}, {"a*.txt", "a_-2.txt"}, {"a_-2.txt", "a_-2-2.txt"},
                        {"notes", "notes"},   {"x/notes", "notes-2"}, {".rc", ".rc"},
                        {"..", "file.txt"},   {"", "file-2.txt"}};
  auto req = request("see files");
  for (const auto& c : cases) req.attachments.push_back({c.given, std::string("from ") + c.given});
  run(req);
  const fs::path dir = work_ / "attachments";
  const std::string prompt = record()["argv"][1];
  for (const auto& c : cases) {
    EXPECT_EQ(read_all(dir / c.written), std::string("from ") + c.given) << c.given;
    const std::string path = (dir / c.written).string();
    // Each path is followed by a comma, except file-2.txt, which is listed last and so ends the
    // list with a period. The second find checks that no path is listed twice.
    const auto first = prompt.find(path + (std::string(c.written) == "file-2.txt" ? "." : ","));
    EXPECT_NE(first, std::string::npos) << c.written;
    EXPECT_EQ(prompt.find(path + ",", first + 1), std::string::npos) << c.written << " listed once";
  }
  // Eight files for eight attachments: no collision overwrote another file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 8);
}

// The kept cases use letters, digits, '-' and '_' up to 128 characters. A leading dash, an empty
// id, 129 characters, a space, a slash or a non-ASCII byte are all refused.
TEST_F(RunnerTest, ASessionIdOfAnotherShapeStartsANewSession) {
  struct Case {
    std::string id;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"fa1b-22_c", true},          {std::string(128, 'a'), true}, {"--dangerously-skip-permissions", false},
      {"-x", false},                {"", false},                  {std::string(129, 'a'), false},
      {"a b", false},               {"a/b", false},               {"s\xC3\xA9", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tarvio::is_session_id(c.id), c.kept) << c.id;
    auto req = request("hi");
    req.session_id = c.id;
    const auto events = run(req);
    const auto argv = record()["argv"].get<std::vector<std::string>>();
    // A kept id is the last argument, right after --resume, and causes no error.
    if (c.kept) {
      EXPECT_EQ(argv.back(), c.id);
      EXPECT_TRUE(errors_of(events).empty());
    } else {
      EXPECT_EQ(std::find(argv.begin(), argv.end(), "--resume"), argv.end()) << c.id;
      EXPECT_EQ(std::find(argv.begin(), argv.end(), c.id), argv.end()) << c.id;
      EXPECT_EQ(errors_of(events), std::vector<json>{tarvio::kBadSessionText}) << c.id;
    }
    EXPECT_EQ(events.back()["sessionId"], "fake-session-2");
  }
  // Even a caller that builds the arguments itself never passes it on.
  const auto args = tarvio::claude_arguments("p", "sonnet", "high", std::nullopt, std::string("--x"));
  EXPECT_EQ(std::find(args.begin(), args.end(), "--x"), args.end());
}

// 524290 copies of the two-byte "é" are cut by characters, not bytes: 524288 characters, which is
// 1048576 bytes, with no half character.
TEST_F(RunnerTest, CutsAttachmentTextByCharacters) {
  auto req = request("one");
  std::string text;
  for (int i = 0; i < 524290; ++i) text += "é";
  req.attachments.push_back({"big.txt", text});
  run(req);
  EXPECT_EQ(read_all(work_ / "attachments" / "big.txt").size(), 2u * 524288u);
}

// With a path set, the doc is written to that file, its folder becomes the working directory, and
// the prompt names it. "#edit" followed by the "---doc---" marker makes the fake write the text
// after the marker.
TEST_F(RunnerTest, CurrentFileIsWrittenEditedAndReadBack) {
  fs::create_directories(root_ / "docs");
  const fs::path file = root_ / "docs" / "design.md";
  write_all(file, "stale text\n");
  auto req = request("#edit\n---doc---\n## Bucket: New\n");
  req.path = file.string();
  const auto events = run(req);
  const json rec = record();
  EXPECT_EQ(fs::canonical(rec["cwd"].get<std::string>()), fs::canonical(root_ / "docs"));
  EXPECT_NE(rec["argv"][1].get<std::string>().find("document is at " + file.string() + " , in"), std::string::npos);
  EXPECT_EQ(read_all(file), "## Bucket: New\n");
  // The tool events come between the texts, and the reply joins "Editing." and "Done." with no
  // line break.
  const std::vector<json> expected = {
      {{"type", "text"}, {"text", "Editing."}}, {{"type", "tool"}, {"name", "Read"}},
      {{"type", "tool"}, {"name", "Edit"}},     {{"type", "text"}, {"text", "Done."}},
      tarvio::chat_done_event("fake-session-2", "Editing.Done.", "## Bucket: New\n", true)};
  EXPECT_EQ(events, expected);
}

// changed compares the file read back with the request's doc. "#same" keeps identical content and
// so gives false; "#delete" removes the file and gives true.
TEST_F(RunnerTest, ChangeIsJudgedOnTheFileReadBack) {
  struct Case {
    const char* message;
    bool changed;
    bool doc_unchanged;
  };
  for (const Case& c : {Case{"plain question", false, true}, Case{"#same", false, true}, Case{"#edit", true, false},
                        Case{"#delete", true, false}}) {
    const auto req = request(c.message);
    const json done = run(req).back();
    EXPECT_EQ(done["type"], "done");
    EXPECT_EQ(done["changed"], c.changed) << c.message;
    EXPECT_EQ(done["doc"] == req.doc, c.doc_unchanged) << c.message;
  }
  // A deleted file is read back as an empty doc.
  EXPECT_EQ(run(request("#delete")).back()["doc"], "");
}

// Every failed run still ends with a done event. "#blank" gives the generic text, and a partial
// answer after a failure is kept as the reply without an error.
TEST_F(RunnerTest, ErrorTextsOfFailedRuns) {
  struct Case {
    const char* message;
    std::vector<json> errors;
    const char* reply;
  };
  const std::vector<Case> cases = {
      {"#fail", {"Error: model overloaded"}, ""},
      {"#blank", {"claude exited with an error"}, ""},
      {"#longerr", {std::string(500, 'e')}, ""},
      {"#failreply", {}, "Partial answer."},
      // A megabyte of stderr while stdout is open must not stall the turn.
      {"#noisy", {}, "after noise"},
      {"#garbage", {}, "still here"},
  };
  for (const auto& c : cases) {
    const auto events = run(request(c.message));
    EXPECT_EQ(errors_of(events), c.errors) << c.message;
    EXPECT_EQ(events.back()["type"], "done") << c.message;
    EXPECT_EQ(events.back()["reply"], c.reply) << c.message;
  }
}

// Once a byte that is not valid UTF-8 arrives, reading stops. Only "before" is sent as text, the
// session id is the one the fake reported first, and the reply stays empty.
TEST_F(RunnerTest, OutputThatIsNotUtf8StopsTheReading) {
  // The assistant may then fail writing to the closed pipe; that is its error.
  const auto events = run(request("#badbytes"));
  std::vector<json> texts;
  for (const auto& e : events)
    if (e["type"] == "text") texts.push_back(e["text"]);
  EXPECT_EQ(texts, std::vector<json>{"before"});
  EXPECT_EQ(events.back()["type"], "done");
  EXPECT_EQ(events.back()["sessionId"], "fake-session-1");
  EXPECT_EQ(events.back()["reply"], "");
}

// The limit is 256 levels. The doc is not read back after the stop, so done echoes the request's
// doc with changed false.
TEST_F(RunnerTest, AnOutputLineNestedTooDeeplyStopsTheTurnWithAnError) {
  const auto events = run(request("#deep", "## Bucket: Kept\n"));
  std::vector<json> texts;
  for (const auto& e : events)
    if (e["type"] == "text") texts.push_back(e["text"]);
  EXPECT_EQ(texts, std::vector<json>{"before"});
  EXPECT_EQ(errors_of(events),
            std::vector<json>{"claude sent an output line nested deeper than 256 levels; the turn was stopped"});
  EXPECT_EQ(events.back()["type"], "done");
  EXPECT_EQ(events.back()["doc"], "## Bucket: Kept\n");
  EXPECT_EQ(events.back()["changed"], false);
}

// Each early failure gives exactly one error, then a done that echoes the request's session id and
// doc with an empty reply. PATH and HOME point at an empty folder, so a missing CLAUDE_BIN cannot
// be found elsewhere.
TEST_F(RunnerTest, EarlyEndingsReportAndEchoTheRequest) {
  fs::create_directories(root_ / "a-directory");
  struct Case {
    std::string claude_bin, runtime_dir;
    std::optional<std::string> path;
    std::string error;
  };
  const std::string missing = (root_ / "no-such-dir" / "d.md").string();
  const std::string none = (root_ / "none").string();
  const std::string gone = (root_ / "no-such-run").string();
  // Judged by the case order, a path in a missing folder and a missing runtime folder are reported
  // before the missing binary. A directory given as the binary fails at launch with EACCES.
  const std::vector<Case> cases = {
      {none, "", std::nullopt, "claude CLI not found. Install Claude Code or set CLAUDE_BIN."},
      {(root_ / "a-directory").string(), "", std::nullopt, "failed to launch claude: Permission denied"},
      {none, "", missing, "cannot write " + missing + ": No such file or directory"},
      {none, gone, std::nullopt, "cannot use the work folder " + gone + "/tarvio: No such file or directory"},
  };
  set("PATH", (root_ / "empty").string());
  set("HOME", (root_ / "empty").string());
  for (const auto& c : cases) {
    set("CLAUDE_BIN", c.claude_bin);
    if (c.runtime_dir.empty()) unset("XDG_RUNTIME_DIR");
    else set("XDG_RUNTIME_DIR", c.runtime_dir);
    auto req = request("hi", "doc text");
    req.session_id = "keep-me";
    req.path = c.path;
    const auto events = run(req);
    const std::vector<json> expected = {tarvio::chat_error_event(c.error),
                                        tarvio::chat_done_event("keep-me", "", "doc text", false)};
    EXPECT_EQ(events, expected) << c.error;
  }
}

// The five keys with the right types are required. sessionId and path are optional, and null
// counts as absent. A non-object request or any wrong type throws ChatArgumentError.
TEST_F(RunnerTest, RequestsAreCheckedKeyByKey) {
  const json good = {{"message", "m"}, {"doc", "d"}, {"attachments", json::array({{{"name", "a"}, {"text", "t"}}})},
                     {"model", "opus"}, {"effort", "low"}};
  const auto parsed = tarvio::parse_chat_request(good);
  EXPECT_EQ(parsed.attachments.size(), 1u);
  EXPECT_EQ(parsed.session_id, std::nullopt);
  EXPECT_EQ(parsed.path, std::nullopt);

  // with() returns a copy of good with one key replaced, or removed when the value is discarded.
  auto with = [&](const char* key, json value) {
    json r = good;
    if (value.is_discarded()) r.erase(key);
    else r[key] = value;
    return r;
  };
  // A discarded json serves only as the "remove this key" marker for with().
  const json drop = json(json::value_t::discarded);
  const std::vector<json> bad = {
      with("message", drop),         with("doc", 3),
      with("attachments", drop),     with("attachments", json::array({{{"name", "a"}}})),
      with("model", nullptr),        with("effort", drop),
      with("sessionId", 7),          with("path", json::array()),
      json::array(),
  };
  for (const auto& r : bad) EXPECT_THROW(tarvio::parse_chat_request(r), tarvio::ChatArgumentError) << r.dump();
  EXPECT_EQ(tarvio::parse_chat_request(with("sessionId", nullptr)).session_id, std::nullopt);
}

// start_chat reads args["req"] and hands the turn to the given runner once, so events arrive on
// another thread. A bad request throws before the runner is called, leaving the count at 1.
TEST_F(RunnerTest, ChatCommandRunsTheTurnOnTheRunnerItIsGiven) {
  std::mutex m;
  std::condition_variable cv;
  std::vector<json> events;
  bool other_thread = true;
  int tasks = 0;
  const auto caller = std::this_thread::get_id();
  const json args = {{"req", {{"message", "hi"}, {"doc", "d"}, {"attachments", json::array()}, {"model", "opus"},
                              {"effort", "high"}, {"sessionId", nullptr}}}};
  // Counts each handed-over turn, then runs it on a detached thread as the shell does.
  const tarvio::BackgroundRunner counted = [&](std::function<void()> task) {
    ++tasks;
    detached(std::move(task));
  };
  tarvio::start_chat(
      args,
      [&](const json& e) {
        std::lock_guard lock(m);
        // Stays true only if every event arrived off the caller's thread.
        other_thread = other_thread && std::this_thread::get_id() != caller;
        events.push_back(e);
        cv.notify_all();
      },
      counted);
  std::unique_lock lock(m);
  // The 20-second bound makes a hung turn fail the test instead of blocking it.
  ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return !events.empty() && events.back()["type"] == "done"; }));
  EXPECT_TRUE(other_thread);
  EXPECT_EQ(tasks, 1);
  EXPECT_THROW(tarvio::start_chat(json::object(), [](const json&) {}, counted), tarvio::ChatArgumentError);
  EXPECT_EQ(tasks, 1);
}

// The slow scenario in 10 pieces keeps the first turn running while the second start_chat is
// tried. The refusal is thrown at once, before any runner is called.
TEST_F(RunnerTest, ChatCommandRefusesASecondTurnWhileOneRuns) {
  set("FAKE_CLAUDE_SCENARIO", "slow");
  set("FAKE_CLAUDE_PIECES", "10");
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  const json args = {{"req", {{"message", "hi"}, {"doc", "d"}, {"attachments", json::array()}, {"model", "opus"},
                              {"effort", "high"}, {"sessionId", nullptr}}}};
  const auto on_event = [&](const json& e) {
    std::lock_guard lock(m);
    if (e["type"] == "done") done = true;
    cv.notify_all();
  };
  tarvio::start_chat(args, on_event, detached);
  try {
    tarvio::start_chat(args, [](const json&) {}, detached);
    ADD_FAILURE() << "a second turn started";
  } catch (const tarvio::ChatBusyError& e) {
    EXPECT_STREQ(e.what(), "Conflict: a chat turn is already running");
  }
  {
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return done; }));
    done = false;
  }
  // Once the first is over, the next one runs.
  tarvio::start_chat(args, on_event, detached);
  std::unique_lock lock(m);
  ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return done; }));
  // TearDown's fixed list does not include these two names, so they are restored here.
  restore("FAKE_CLAUDE_SCENARIO");
  restore("FAKE_CLAUDE_PIECES");
}

// A doc of 64 KiB against a 4096-byte file size limit makes the write fail with "File too large".
// The file must keep its old text and permissions, and no temporary file may remain in its folder.
TEST_F(RunnerTest, AFullDiskLeavesTheCurrentFileAsItWas) {
  fs::create_directories(root_ / "docs");
  const fs::path file = root_ / "docs" / "design.md";
  write_all(file, "## Bucket: Kept\n");
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  auto req = request("#edit", std::string(64 * 1024, 'x'));
  req.path = file.string();
  // WHY: a file size limit makes every write past it fail with EFBIG, as a
  // full disk fails with ENOSPC, without needing a small file system.
  struct rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // SIGXFSZ is ignored so an oversized write returns EFBIG instead of the signal ending the test
  // process.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto events = run(req);
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(read_all(file), "## Bucket: Kept\n");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["type"], "error");
  EXPECT_EQ(events[0]["message"].get<std::string>().rfind("cannot write " + file.string() + ": File too large", 0), 0u)
      << events[0].dump();
  // No session id: the request had none, and the turn ended before the assistant ran.
  EXPECT_EQ(events[1], tarvio::chat_done_event(std::nullopt, "", req.doc, false));
  std::vector<std::string> left;
  // Lists every entry left in the folder. Anything besides design.md would be a leftover from the
  // failed write.
  for (const auto& entry : fs::directory_iterator(root_ / "docs")) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"design.md"}) << "no half-written file stays behind";
}
