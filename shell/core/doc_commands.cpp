// open_doc, save_doc and save_picture: a native dialog, then whole-file
// reading or writing, all on a background worker.
#include "core/doc_commands.h"

#include "core/base64.h"
#include "core/commands.h"
#include "core/doc_files.h"
#include "core/platform.h"

#include <cerrno>
#include <cstring>

namespace tarvio {
namespace {

FileFilter markdown_filter() { return {kMarkdownFilterName, {"md", "markdown"}}; }

CommandResult open_doc(const nlohmann::json&, Shell& shell) {
  const PathChoice choice = shell.choose_open_path(markdown_filter());
  if (!choice.error.empty()) return CommandResult::failure(choice.error);
  if (choice.cancelled) return CommandResult::success(nullptr);
  ReadResult read = read_text_file(choice.path);
  if (!read.ok) return CommandResult::failure(read.error);
  shell.follower().known(choice.path, read.text);
  nlohmann::json doc = nlohmann::json::object();
  doc["path"] = choice.path;
  doc["text"] = std::move(read.text);
  shell.note_recent_file(choice.path);
  return CommandResult::success(std::move(doc));
}

// File → Compare With…: the earlier version of a design, read for the page to
// compare with; {path, text} or null. WHY: the file is only read, so it joins
// neither the recent files nor the files Save may write.
CommandResult read_doc(const nlohmann::json&, Shell& shell) {
  const PathChoice choice = shell.choose_open_path(markdown_filter(), false);
  if (!choice.error.empty()) return CommandResult::failure(choice.error);
  if (choice.cancelled) return CommandResult::success(nullptr);
  ReadResult read = read_text_file(choice.path);
  if (!read.ok) return CommandResult::failure(read.error);
  nlohmann::json doc = nlohmann::json::object();
  doc["path"] = choice.path;
  doc["text"] = std::move(read.text);
  return CommandResult::success(std::move(doc));
}

// The design named on the command line, once: {path, text}, {path, error},
// or null when none was named (or it was already taken).
CommandResult start_doc(const nlohmann::json&, Shell& shell) {
  const std::string path = shell.take_start_file();
  if (path.empty()) return CommandResult::success(nullptr);
  return CommandResult::success(read_for_page(shell, path));
}

CommandResult save_doc(const nlohmann::json& args, Shell& shell) {
  std::string target;
  if (args["path"].is_string()) {
    target = args["path"].get<std::string>();
    // WHY: a second line of defence behind the locked page: a path that did
    // not come from the user (a dialog, an opened or recovered file) is not
    // written, relative paths included.
    if (!shell.file_allowed(target)) return CommandResult::failure(kNotChosenText);
    // WHY: another program may have changed the file since the page last
    // opened or saved it (`expect`); that work is not overwritten: the page
    // gets the file's text, merges and saves again. A missing file is
    // written again.
    if (args["expect"].is_string()) {
      ReadResult disk = read_text_file(target);
      if (disk.ok && disk.text != args["expect"].get_ref<const std::string&>()) {
        shell.follower().known(target, disk.text);
        return CommandResult::success({{"path", target}, {"changed", std::move(disk.text)}});
      }
      if (!disk.ok && disk.error != std::strerror(ENOENT)) {
        return CommandResult::failure("the file changed on disk and cannot be read: " + disk.error);
      }
    }
  } else {
    const std::string suggest = args["suggest"].is_string() ? args["suggest"].get<std::string>() : kDefaultSaveName;
    const PathChoice choice = shell.choose_save_path(markdown_filter(), suggest);
    if (!choice.error.empty()) return CommandResult::failure(choice.error);
    if (choice.cancelled) return CommandResult::success(nullptr);
    target = choice.path;
  }
  const std::string& text = args["text"].get_ref<const std::string&>();
  // WHY: known before the write, so the watch's report of it is no news
  // however long the write takes to settle.
  shell.follower().known(target, text);
  const std::string error = write_text_file_atomic(target, text);
  if (!error.empty()) return CommandResult::failure(error);
  shell.note_recent_file(target);
  return CommandResult::success(target);
}

// The picture kinds the page exports: dialog filter and the name proposed
// when the page proposes none.
struct PictureKind {
  std::string_view kind;
  std::string_view filter_name;
  std::string_view extension;
  std::string_view default_name;
  bool base64;  // the page sends the bytes as base64 text
};

constexpr PictureKind kPictureKinds[] = {
    {"svg", kSvgFilterName, "svg", "design.svg", false},
    {"png", kPngFilterName, "png", "design.png", true},
};

CommandResult save_picture(const nlohmann::json& args, Shell& shell) {
  const std::string& kind = args["kind"].get_ref<const std::string&>();
  const PictureKind* found = nullptr;
  for (const auto& k : kPictureKinds) {
    if (k.kind == kind) found = &k;
  }
  if (found == nullptr) return CommandResult::failure("unknown picture kind: " + kind);
  const std::string& data = args["data"].get_ref<const std::string&>();
  std::string bytes;
  // WHY: checked before the dialog, so a broken picture never asks for a place.
  if (found->base64) {
    auto decoded = decode_base64(data);
    if (!decoded) return CommandResult::failure("the picture data is not valid base64");
    bytes = std::move(*decoded);
  } else {
    bytes = data;
  }
  const std::string suggest =
      args["suggest"].is_string() ? args["suggest"].get<std::string>() : std::string(found->default_name);
  const PathChoice choice =
      shell.choose_save_path({std::string(found->filter_name), {std::string(found->extension)}}, suggest);
  if (!choice.error.empty()) return CommandResult::failure(choice.error);
  if (choice.cancelled) return CommandResult::success(nullptr);
  // The atomic write puts the bytes down as they are.
  const std::string error = write_text_file_atomic(choice.path, bytes);
  if (!error.empty()) return CommandResult::failure(error);
  return CommandResult::success(choice.path);
}

}  // namespace

void add_document_commands(CommandRegistry& registry) {
  registry.add({"open_doc", {}, Runs::in_background, open_doc});
  registry.add({"read_doc", {}, Runs::in_background, read_doc});
  registry.add({"start_doc", {}, Runs::in_background, start_doc});
  registry.add({"save_doc",
                {{"path", kString | kNull, false}, {"text", kString, true}, {"suggest", kString | kNull, false},
                 {"expect", kString | kNull, false}},
                Runs::in_background,
                save_doc});
  registry.add({"save_picture",
                {{"kind", kString, true}, {"data", kString, true}, {"suggest", kString | kNull, false}},
                Runs::in_background,
                save_picture});
}

}  // namespace tarvio
