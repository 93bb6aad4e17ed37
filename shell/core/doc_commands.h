// The document file commands open_doc and save_doc, and save_picture for
// pictures of the design (SVG text, or PNG bytes sent as base64).
#pragma once

namespace tarvio {

class CommandRegistry;

// The one filter both file dialogs offer.
inline constexpr const char* kMarkdownFilterName = "Markdown";
inline constexpr const char* kDefaultSaveName = "design.md";
// The error of a command asked to write a file the user never chose.
inline constexpr const char* kNotChosenText = "not a file chosen in this window";
// The filters of the picture save dialogs.
inline constexpr const char* kSvgFilterName = "SVG image";
inline constexpr const char* kPngFilterName = "PNG image";

void add_document_commands(CommandRegistry& registry);

}  // namespace tarvio
