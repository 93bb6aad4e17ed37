// One assistant turn: document file, attachments, launching `claude`,
// reading its streamed output and the final report.
#include "core/chat_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>
#include <variant>

#include "core/chat_prompt.h"
#include "core/chat_text.h"
#include "core/claude_locator.h"
#include "core/doc_files.h"
#include "core/json_input.h"
#include "core/work_folder.h"

extern char** environ;

namespace tarvio {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr std::size_t kMaxAttachments = 8;
constexpr std::size_t kMaxAttachmentChars = 524288;
constexpr std::size_t kMaxErrorChars = 500;
constexpr const char* kAttachmentsFolder = "attachments";
constexpr const char* kCurrentFile = "current.md";
// WHY: a line of the assistant's stream carries at most a few copies of the
// document (32 MiB) in JSON's escapes; a longer one is not the assistant's.
constexpr std::size_t kMaxStreamLineBytes = std::size_t{128} << 20;

std::string os_error(int err) { return std::strerror(err); }

// Emits one event, ignoring a failing receiver.
void send(const ChatEmit& emit, const json& event) {
  try {
    emit(event);
  } catch (...) {
  }
}

// The n-th name for a cleaned attachment name: the name itself, then "-n"
// before its extension ("a_.txt", "a_-2.txt", "a_-3.txt").
std::string numbered_name(const std::string& name, int n) {
  if (n == 1) return name;
  const auto dot = name.find_last_of('.');
  const auto cut = dot == std::string::npos || dot == 0 ? name.size() : dot;
  return name.substr(0, cut) + "-" + std::to_string(n) + name.substr(cut);
}

// Writes the attachments (at most 8) into the fresh subfolder `attachments`
// of the work folder; the paths written, each once.
// WHY: names that clean to the same file name get distinct files, so no
// attachment silently replaces another; a name taken in the folder (also
// by a case-insensitive file system) moves on to the next number.
std::vector<std::string> write_attachments(const WorkFolder& work, const std::vector<ChatAttachment>& list) {
  std::vector<std::string> written;
  if (list.empty()) {
    remove_entry_at(work.fd(), kAttachmentsFolder);
    return written;
  }
  const int dir = fresh_subfolder_at(work.fd(), kAttachmentsFolder);
  if (dir < 0) return written;
  std::set<std::string> taken;
  for (std::size_t i = 0; i < list.size() && i < kMaxAttachments; ++i) {
    const std::string clean = clean_attachment_name(list[i].name);
    const std::string text = utf8_prefix(list[i].text, kMaxAttachmentChars);
    for (int n = 1; n <= static_cast<int>(kMaxAttachments) + 1; ++n) {
      const std::string name = numbered_name(clean, n);
      if (!taken.insert(name).second) continue;
      if (create_file_at(dir, name, text)) {
        written.push_back(work.path() + "/" + kAttachmentsFolder + "/" + name);
        break;
      }
      if (errno != EEXIST) break;
    }
  }
  ::close(dir);
  return written;
}

// A pipe whose ends close on exec; 0, or -1 with errno set.
// WHY: close-on-exec so no other child of this process inherits the pipes
// and holds them open past the assistant's end. Set after pipe() rather than
// with Linux's pipe2, to build on every POSIX system. ASSUMES: nothing else
// in this process spawns a child that keeps our descriptors in the moment
// between the two calls (turns run one at a time, and the web view's helpers
// close inherited descriptors).
int cloexec_pipe(int fds[2]) {
  if (::pipe(fds) != 0) return -1;
  for (int i = 0; i < 2; ++i) {
    if (::fcntl(fds[i], F_SETFD, FD_CLOEXEC) != 0) {
      const int err = errno;
      ::close(fds[0]);
      ::close(fds[1]);
      errno = err;
      return -1;
    }
  }
  return 0;
}

// The running assistant: its pid and the read ends of its output pipes.
struct Child {
  pid_t pid = -1;
  int out = -1;
  int err = -1;
};

// Starts the program; the OS error text on failure.
std::variant<Child, std::string> spawn_child(const std::string& program, const std::vector<std::string>& args,
                                             const fs::path& cwd) {
  int out_pipe[2];
  int err_pipe[2];
  if (cloexec_pipe(out_pipe) != 0) return os_error(errno);
  if (cloexec_pipe(err_pipe) != 0) {
    const int err = errno;
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    return os_error(err);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

  // WHY: the child changes directory before it starts the program, so a
  // relative program path (found relative to our own directory) is made
  // absolute first.
  const std::string exe = fs::path(program).is_absolute() ? program : (fs::current_path() / program).string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(exe.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // WHY: the child starts with default signal handling and no blocked
  // signals, whatever this process set up (a web view may ignore SIGPIPE);
  // a child that writes after we stopped reading then ends as usual.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, exe.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (rc != 0) {
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    return os_error(rc);
  }
  return Child{pid, out_pipe[0], err_pipe[0]};
}

// What the turn learns from the assistant's output lines.
struct StreamState {
  std::optional<std::string> session_id;
  std::string reply;
  bool text_since_tool = false;  // text was forwarded since the last tool
  bool at_line_start = true;     // the last text forwarded ended a line
};

// Handles one output line; false (after reporting why) when the line is
// one no assistant sends, and the turn stops reading.
bool handle_line(const std::string& line, StreamState& st, const ChatEmit& emit) {
  const JsonInput read = read_json(line, kMaxStreamLineBytes);
  if (read.fault == JsonInput::Fault::too_deep || read.fault == JsonInput::Fault::too_large) {
    send(emit, chat_error_event("claude sent an output line " + read.error + "; the turn was stopped"));
    return false;
  }
  const json& obj = read.value;
  if (!read.ok() || !obj.is_object()) return true;
  if (const auto sid = obj.find("session_id"); sid != obj.end() && sid->is_string()) st.session_id = sid->get<std::string>();
  const auto type = obj.find("type");
  if (type == obj.end() || !type->is_string()) return true;
  if (*type == "stream_event") {
    const auto ev = obj.find("event");
    if (ev == obj.end() || !ev->is_object()) return true;
    const std::string ev_type = ev->value("type", json()).is_string() ? (*ev)["type"].get<std::string>() : "";
    if (ev_type == "content_block_delta") {
      const json delta = ev->value("delta", json());
      if (delta.is_object() && delta.value("type", json()) == "text_delta" && delta.value("text", json()).is_string()) {
        const std::string text = delta["text"].get<std::string>();
        if (!text.empty()) {
          st.text_since_tool = true;
          st.at_line_start = text.back() == '\n';
        }
        send(emit, chat_text_event(text));
      }
    } else if (ev_type == "content_block_start") {
      const json block = ev->value("content_block", json());
      if (!block.is_object()) return true;
      if (block.value("type", json()) == "tool_use" && block.value("name", json()).is_string()) {
        st.text_since_tool = false;
        send(emit, chat_tool_event(block["name"].get<std::string>()));
      } else if (block.value("type", json()) == "text" && st.text_since_tool && !st.at_line_start) {
        // WHY: the page appends pieces into one bubble; without a break the
        // last sentence of one text block and the first of the next are glued.
        send(emit, chat_text_event("\n"));
        st.at_line_start = true;
      }
    }
  } else if (*type == "result") {
    const auto result = obj.find("result");
    st.reply = (result != obj.end() && result->is_string()) ? result->get<std::string>() : std::string();
  }
  return true;
}

// Reads both pipes until stdout ends (or stops being readable text),
// handling each stdout line as it arrives; then drains stderr to its end.
// WHY: stderr is read all along, so an assistant that writes much to it
// while its stdout is still open never blocks on a full pipe.
std::string pump_output(Child& child, StreamState& st, const ChatEmit& emit) {
  std::string line_buf;
  std::string err_text;
  char buf[8192];
  bool out_open = true;
  bool err_open = true;

  const auto close_out = [&] {
    ::close(child.out);
    out_open = false;
  };
  // Handles every complete line in the buffer; false when a line is not
  // UTF-8, or one that stops the turn.
  // WHY: the bytes already searched for a line break are not searched again
  // as a long line arrives piece by piece.
  std::size_t searched = 0;
  const auto take_lines = [&](bool at_end) {
    std::size_t start = 0;
    while (true) {
      const auto nl = line_buf.find('\n', std::max(start, searched));
      if (nl == std::string::npos) break;
      std::string line = line_buf.substr(start, nl - start);
      start = nl + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!is_valid_utf8(line) || !handle_line(line, st, emit)) return false;
    }
    line_buf.erase(0, start);
    searched = line_buf.size();
    if (line_buf.size() > kMaxStreamLineBytes) {
      send(emit, chat_error_event("claude sent an output line larger than " + size_text(kMaxStreamLineBytes) +
                                  "; the turn was stopped"));
      return false;
    }
    if (at_end && !line_buf.empty()) {
      if (!is_valid_utf8(line_buf) || !handle_line(line_buf, st, emit)) return false;
      line_buf.clear();
    }
    return true;
  };

  while (out_open || err_open) {
    pollfd fds[2];
    nfds_t n = 0;
    if (out_open) fds[n++] = {child.out, POLLIN, 0};
    if (err_open) fds[n++] = {child.err, POLLIN, 0};
    if (::poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (nfds_t i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      const bool is_out = out_open && fds[i].fd == child.out;
      const ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (is_out) {
        if (got <= 0) {
          take_lines(true);
          close_out();
        } else {
          line_buf.append(buf, static_cast<std::size_t>(got));
          if (!take_lines(false)) close_out();
        }
      } else if (got <= 0) {
        ::close(child.err);
        err_open = false;
      } else {
        err_text.append(buf, static_cast<std::size_t>(got));
      }
    }
  }
  if (out_open) close_out();
  if (err_open) ::close(child.err);
  return err_text;
}

// Waits for the child; true when it exited with status 0.
bool wait_success(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::string chat_model(const std::string& requested) {
  return requested == "opus" || requested == "haiku" || requested == "sonnet" ? requested : "sonnet";
}

std::string chat_effort(const std::string& requested) {
  return requested == "medium" || requested == "high" || requested == "low" ? requested : "high";
}

bool is_session_id(const std::string& id) {
  if (id.empty() || id.size() > 128 || id.front() == '-') return false;
  for (const char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::vector<std::string> claude_arguments(const std::string& prompt, const std::string& model,
                                          const std::string& effort,
                                          const std::optional<std::string>& attachments_dir,
                                          const std::optional<std::string>& session_id) {
  std::vector<std::string> args = {"-p",        prompt, "--output-format",  "stream-json",
                                   "--verbose", "--include-partial-messages", "--model", model,
                                   "--effort",  effort, "--allowedTools",   "Read,Write,Edit,Grep,Glob",
                                   "--permission-mode", "acceptEdits"};
  if (attachments_dir) {
    args.push_back("--add-dir");
    args.push_back(*attachments_dir);
  }
  // WHY: the id follows "--resume" as an argument of its own; one that the
  // assistant could read as a flag must never get there.
  if (session_id && is_session_id(*session_id)) {
    args.push_back("--resume");
    args.push_back(*session_id);
  }
  return args;
}

void run_chat(const ChatRequest& req, const ChatEmit& emit) {
  std::optional<std::string> session = req.session_id;
  if (session && !is_session_id(*session)) {
    send(emit, chat_error_event(kBadSessionText));
    session.reset();
  }
  const auto end_early = [&] { send(emit, chat_done_event(session, "", req.doc, false)); };

  // 1. Work folder, private to the user and checked on every turn.
  auto opened = open_work_folder();
  if (auto* err = std::get_if<std::string>(&opened)) {
    send(emit, chat_error_event(*err));
    return end_early();
  }
  const WorkFolder& work = std::get<WorkFolder>(opened);

  // 2. Document file; 3. the assistant works in its folder.
  const bool own_file = !req.path.has_value();
  const fs::path doc_path = own_file ? fs::path(work.path()) / kCurrentFile : fs::path(*req.path);
  // WHY: the same atomic write as Save: a full disk or a crash never leaves
  // the user's file half written, and its permissions stay. In the work
  // folder the file is reached through the folder itself, never a link.
  const std::string write_error = own_file ? replace_file_at(work.fd(), kCurrentFile, req.doc)
                                           : write_text_file_atomic(doc_path.string(), req.doc);
  if (!write_error.empty()) {
    send(emit, chat_error_event("cannot write " + doc_path.string() + ": " + write_error));
    return end_early();
  }
  const fs::path cwd = doc_path.has_parent_path() ? doc_path.parent_path() : fs::path(work.path());

  // 4. Attachments; 5. model and effort.
  const std::vector<std::string> attached = write_attachments(work, req.attachments);
  const std::string attach_dir = work.path() + "/" + kAttachmentsFolder;
  const std::string model = chat_model(req.model);
  const std::string effort = chat_effort(req.effort);

  // 6. Locate the assistant.
  const auto program = find_claude();
  if (!program) {
    send(emit, chat_error_event("claude CLI not found. Install Claude Code or set CLAUDE_BIN."));
    return end_early();
  }

  // 7-9. Prompt, arguments, launch.
  const std::string prompt = build_chat_prompt(doc_path.string(), attached, req.message);
  const auto args = claude_arguments(prompt, model, effort,
                                     attached.empty() ? std::nullopt : std::optional<std::string>(attach_dir),
                                     session);
  auto spawned = spawn_child(*program, args, cwd);
  if (auto* err = std::get_if<std::string>(&spawned)) {
    send(emit, chat_error_event("failed to launch claude: " + *err));
    return end_early();
  }
  Child child = std::get<Child>(spawned);

  // 10-11. Stream the output, then wait for the end.
  StreamState st{session, ""};
  std::string err_text = pump_output(child, st, emit);
  const bool ok = wait_success(child.pid);
  if (!is_valid_utf8(err_text)) err_text.clear();

  // 12. Read back.
  // A file that cannot be read back reads as the empty text, which the page never loads.
  ReadResult read_back = own_file ? read_text_file_at(work.fd(), kCurrentFile) : read_text_file(doc_path.string());
  const std::string back = read_back.ok ? std::move(read_back.text) : std::string();
  const bool changed = back != req.doc;

  // 13. Failure report.
  if (!ok && st.reply.empty()) {
    const std::string trimmed = utf8_prefix(trim_space(err_text), kMaxErrorChars);
    send(emit, chat_error_event(trimmed.empty() ? "claude exited with an error" : trimmed));
  }

  // 14. Done.
  send(emit, chat_done_event(st.session_id, st.reply, back, changed));
}

}  // namespace tarvio
