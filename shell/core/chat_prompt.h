// The prompt of one chat turn handed to the assistant.
#pragma once

#include <string>
#include <vector>

namespace tarvio {

/// The note naming the attachment files; empty when there are none.
std::string attachment_note(const std::vector<std::string>& paths);

/// The whole prompt: document path, format summary and rules, attachment
/// note, reply guidance, then the user's message unchanged.
std::string build_chat_prompt(const std::string& doc_path, const std::vector<std::string>& attachment_paths,
                              const std::string& message);

}  // namespace tarvio
