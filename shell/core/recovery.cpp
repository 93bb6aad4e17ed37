// The recovery copy: where it lives, writing, reading and removing it, and
// the page's three commands.
#include "core/recovery.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/commands.h"
#include "core/doc_files.h"
#include "core/platform.h"

namespace tarvio {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTextFile = "recovery.md";
constexpr const char* kPathFile = "recovery.path";

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

}  // namespace

std::string recovery_folder() {
  const std::string state = env("XDG_STATE_HOME");
  // WHY: the base directory rules ignore a relative XDG path.
  if (!state.empty() && state.front() == '/') return state + "/tarvio";
  const std::string home = env("HOME");
  if (home.empty()) return {};
  return home + "/.local/state/tarvio";
}

std::string save_recovery(const std::string& folder, const RecoveryCopy& copy) {
  if (folder.empty()) return "no folder for the recovery copy (HOME is not set)";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return "cannot make " + folder + ": " + ec.message();
  // WHY: the copy may hold a private design; only its owner reads the folder.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
  // The path first: a copy killed half way then names the previous file,
  // never a text without its file.
  std::string error = write_text_file_atomic(folder + "/" + kPathFile, copy.path.value_or(""));
  if (error.empty()) error = write_text_file_atomic(folder + "/" + kTextFile, copy.text);
  return error.empty() ? std::string() : "cannot write the recovery copy: " + error;
}

std::optional<RecoveryCopy> load_recovery(const std::string& folder) {
  if (folder.empty()) return std::nullopt;
  ReadResult text = read_text_file(folder + "/" + kTextFile);
  if (!text.ok) return std::nullopt;
  RecoveryCopy copy{std::move(text.text), std::nullopt};
  ReadResult path = read_text_file(folder + "/" + kPathFile);
  if (path.ok && !path.text.empty()) copy.path = std::move(path.text);
  return copy;
}

std::string clear_recovery(const std::string& folder) {
  if (folder.empty()) return {};
  for (const char* name : {kTextFile, kPathFile}) {
    std::error_code ec;
    fs::remove(folder + "/" + name, ec);
    if (ec) return "cannot remove the recovery copy: " + ec.message();
  }
  return {};
}

void add_recovery_commands(CommandRegistry& registry) {
  registry.add({"save_recovery",
                {{"text", kString, true}, {"path", kString | kNull, false}},
                Runs::in_background,
                [](const nlohmann::json& args, Shell&) {
                  RecoveryCopy copy{args["text"].get<std::string>(), std::nullopt};
                  if (args["path"].is_string()) copy.path = args["path"].get<std::string>();
                  const std::string error = save_recovery(recovery_folder(), copy);
                  return error.empty() ? CommandResult::success(nullptr) : CommandResult::failure(error);
                }});
  registry.add({"load_recovery", {}, Runs::in_background, [](const nlohmann::json&, Shell& shell) {
                  const auto copy = load_recovery(recovery_folder());
                  if (!copy) return CommandResult::success(nullptr);
                  // WHY: the recovered document's file was chosen in the run
                  // that wrote the copy; the page saves to it again.
                  if (copy->path) shell.allow_file(*copy->path);
                  nlohmann::json out = {{"text", copy->text}, {"path", nullptr}};
                  if (copy->path) out["path"] = *copy->path;
                  return CommandResult::success(std::move(out));
                }});
  registry.add({"clear_recovery", {}, Runs::in_background, [](const nlohmann::json&, Shell&) {
                  const std::string error = clear_recovery(recovery_folder());
                  return error.empty() ? CommandResult::success(nullptr) : CommandResult::failure(error);
                }});
}

}  // namespace tarvio
