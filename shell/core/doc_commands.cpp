// open_doc and save_doc: a native dialog, then whole-file reading or writing,
// both on a background worker.
#include "core/doc_commands.h"

#include "core/commands.h"
#include "core/doc_files.h"
#include "core/platform.h"

namespace tarvio {
namespace {

FileFilter markdown_filter() { return {kMarkdownFilterName, {"md", "markdown"}}; }

CommandResult open_doc(const nlohmann::json&, Shell& shell) {
  const PathChoice choice = shell.choose_open_path(markdown_filter());
  if (!choice.error.empty()) return CommandResult::failure(choice.error);
  if (choice.cancelled) return CommandResult::success(nullptr);
  ReadResult read = read_text_file(choice.path);
  if (!read.ok) return CommandResult::failure(read.error);
  nlohmann::json doc = nlohmann::json::object();
  doc["path"] = choice.path;
  doc["text"] = std::move(read.text);
  return CommandResult::success(std::move(doc));
}

CommandResult save_doc(const nlohmann::json& args, Shell& shell) {
  std::string target;
  if (args["path"].is_string()) {
    target = args["path"].get<std::string>();
    // WHY: a second line of defence behind the locked page: a path that did
    // not come from the user (a dialog, an opened or recovered file) is not
    // written, relative paths included.
    if (!shell.file_allowed(target)) return CommandResult::failure(kNotChosenText);
  } else {
    const std::string suggest = args["suggest"].is_string() ? args["suggest"].get<std::string>() : kDefaultSaveName;
    const PathChoice choice = shell.choose_save_path(markdown_filter(), suggest);
    if (!choice.error.empty()) return CommandResult::failure(choice.error);
    if (choice.cancelled) return CommandResult::success(nullptr);
    target = choice.path;
  }
  const std::string error = write_text_file_atomic(target, args["text"].get_ref<const std::string&>());
  if (!error.empty()) return CommandResult::failure(error);
  return CommandResult::success(target);
}

}  // namespace

void add_document_commands(CommandRegistry& registry) {
  registry.add({"open_doc", {}, Runs::in_background, open_doc});
  registry.add({"save_doc",
                {{"path", kString | kNull, false}, {"text", kString, true}, {"suggest", kString | kNull, false}},
                Runs::in_background,
                save_doc});
}

}  // namespace tarvio
