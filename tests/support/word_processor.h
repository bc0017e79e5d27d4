// Reading documents back with a real word processor (LibreOffice, headless).
#pragma once

#include <span>
#include <string>
#include <vector>

namespace quillet::testing {

bool WordProcessorInstalled();

// The text a word processor reads from each RTF document (its plain-text
// export, UTF-8, without byte order mark or CR), in one run of the word
// processor. An entry is empty where the document could not be read.
std::vector<std::string> WordProcessorTexts(std::span<const std::string> documents);

}  // namespace quillet::testing
