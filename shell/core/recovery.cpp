// The recovery store: where it lives, each window's copy and lock, the kept
// copies of replaced designs, and the page's commands for them.
#include "core/recovery.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <system_error>

#include "core/commands.h"
#include "core/doc_files.h"
#include "core/platform.h"

namespace tarvio {
namespace {

namespace fs = std::filesystem;

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::int64_t mtime_ms(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

bool id_char(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'; }

// WHY: ids come from the page and become file names; only plain names of
// our own making pass, so none can reach outside the store.
bool valid_window_id(const std::string& id) {
  return !id.empty() && id.size() <= 64 && id.front() != '-' && std::all_of(id.begin(), id.end(), id_char);
}

/// A kept copy's name: `<ms>-<seq>-<window>`.
struct KeptName {
  std::int64_t time_ms = 0;
  std::uint64_t seq = 0;
  std::string owner;
};

std::optional<KeptName> parse_kept(const std::string& id) {
  const auto a = id.find('-');
  if (a == std::string::npos || a == 0 || a > 15) return std::nullopt;
  const auto b = id.find('-', a + 1);
  if (b == std::string::npos || b == a + 1 || b - a > 16) return std::nullopt;
  KeptName k;
  for (std::size_t i = 0; i < b; ++i) {
    if (i == a) continue;
    if (id[i] < '0' || id[i] > '9') return std::nullopt;
  }
  k.time_ms = std::stoll(id.substr(0, a));
  k.seq = std::stoull(id.substr(a + 1, b - a - 1));
  k.owner = id.substr(b + 1);
  if (!valid_window_id(k.owner)) return std::nullopt;
  return k;
}

std::string fresh_window_id() {
  std::random_device random;
  char buf[48];
  std::snprintf(buf, sizeof buf, "w%ld-%08x", static_cast<long>(::getpid()), random());
  return buf;
}

/// The names (without `.md`) of the copies in `dir`.
std::vector<std::string> copies_in(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (p.extension() == ".md") out.push_back(p.stem().string());
  }
  return out;
}

std::optional<RecoveryCopy> read_copy(const std::string& stem) {
  ReadResult text = read_text_file(stem + ".md");
  if (!text.ok) return std::nullopt;
  RecoveryCopy copy{std::move(text.text), std::nullopt};
  ReadResult path = read_text_file(stem + ".path");
  if (path.ok && !path.text.empty()) copy.path = std::move(path.text);
  return copy;
}

std::string write_copy(const std::string& stem, const RecoveryCopy& copy) {
  // The path first: a copy killed half way then names the previous file,
  // never a text without its file.
  std::string error = write_text_file_atomic(stem + ".path", copy.path.value_or(""));
  if (error.empty()) error = write_text_file_atomic(stem + ".md", copy.text);
  return error.empty() ? std::string() : "cannot write the recovery copy: " + error;
}

void remove_copy(const std::string& stem) {
  std::error_code ec;
  fs::remove(stem + ".md", ec);
  fs::remove(stem + ".path", ec);
}

/// Moves a copy; false when its text could not be moved.
bool move_copy(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::rename(from + ".path", to + ".path", ec);
  if (ec) fs::remove(to + ".path", ec);
  ec.clear();
  fs::rename(from + ".md", to + ".md", ec);
  return !ec;
}

/// The design's title: its first line when that is `# Title`.
std::string title_of(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() < 3 || line.compare(0, 2, "# ") != 0) return {};
  line = line.substr(2);
  return line.size() > 200 ? line.substr(0, 200) : line;
}

/// A gone window's lock, held while its copies are taken over.
class GoneLock {
 public:
  GoneLock(const std::string& lock_path, bool must_exist) {
    fd_ = ::open(lock_path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) {
      // WHY: no lock file at all: a window that never took one (a copy from an
      // older Tarvio) or whose lock was already cleaned away.
      gone_ = !must_exist && errno == ENOENT;
      return;
    }
    gone_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
  }
  ~GoneLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  GoneLock(const GoneLock&) = delete;
  GoneLock& operator=(const GoneLock&) = delete;
  bool gone() const { return gone_; }

 private:
  int fd_ = -1;
  bool gone_ = false;
};

}  // namespace

std::string recovery_folder() {
  const std::string state = env("XDG_STATE_HOME");
  // WHY: the base directory rules ignore a relative XDG path.
  if (!state.empty() && state.front() == '/') return state + "/tarvio";
  const std::string home = env("HOME");
  if (home.empty()) return {};
  return home + "/.local/state/tarvio";
}

RecoveryStore::RecoveryStore(std::string folder, std::string id)
    : folder_(std::move(folder)), id_(valid_window_id(id) ? std::move(id) : fresh_window_id()) {}

RecoveryStore::~RecoveryStore() {
  if (lock_fd_ < 0) return;
  // WHY: a window that leaves no copy leaves no lock file behind either.
  std::error_code ec;
  if (!fs::exists(windows() + "/" + id_ + ".md", ec)) {
    fs::remove(windows() + "/" + id_ + ".path", ec);
    fs::remove(windows() + "/" + id_ + ".lock", ec);
  }
  ::close(lock_fd_);
}

std::string RecoveryStore::claim() {
  if (lock_fd_ >= 0) return {};
  if (folder_.empty()) return "no folder for the recovery copy (HOME is not set)";
  std::error_code ec;
  for (const std::string& dir : {folder_, windows(), kept()}) {
    fs::create_directories(dir, ec);
    if (ec) return "cannot make " + dir + ": " + ec.message();
    // WHY: the copies may hold private designs; only their owner reads them.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
  }
  const std::string lock = windows() + "/" + id_ + ".lock";
  const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return "cannot lock the recovery copy: " + std::string(std::strerror(errno));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return "the recovery copy " + id_ + " belongs to another window";
  }
  lock_fd_ = fd;
  // A copy from before windows had copies of their own: a gone window's.
  const std::string legacy = folder_ + "/recovery";
  if (fs::exists(legacy + ".md", ec)) {
    move_copy(legacy, windows() + "/legacy-" + std::to_string(mtime_ms(legacy + ".md")));
  }
  return {};
}

std::string RecoveryStore::save(const RecoveryCopy& copy) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (std::string error = claim(); !error.empty()) return error;
  return write_copy(windows() + "/" + id_, copy);
}

std::optional<RecoveryCopy> RecoveryStore::load() {
  std::lock_guard<std::mutex> hold(mutex_);
  if (!claim().empty()) return std::nullopt;
  const std::string own = windows() + "/" + id_;
  if (auto copy = read_copy(own)) return copy;
  // The newest copy of a gone window becomes this window's.
  std::vector<std::pair<std::int64_t, std::string>> orphans;
  for (const std::string& stem : copies_in(windows())) {
    if (stem != id_) orphans.emplace_back(mtime_ms(windows() + "/" + stem + ".md"), stem);
  }
  std::sort(orphans.rbegin(), orphans.rend());
  for (const auto& [time, stem] : orphans) {
    const std::string lock = windows() + "/" + stem + ".lock";
    const GoneLock gone(lock, false);
    if (!gone.gone()) continue;
    if (!move_copy(windows() + "/" + stem, own)) continue;
    std::error_code ec;
    fs::remove(lock, ec);
    if (auto copy = read_copy(own)) return copy;
  }
  return std::nullopt;
}

std::string RecoveryStore::clear() {
  std::lock_guard<std::mutex> hold(mutex_);
  if (lock_fd_ < 0 && folder_.empty()) return {};
  if (std::string error = claim(); !error.empty()) return error;
  const std::string own = windows() + "/" + id_;
  for (const char* ext : {".md", ".path"}) {
    std::error_code ec;
    fs::remove(own + ext, ec);
    if (ec) return "cannot remove the recovery copy: " + ec.message();
  }
  return {};
}

namespace {

struct KeptFile {
  std::string id;
  KeptName name;
};

std::vector<KeptFile> kept_files(const std::string& dir) {
  std::vector<KeptFile> out;
  for (std::string& stem : copies_in(dir)) {
    if (auto name = parse_kept(stem)) out.push_back({std::move(stem), std::move(*name)});
  }
  // Newest first.
  std::sort(out.begin(), out.end(), [](const KeptFile& a, const KeptFile& b) {
    if (a.name.time_ms != b.name.time_ms) return a.name.time_ms > b.name.time_ms;
    if (a.name.seq != b.name.seq) return a.name.seq > b.name.seq;
    return a.id > b.id;
  });
  return out;
}

void prune_kept(const std::string& dir) {
  const auto files = kept_files(dir);
  for (std::size_t i = kRecoveryKept; i < files.size(); ++i) remove_copy(dir + "/" + files[i].id);
}

}  // namespace

std::string RecoveryStore::keep(const RecoveryCopy& copy) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (std::string error = claim(); !error.empty()) return error;
  const std::string stem = kept() + "/" + std::to_string(now_ms()) + "-" + std::to_string(++kept_count_) + "-" + id_;
  if (std::string error = write_copy(stem, copy); !error.empty()) return error;
  prune_kept(kept());
  return {};
}

std::vector<RecoveredEntry> RecoveryStore::list() {
  std::lock_guard<std::mutex> hold(mutex_);
  if (!claim().empty()) return {};
  // The copies of gone windows join the kept ones; their stale locks go.
  std::error_code ec;
  std::vector<std::string> locks;
  for (fs::directory_iterator it(windows(), ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".lock") locks.push_back(it->path().stem().string());
  }
  for (const std::string& stem : copies_in(windows())) {
    if (std::find(locks.begin(), locks.end(), stem) == locks.end()) locks.push_back(stem);
  }
  for (const std::string& stem : locks) {
    if (stem == id_) continue;
    const std::string base = windows() + "/" + stem;
    const GoneLock gone(base + ".lock", false);
    if (!gone.gone()) continue;
    if (fs::exists(base + ".md", ec) && valid_window_id(stem)) {
      move_copy(base, kept() + "/" + std::to_string(mtime_ms(base + ".md")) + "-0-" + stem);
    }
    remove_copy(base);
    fs::remove(base + ".lock", ec);
  }
  prune_kept(kept());
  std::vector<RecoveredEntry> out;
  for (const KeptFile& f : kept_files(kept())) {
    // WHY: this window's own kept copies come from its page's previous life
    // (before a reload); the page lists only when it starts.
    const GoneLock gone(windows() + "/" + f.name.owner + ".lock", false);
    if (f.name.owner != id_ && !gone.gone()) continue;
    const std::string stem = kept() + "/" + f.id;
    RecoveredEntry entry{f.id, std::nullopt, f.name.time_ms, title_of(stem + ".md")};
    ReadResult path = read_text_file(stem + ".path");
    if (path.ok && !path.text.empty()) entry.path = std::move(path.text);
    out.push_back(std::move(entry));
  }
  return out;
}

std::optional<RecoveryCopy> RecoveryStore::read(const std::string& id) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (!parse_kept(id) || folder_.empty()) return std::nullopt;
  return read_copy(kept() + "/" + id);
}

std::string RecoveryStore::drop(const std::string& id) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (!parse_kept(id) || folder_.empty()) return {};
  const std::string stem = kept() + "/" + id;
  for (const char* ext : {".md", ".path"}) {
    std::error_code ec;
    fs::remove(stem + ext, ec);
    if (ec) return "cannot remove the recovered copy: " + ec.message();
  }
  return {};
}

namespace {

/// The store of this process's window, in the folder the environment names now.
std::shared_ptr<RecoveryStore> window_store() {
  static std::mutex mutex;
  static std::shared_ptr<RecoveryStore> store;
  std::lock_guard<std::mutex> hold(mutex);
  const std::string folder = recovery_folder();
  // WHY: the folder follows the environment (tests change it); a window
  // keeps its id and lock while the folder stays.
  if (!store || store->folder() != folder) store = std::make_shared<RecoveryStore>(folder);
  return store;
}

nlohmann::json copy_json(const RecoveryCopy& copy, Shell& shell) {
  // WHY: the recovered document's file was chosen in the run that wrote the
  // copy; the page saves to it again.
  if (copy.path) shell.allow_file(*copy.path);
  nlohmann::json out = {{"text", copy.text}, {"path", nullptr}};
  if (copy.path) out["path"] = *copy.path;
  return out;
}

RecoveryCopy copy_of(const nlohmann::json& args) {
  RecoveryCopy copy{args["text"].get<std::string>(), std::nullopt};
  if (args["path"].is_string()) copy.path = args["path"].get<std::string>();
  return copy;
}

CommandResult done(const std::string& error) {
  return error.empty() ? CommandResult::success(nullptr) : CommandResult::failure(error);
}

}  // namespace

void add_recovery_commands(CommandRegistry& registry) {
  const std::vector<ArgSpec> copy_args = {{"text", kString, true}, {"path", kString | kNull, false}};
  registry.add({"save_recovery", copy_args, Runs::in_background,
                [](const nlohmann::json& args, Shell&) { return done(window_store()->save(copy_of(args))); }});
  registry.add({"load_recovery", {}, Runs::in_background, [](const nlohmann::json&, Shell& shell) {
                  const auto copy = window_store()->load();
                  return CommandResult::success(copy ? copy_json(*copy, shell) : nlohmann::json(nullptr));
                }});
  registry.add({"clear_recovery", {}, Runs::in_background,
                [](const nlohmann::json&, Shell&) { return done(window_store()->clear()); }});
  registry.add({"keep_recovery", copy_args, Runs::in_background,
                [](const nlohmann::json& args, Shell&) { return done(window_store()->keep(copy_of(args))); }});
  registry.add({"list_recovered", {}, Runs::in_background, [](const nlohmann::json&, Shell&) {
                  nlohmann::json out = nlohmann::json::array();
                  for (const RecoveredEntry& e : window_store()->list()) {
                    out.push_back({{"id", e.id},
                                   {"path", e.path ? nlohmann::json(*e.path) : nlohmann::json(nullptr)},
                                   {"time", e.time_ms},
                                   {"title", e.title}});
                  }
                  return CommandResult::success(std::move(out));
                }});
  registry.add({"read_recovered", {{"id", kString, true}}, Runs::in_background,
                [](const nlohmann::json& args, Shell& shell) {
                  const auto copy = window_store()->read(args["id"].get<std::string>());
                  return CommandResult::success(copy ? copy_json(*copy, shell) : nlohmann::json(nullptr));
                }});
  registry.add({"drop_recovered", {{"id", kString, true}}, Runs::in_background,
                [](const nlohmann::json& args, Shell&) { return done(window_store()->drop(args["id"].get<std::string>())); }});
}

}  // namespace tarvio
