// Times the conversion on the corpus texts, fast engine against the literal
// algorithm, and the writing of the result, in one run.
//   build/quillet-bench [CORPUS_DIR] [--no-literal]
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/core/codepage936.h"
#include "app/core/conversion.h"
#include "app/core/dictionary_table.h"
#include "app/core/output_file.h"
#include "app/core/utf8.h"

namespace {

using Clock = std::chrono::steady_clock;
using quillet::OutputOption;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// Resident memory from /proc/self/status ("VmRSS" now, "VmHWM" the peak), in MB.
double StatusMegabytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::strlen(field) + 1)) / 1000.0;
  }
  return 0;
}

// Starts a new peak at the current resident size (Linux).
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::u16string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  return quillet::WithCrLfLineBreaks(quillet::FromUtf8(bytes));
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path corpus = std::filesystem::path(QUILLET_SOURCE_DIR) / ".." / "shared" / "corpus";
  bool literal = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-literal") == 0) {
      literal = false;
    } else {
      corpus = argv[i];
    }
  }
  const std::u16string novel = ReadText(corpus / "novel-1m.utf8.txt");
  const std::u16string story = ReadText(corpus / "story.utf8.txt");
  if (novel.empty() || story.empty()) {
    std::fprintf(stderr, "corpus not found in %s\n", corpus.c_str());
    return 1;
  }

  // Table load: the first, as the program does it once, and the best of five.
  double first = 0;
  double load = 1e9;
  for (int i = 0; i < 5; ++i) {
    quillet::DictionaryTable scratch;
    const auto start = Clock::now();
    quillet::LoadDictionary(scratch);
    load = std::min(load, Seconds(start));
    if (i == 0) first = load;
  }
  quillet::DictionaryTable table;
  quillet::LoadDictionary(table);
  std::printf("LoadDictionary: first %.1f ms, best of five %.1f ms\n", first * 1000, load * 1000);

  const std::u16string sample = u"begin\r\n" + novel.substr(0, 5000) + u"\r\nend";
  const char* names[] = {"", "first option", "second option"};
  for (OutputOption option : {OutputOption::PinyinFont, OutputOption::PhoneticField}) {
    const char* name = names[static_cast<int>(option)];
    auto start = Clock::now();
    const std::u16string engineSetup = quillet::Convert(table, u"x", option);
    std::printf("\n[%s]\nengine set-up (first use): %.1f ms\n", name, Seconds(start) * 1000);

    // The fast time is the best of ten runs; the literal one runs once.
    std::u16string fastSample;
    double fast = 1e9;
    for (int run = 0; run < 10; ++run) {
      start = Clock::now();
      fastSample = quillet::Convert(table, sample, option);
      fast = std::min(fast, Seconds(start));
    }
    std::printf("5,000 characters: fast %.2f ms", fast * 1000);
    if (literal) {
      start = Clock::now();
      const std::u16string literalSample = quillet::ConvertLiteral(table, sample, option);
      const double slow = Seconds(start);
      std::printf(", literal %.2f s, ratio %.0fx, identical: %s", slow, slow / fast,
                  literalSample == fastSample ? "yes" : "NO");
    }
    std::printf("\n");

    start = Clock::now();
    const std::u16string storyOut = quillet::Convert(table, story, option);
    std::printf("story (%zu characters): fast %.2f ms\n", story.size(), Seconds(start) * 1000);

    const std::u16string whole = u"begin\r\n" + novel + u"\r\nend";
    ResetPeak();
    const double before = StatusMegabytes("VmRSS:");
    start = Clock::now();
    const std::u16string out = quillet::Convert(table, whole, option);
    const double convert = Seconds(start);
    const double conversionPeak = StatusMegabytes("VmHWM:") - before;
    std::printf("novel (%zu characters): %.3f s, %.0f characters/s, OutText %.1f MB\n",
                novel.size(), convert, novel.size() / convert, out.size() * 2 / 1e6);

    const auto path = std::filesystem::temp_directory_path() / "quillet-bench-pyoutput.rtf";
    start = Clock::now();
    const std::string error = quillet::WriteOutputFile(path, out);
    const double write = Seconds(start);
    std::filesystem::remove(path);
    std::printf("encode and write alone: %.3f s%s; conversion / write = %.2f\n", write,
                error.empty() ? "" : " (FAILED)", convert / write);
    const double outTextMegabytes = out.size() * 2 / 1e6;
    std::printf("memory the conversion took at its peak: %.0f MB = %.2f x OutText "
                "(process peak %.0f MB)\n",
                conversionPeak, conversionPeak / outTextMegabytes, StatusMegabytes("VmHWM:"));
  }
  return 0;
}
