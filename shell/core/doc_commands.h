// The document file commands open_doc and save_doc, and save_picture for
// pictures of the design (SVG text, or PNG bytes sent as base64).
#pragma once

namespace tarvio {

class CommandRegistry;

// The one filter both file dialogs offer.
inline constexpr const char* kMarkdownFilterName = "Markdown";
inline constexpr const char* kDefaultSaveName = "design.md";
// The filters of the picture save dialogs.
inline constexpr const char* kSvgFilterName = "SVG image";
inline constexpr const char* kPngFilterName = "PNG image";

void add_document_commands(CommandRegistry& registry);

}  // namespace tarvio
