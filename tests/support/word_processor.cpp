/*
 * Converts RTF documents to text by writing them to a temporary folder and running soffice once
 * over them all. Document i becomes d0.rtf, d1.rtf and so on, and its text is read back from the
 * same name under out, which keeps results in input order.
 */
#include "tests/support/word_processor.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/test_support.h"

namespace quillet::testing {

bool WordProcessorInstalled() {
  return std::system("command -v soffice >/dev/null 2>&1") == 0;
}

std::vector<std::string> WordProcessorTexts(std::span<const std::string> documents) {
  namespace fs = std::filesystem;
  const TemporaryFolder folder("quillet-word-processor");
  const fs::path& dir = folder.Path();
  fs::create_directories(dir / "out");
  // The profile lies in the temporary folder, so the run shares no settings or lock with a user's
  // own. A run past 300 seconds is ended and counts as failed.
  std::string command = "cd '" + dir.string() + "' && timeout 300 soffice --headless --norestore" +
                        " -env:UserInstallation=file://" + dir.string() + "/profile" +
                        " --convert-to 'txt:Text (encoded):UTF8' --outdir out";
  for (std::size_t i = 0; i < documents.size(); ++i) {
    const std::string name = "d" + std::to_string(i) + ".rtf";
    std::ofstream(dir / name, std::ios::binary) << documents[i];
    command += " " + name;
  }
  command += " >soffice.log 2>&1";
  std::vector<std::string> texts;
  if (std::system(command.c_str()) == 0) {
    for (std::size_t i = 0; i < documents.size(); ++i) {
      std::string text = ReadFileBytes(dir / "out" / ("d" + std::to_string(i) + ".txt"));
      if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
      std::erase(text, '\r');
      texts.push_back(std::move(text));
    }
  }
  // After a failed run this fills the list with empty strings, so there is one entry per document
  // either way.
  texts.resize(documents.size());
  return texts;
}

}  // namespace quillet::testing
