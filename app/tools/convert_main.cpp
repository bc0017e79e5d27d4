// Converts a text file exactly as the replace command does and writes the
// result exactly as pyoutput.rtf is written.
//   quillet-convert --option 1|2 [--utf8] INPUT OUTPUT
// The input is read as the program opens a text file (UTF-8 or code page
// 936); --utf8 reads it as UTF-8 whatever it holds.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>

#include "app/core/conversion.h"
#include "app/core/dictionary_table.h"
#include "app/core/file_error_reason.h"
#include "app/core/output_file.h"
#include "app/core/text_encoding.h"

namespace {

// The file's bytes; an error text when it cannot be read (a folder, a
// missing file, no permission).
std::string ReadWholeFile(const char* path, std::string& bytes) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return quillet::FileErrorReason(errno);
  char buffer[1 << 16];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
  const int readErrno = std::ferror(file) ? errno : 0;
  std::fclose(file);
  return readErrno ? quillet::FileErrorReason(readErrno) : std::string();
}

int Usage() {
  std::fprintf(stderr, "usage: quillet-convert --option 1|2 [--utf8] INPUT OUTPUT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // A file size limit is reported as a failed write, not a killed process.
  std::signal(SIGXFSZ, SIG_IGN);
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

  const auto outputOption =
      option == 1 ? quillet::OutputOption::PinyinFont : quillet::OutputOption::PhoneticField;
  // The table and the conversion are built while the text is read.
  quillet::DictionaryTable table;
  std::exception_ptr buildFailure;
  std::thread build([&] {
    try {
      quillet::LoadDictionary(table);
      quillet::PrepareConversion(table, outputOption);
    } catch (...) {
      buildFailure = std::current_exception();
    }
  });
  std::string bytes;
  const std::string readError = ReadWholeFile(paths[0], bytes);
  std::u16string text;
  if (readError.empty()) {
    text = quillet::WithCrLfLineBreaks(utf8 ? quillet::DecodeUtf8Text(bytes)
                                            : quillet::DecodePlainText(bytes));
    std::string().swap(bytes);
  }
  build.join();
  if (!readError.empty()) {
    std::fprintf(stderr, "quillet-convert: cannot read %s: %s\n", paths[0], readError.c_str());
    return 1;
  }
  if (buildFailure) std::rethrow_exception(buildFailure);

  const std::string error = quillet::WriteOutputFile(paths[1], [&](quillet::DocumentSink& sink) {
    quillet::Convert(table, text, outputOption, sink);
  });
  if (!error.empty()) {
    std::fprintf(stderr, "quillet-convert: cannot write %s: %s\n", paths[1], error.c_str());
    return 1;
  }
  // The file is complete: what is left in memory goes with the process.
  std::fflush(stderr);
  std::_Exit(0);
}
