// Converts a text file exactly as the replace command does and writes the
// result exactly as pyoutput.rtf is written.
//   quillet-convert --option 1|2 [--utf8] INPUT OUTPUT
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "app/core/codepage936.h"
#include "app/core/conversion.h"
#include "app/core/dictionary_table.h"
#include "app/core/output_file.h"
#include "app/core/utf8.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: quillet-convert --option 1|2 [--utf8] INPUT OUTPUT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int option = 0;
  bool utf8 = false;
  const char* paths[2] = {nullptr, nullptr};
  int pathCount = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--option") == 0 && i + 1 < argc) {
      const std::string value = argv[++i];
      option = value == "1" ? 1 : value == "2" ? 2 : -1;
    } else if (std::strcmp(argv[i], "--utf8") == 0) {
      utf8 = true;
    } else if (pathCount < 2) {
      paths[pathCount++] = argv[i];
    } else {
      return Usage();
    }
  }
  if (option <= 0 || pathCount != 2) return Usage();

  std::ifstream in(paths[0], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "quillet-convert: cannot read %s\n", paths[0]);
    return 1;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::u16string text =
      quillet::WithCrLfLineBreaks(utf8 ? quillet::FromUtf8(bytes) : quillet::DecodeCp936(bytes));

  quillet::DictionaryTable table;
  quillet::LoadDictionary(table);
  const std::u16string out = quillet::Convert(
      table, text,
      option == 1 ? quillet::OutputOption::PinyinFont : quillet::OutputOption::PhoneticField);
  const std::string error = quillet::WriteOutputFile(paths[1], out);
  if (!error.empty()) {
    std::fprintf(stderr, "quillet-convert: cannot write %s: %s\n", paths[1], error.c_str());
    return 1;
  }
  return 0;
}
