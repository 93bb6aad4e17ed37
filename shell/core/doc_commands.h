// The document file commands open_doc and save_doc.
#pragma once

namespace tarvio {

class CommandRegistry;

// The one filter both file dialogs offer.
inline constexpr const char* kMarkdownFilterName = "Markdown";
inline constexpr const char* kDefaultSaveName = "design.md";
// The error of a command asked to write a file the user never chose.
inline constexpr const char* kNotChosenText = "not a file chosen in this window";

void add_document_commands(CommandRegistry& registry);

}  // namespace tarvio
