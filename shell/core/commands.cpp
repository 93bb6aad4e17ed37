// Argument checking, the registry, and the table of the program's commands.
#include "core/commands.h"

#include "core/chat_commands.h"
#include "core/doc_commands.h"
#include "core/platform.h"
#include "core/recovery.h"
#include "core/settings.h"

namespace tarvio {
namespace {

unsigned type_bit(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::string: return kString;
    case nlohmann::json::value_t::null: return kNull;
    case nlohmann::json::value_t::boolean: return kBoolean;
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float: return kNumber;
    case nlohmann::json::value_t::object: return kObject;
    case nlohmann::json::value_t::array: return kArray;
    default: return 0;
  }
}

std::string type_words(unsigned types) {
  static const std::pair<unsigned, const char*> names[] = {
      {kString, "a string"}, {kBoolean, "a boolean"}, {kNumber, "a number"},
      {kObject, "an object"}, {kArray, "an array"},   {kNull, "null"},
  };
  std::string out;
  for (const auto& [bit, word] : names) {
    if (!(types & bit)) continue;
    if (!out.empty()) out += " or ";
    out += word;
  }
  return out;
}

}  // namespace

std::string check_args(const Command& command, const nlohmann::json& args) {
  const std::string prefix = "invalid arguments for command " + command.name + ": ";
  if (!args.is_object()) return prefix + "expected an object of arguments, not " + type_words(type_bit(args));
  for (const auto& spec : command.args) {
    const auto it = args.find(spec.key);
    if (it == args.end()) {
      if (spec.required) return prefix + "missing key `" + spec.key + "`";
      continue;
    }
    if (!(type_bit(*it) & spec.types)) {
      return prefix + "`" + spec.key + "` must be " + type_words(spec.types) + ", not " + type_words(type_bit(*it));
    }
  }
  return {};
}

nlohmann::json with_defaults(const Command& command, nlohmann::json args) {
  for (const auto& spec : command.args) {
    if (!args.contains(spec.key)) args[spec.key] = nullptr;
  }
  return args;
}

void CommandRegistry::add(Command command) {
  std::string name = command.name;
  commands_.insert_or_assign(std::move(name), std::move(command));
}

const Command* CommandRegistry::find(std::string_view name) const {
  const auto it = commands_.find(name);
  return it == commands_.end() ? nullptr : &it->second;
}

CommandRegistry builtin_commands() {
  CommandRegistry registry;
  add_document_commands(registry);
  add_recovery_commands(registry);
  add_settings_commands(registry);

  registry.add({"start_drag", {}, Runs::at_once, [](const nlohmann::json&, Shell& shell) {
                  const std::string error = shell.start_drag();
                  return error.empty() ? CommandResult::success(nullptr) : CommandResult::failure(error);
                }});
  // The page's Quit key: the window closes as by its close button.
  registry.add({"close_window", {}, Runs::at_once, [](const nlohmann::json&, Shell& shell) {
                  const std::string error = shell.close_window();
                  return error.empty() ? CommandResult::success(nullptr) : CommandResult::failure(error);
                }});

  // The assistant's commands: its availability, and one turn per call whose
  // progress comes back as `chat-event` events.
  registry.add({"claude_available", {}, Runs::at_once,
                [](const nlohmann::json&, Shell&) { return CommandResult::success(claude_available()); }});
  registry.add({"chat", {{"req", kObject, true}}, Runs::at_once, [](const nlohmann::json& args, Shell& shell) {
                  // A request that does not fit throws ChatArgumentError, whose
                  // text is the argument error the page receives.
                  // WHY: the turn writes the document into its file first; only
                  // a file the user chose in this window may be that file.
                  // WHY: the turn writes the file and the assistant edits it; the
                  // page hears of that with the turn's end, not as a change on disk.
                  const nlohmann::json* req = args.contains("req") && args["req"].is_object() ? &args["req"] : nullptr;
                  const std::string held = req != nullptr && req->contains("path") && (*req)["path"].is_string() &&
                                                   shell.file_allowed((*req)["path"].get<std::string>())
                                               ? (*req)["path"].get<std::string>()
                                               : std::string();
                  if (!held.empty()) shell.follower().hold(held);
                  try {
                    start_chat(
                        args,
                        [&shell, held](const nlohmann::json& event) {
                          if (!held.empty() && event.value("type", "") == "done") {
                            shell.follower().release(held, event.value("doc", std::string()));
                          }
                          shell.emit("chat-event", event);
                        },
                        [&shell](std::function<void()> task) { shell.run_in_background(std::move(task)); },
                        [&shell](const std::string& path) { return shell.file_allowed(path); }, kNotChosenText);
                  } catch (...) {
                    if (!held.empty()) shell.follower().release(held, std::string());
                    throw;
                  }
                  return CommandResult::success(nullptr);
                }});
  // The page's current file, which the shell follows on disk (null: none).
  registry.add({"follow_file", {{"path", kString | kNull, false}}, Runs::at_once,
                [](const nlohmann::json& args, Shell& shell) {
                  const std::string path = args["path"].is_string() ? args["path"].get<std::string>() : std::string();
                  // WHY: the page names only files the user chose; no other is watched.
                  if (!path.empty() && !shell.file_allowed(path)) return CommandResult::failure(kNotChosenText);
                  shell.follow_file(path);
                  return CommandResult::success(nullptr);
                }});
  return registry;
}

}  // namespace tarvio
