// The document file commands open_doc and save_doc.
#pragma once

namespace tarvio {

class CommandRegistry;

// The one filter both file dialogs offer.
inline constexpr const char* kMarkdownFilterName = "Markdown";
inline constexpr const char* kDefaultSaveName = "design.md";

void add_document_commands(CommandRegistry& registry);

}  // namespace tarvio
