// The settings file: its folder, reading it (keeping only what is known) and
// writing one key, and the page's two commands.
#include "core/settings.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "core/commands.h"
#include "core/doc_files.h"

namespace tarvio {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSettingsFile = "settings.json";

struct KnownSetting {
  std::string_view key;
  std::array<std::string_view, 3> values;
};

// WHY: the page may keep only these, so a page cannot fill the file with
// whatever it likes, and a hand-edited file cannot hand the page a surprise.
constexpr KnownSetting kKnown[] = {
    {"theme", {"system", "light", "dark"}},
};

// A linear scan of kKnown by exact key; nullptr, for an unknown key, is what both the reader and
// the writer take as a refusal.
const KnownSetting* known(std::string_view key) {
  for (const auto& k : kKnown) {
    if (k.key == key) return &k;
  }
  return nullptr;
}

// An exact, case-sensitive match, so "Dark" is refused for theme.
bool allowed(const KnownSetting& setting, std::string_view value) {
  return std::find(setting.values.begin(), setting.values.end(), value) != setting.values.end();
}

// An unset variable reads as the empty text, so one set to "" counts as unset.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

}  // namespace

// An XDG_CONFIG_HOME of "/x/cfg" gives "/x/cfg/tarvio"; a relative "cfg" is passed over, so with
// HOME "/home/u" the answer is "/home/u/.config/tarvio".
std::string settings_folder() {
  const std::string config = env("XDG_CONFIG_HOME");
  // WHY: the base directory rules ignore a relative XDG path.
  if (!config.empty() && config.front() == '/') return config + "/tarvio";
  const std::string home = env("HOME");
  if (home.empty()) return {};
  return home + "/.config/tarvio";
}

nlohmann::json load_settings(const std::string& folder) {
  nlohmann::json out = nlohmann::json::object();
  if (folder.empty()) return out;
  const ReadResult read = read_text_file(folder + "/" + kSettingsFile);
  if (!read.ok) return out;
  // Parsed without exceptions: malformed text gives a discarded value, which is not an object, so
  // the answer stays the empty object.
  const nlohmann::json file = nlohmann::json::parse(read.text, nullptr, false);
  if (!file.is_object()) return out;
  // Each entry is checked on its own: {"theme":"dark","font":"x"} keeps only theme, and
  // {"theme":"blue"} keeps nothing.
  for (const auto& [key, value] : file.items()) {
    const KnownSetting* setting = known(key);
    if (setting != nullptr && value.is_string() && allowed(*setting, value.get_ref<const std::string&>())) {
      out[key] = value;
    }
  }
  return out;
}

std::string save_setting(const std::string& folder, const std::string& key, const std::string& value) {
  // The key and value are checked before the folder is made, so a refused setting leaves the disk
  // untouched.
  const KnownSetting* setting = known(key);
  if (setting == nullptr) return "unknown setting " + key;
  if (!allowed(*setting, value)) return "the setting " + key + " does not take " + value;
  if (folder.empty()) return "no folder for the settings (HOME is not set)";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return "cannot make " + folder + ": " + ec.message();
  // The file is reread through the same filter, so other known settings survive and anything
  // unknown or invalid in it is dropped on this write.
  nlohmann::json all = load_settings(folder);
  all[key] = value;
  const std::string error = write_text_file_atomic(folder + "/" + kSettingsFile, all.dump(2) + "\n");
  return error.empty() ? std::string() : "cannot write the settings: " + error;
}

void add_settings_commands(CommandRegistry& registry) {
  registry.add({"load_settings", {}, Runs::in_background, [](const nlohmann::json&, Shell&) {
                  return CommandResult::success(load_settings(settings_folder()));
                }});
  registry.add({"save_setting",
                {{"key", kString, true}, {"value", kString, true}},
                Runs::in_background,
                [](const nlohmann::json& args, Shell&) {
                  // A refusal or write error text comes back to the page as a failure; the empty
                  // text means success with null.
                  const std::string error = save_setting(settings_folder(), args["key"].get<std::string>(),
                                                         args["value"].get<std::string>());
                  return error.empty() ? CommandResult::success(nullptr) : CommandResult::failure(error);
                }});
}

}  // namespace tarvio
