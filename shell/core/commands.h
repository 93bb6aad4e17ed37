// The commands the page may call: each with its declared arguments, where it
// runs (at once on the UI thread, or as a background task) and its handler.
//
// To add a command, give a `Command` to `CommandRegistry::add`, e.g.
//   registry.add({"claude_available", {}, Runs::at_once,
//                 [](const nlohmann::json&, Shell&) { return CommandResult::success(true); }});
// Arguments are checked against `args` before the handler runs.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tarvio {

class Shell;

// A command's answer: a JSON value, or an error text for the page.
struct CommandResult {
  bool ok = true;
  nlohmann::json value;  // when ok
  std::string error;     // when not ok

  static CommandResult success(nlohmann::json v) { return {true, std::move(v), {}}; }
  static CommandResult failure(std::string e) { return {false, nullptr, std::move(e)}; }
};

// JSON types an argument may take; combine with |.
enum ArgType : unsigned {
  kString = 1u << 0,
  kNull = 1u << 1,
  kBoolean = 1u << 2,
  kNumber = 1u << 3,
  kObject = 1u << 4,
  kArray = 1u << 5,
};

struct ArgSpec {
  std::string key;
  unsigned types = kString;  // ArgType bits
  // A required key must be present; an optional one may be absent and then
  // reads as null (so its types should include kNull).
  bool required = true;
};

enum class Runs { at_once, in_background };

using CommandHandler = std::function<CommandResult(const nlohmann::json& args, Shell& shell)>;

struct Command {
  std::string name;
  std::vector<ArgSpec> args;
  Runs runs = Runs::at_once;
  CommandHandler handler;
};

// Returns the empty string when `args` fits the command's declared arguments,
// else the argument error text the page receives.
std::string check_args(const Command& command, const nlohmann::json& args);

// `args` with every declared optional key that is absent set to null.
nlohmann::json with_defaults(const Command& command, nlohmann::json args);

class CommandRegistry {
 public:
  // A later command of the same name replaces the earlier one.
  void add(Command command);
  const Command* find(std::string_view name) const;

 private:
  std::map<std::string, Command, std::less<>> commands_;
};

// The program's commands: open_doc, read_doc, start_doc, save_doc, start_drag,
// claude_available, chat, save_picture, the recovery store's save_recovery,
// load_recovery, clear_recovery, keep_recovery, list_recovered,
// read_recovered and drop_recovered, and load_settings and save_setting.
CommandRegistry builtin_commands();

}  // namespace tarvio
