// The user's settings that outlive a restart of the window (the look the
// user chose): `settings.json` in the desktop's configuration folder
// ($XDG_CONFIG_HOME/tarvio, else ~/.config/tarvio), and the page's commands
// for them.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace tarvio {

class CommandRegistry;

/// The folder the settings live in; empty when neither XDG_CONFIG_HOME (an
/// absolute path) nor HOME is set.
std::string settings_folder();

/// The settings kept in `folder`: an object holding only known keys with
/// allowed values; an empty object when there is no file or it does not read.
nlohmann::json load_settings(const std::string& folder);

/// Keeps `key` = `value` in `folder` (made when missing), the file replaced
/// in one step. The empty string, or the error text: an unknown key or a
/// value the key does not take is refused.
std::string save_setting(const std::string& folder, const std::string& key, const std::string& value);

/// `load_settings` {} -> {key: value, ...} and `save_setting` {key, value};
/// both on a background worker.
void add_settings_commands(CommandRegistry& registry);

}  // namespace tarvio
