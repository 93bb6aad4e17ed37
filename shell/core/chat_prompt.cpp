// The prompt of one chat turn: where the document is, a summary of the
// markdown format, the rules of editing, the attachments and the message.
#include "core/chat_prompt.h"

namespace tarvio {

namespace {

// WHY: the assistant edits the file with its own tools and knows nothing of
// the format; this summary is what keeps its edits readable by the editor.
constexpr const char* kInstructions = R"TEXT(
 , in the Tarvio markdown format (full spec: the tarvio-md skill, if available).

Format cheat-sheet (syntax is exact; broken syntax is silently dropped on import):
- Sections: "## Bucket: Name", "## Capability: Name", "## Block: Name". Names are PascalCase single words ("## Package:" is a legacy alias).
- Node keys, one per line: "bucket: BucketName" (blocks and capabilities; required; "package:" is a legacy alias), "extends: ParentBlock", "implements: CapA, CapB", "position: x, y", "description: ...".
- Block props: a "props:" line followed by list items "- name: type". Each item MUST start with "- ". Types: string, number, bool, array, map, and parenthesized forms struct(X), array(X), map(X) where X is a Block name or a Capability name (exact, creates a reference; if a Block and a Capability share the name the Block wins) or a native type (string, number, bool; array/map only).
- Capability methods: a "methods:" line followed by "- signature(arg: Type): Return" items.
- Flows (execution views, after all node sections): "## Flow: Name" with optional "color:" and "description:" keys, then a "steps:" line followed by "- id < from @ Block [Cap.method, Cap]: action" items. "< from" and the bracketed calls are optional; root steps have no "< from". A "> text" line right after a step is that step's note.
- Step ids are readable tokens (1, 2a, 3b...) but the app re-derives them on export; bracketed calls may only name capabilities the step's Block implements (Cap alone or Cap.method for a specific method).

Rules:
- The app rewrites the document before every message, so read it fresh instead of trusting memory of past turns.
- If the request involves changing the diagram, edit that file directly. Keep existing position: lines unless asked to move nodes; new nodes may omit position. When you do set positions, favor a WIDE layout over a tall one — screens are wider than they are tall, so spread nodes horizontally (dependencies left→right) instead of stacking them vertically.
- If it is a question or discussion, just answer. Do not touch the file.)TEXT";

}  // namespace

std::string attachment_note(const std::vector<std::string>& paths) {
  if (paths.empty()) return {};
  std::string joined;
  for (const auto& p : paths) {
    if (!joined.empty()) joined += ", ";
    joined += p;
  }
  return "\n- The user attached file(s) for this message: " + joined +
         ". Read them when relevant; they are inputs (e.g. a design doc), not the diagram itself.";
}

std::string build_chat_prompt(const std::string& doc_path, const std::vector<std::string>& attachment_paths,
                              const std::string& message) {
  std::string prompt = "The user is working on a Tarvio diagram. The current document is at ";
  prompt += doc_path;
  prompt += kInstructions + 1;  // WHY: skip the line break that opens the raw literal.
  prompt += attachment_note(attachment_paths);
  prompt += "\n- Reply in the user's language. Be concise: the reply is shown in a small chat panel.\n\nUser message:\n";
  prompt += message;
  return prompt;
}

}  // namespace tarvio
