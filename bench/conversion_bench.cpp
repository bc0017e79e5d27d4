// Measures the conversion as a user runs it: whole runs of quillet-convert
// (wall time, processor time, peak memory), each beside a copy of the file it
// wrote, so that the ratio to copying that file can be read off; the novel
// with its line breaks and as one line; the first option beside pinyin-pro
// where it is installed; and, in this process, the table load, the engine
// set-up and the fast engine against the literal algorithm.
//   build/quillet-bench [--corpus DIR] [--pinyin-pro DIR] [--runs N] [--no-literal]
//                       [--no-long-lines] [--huge-input] [--vs-convert PROGRAM]
// --vs-convert times another build of quillet-convert (an earlier commit's)
// against this one, run for run in turn, on the first option.
// --huge-input measures only an input of over 2 GiB (huge_input_bench.h; it
// writes 2.1 GB to the temporary folder and removes it).
// --pinyin-pro names a folder whose node_modules holds the npm package
// pinyin-pro (npm install pinyin-pro there); node must be on the PATH.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "app/core/dictionary_table.h"
#include "app/core/engine/conversion.h"
#include "app/core/files/output_file.h"
#include "app/core/text/utf8.h"
#include "bench/huge_input_bench.h"
#include "bench/long_lines.h"
#include "bench/whole_run.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using quillet::OutputOption;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

struct Pairs {
  std::vector<double> wall, processor, peak, other;
};

// Runs the conversion and then `other` (cp of its file, or another
// program) one after the other, `runs` times.
Pairs SideBySide(const std::vector<std::string>& convert, const std::vector<std::string>& other,
                 int runs) {
  Pairs pairs;
  for (int i = 0; i < runs; ++i) {
    const WholeRun a = Spawn(convert);
    const WholeRun b = Spawn(other);
    if (!a.ok || !b.ok) std::printf("  (a run failed)\n");
    pairs.wall.push_back(a.wall);
    pairs.processor.push_back(a.processor);
    pairs.peak.push_back(a.peakMb);
    pairs.other.push_back(b.wall);
  }
  return pairs;
}

// Two programs run in turn, `runs` times each; the medians of a's figures
// and of the ratios a / b, pair by pair (the machine's speed drifts).
struct Paired {
  double wall = 0, processor = 0, wallRatio = 0, processorRatio = 0;
};
Paired InTurn(const std::vector<std::string>& a, const std::vector<std::string>& b, int runs) {
  std::vector<double> wall, processor, wallRatio, processorRatio;
  Spawn(a);  // warm the caches
  Spawn(b);
  for (int i = 0; i < runs; ++i) {
    const WholeRun x = Spawn(a);
    const WholeRun y = Spawn(b);
    if (!x.ok || !y.ok) std::printf("  (a run failed)\n");
    wall.push_back(x.wall);
    processor.push_back(x.processor);
    wallRatio.push_back(x.wall / y.wall);
    processorRatio.push_back(x.processor / y.processor);
  }
  return {Median(wall), Median(processor), Median(wallRatio), Median(processorRatio)};
}

// The novel's lines joined into paragraphs of 8,000 to 40,000 characters.
std::u16string InParagraphs(const std::u16string& novel) {
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> length(8000, 40000);
  std::u16string text;
  std::size_t paragraph = 0;
  std::size_t wanted = length(random);
  for (char16_t c : novel) {
    if (c == u'\r' || c == u'\n') {
      if (paragraph < wanted) continue;
      text += u"\r\n";
      paragraph = 0;
      wanted = length(random);
      continue;
    }
    text += c;
    ++paragraph;
  }
  return text;
}

std::u16string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  return quillet::WithCrLfLineBreaks(quillet::FromUtf8(bytes));
}

void WriteUtf8(const fs::path& path, std::u16string_view text) {
  std::ofstream(path, std::ios::binary) << quillet::ToUtf8(text);
}

}  // namespace

int main(int argc, char** argv) {
  fs::path corpus = fs::path(QUILLET_SOURCE_DIR) / ".." / "shared" / "corpus";
  fs::path pinyinPro;
  fs::path earlier;
  int runs = 5;
  bool literal = true;
  bool hugeInput = false;
  bool longLines = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--corpus") == 0 && i + 1 < argc) {
      corpus = argv[++i];
    } else if (std::strcmp(argv[i], "--pinyin-pro") == 0 && i + 1 < argc) {
      pinyinPro = fs::absolute(argv[++i]);
    } else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--no-literal") == 0) {
      literal = false;
    } else if (std::strcmp(argv[i], "--huge-input") == 0) {
      hugeInput = true;
    } else if (std::strcmp(argv[i], "--no-long-lines") == 0) {
      longLines = false;
    } else if (std::strcmp(argv[i], "--vs-convert") == 0 && i + 1 < argc) {
      earlier = fs::absolute(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: quillet-bench [--corpus DIR] [--pinyin-pro DIR] [--runs N] "
                           "[--no-literal] [--no-long-lines] [--huge-input] [--vs-convert PROGRAM]\n");
      return 2;
    }
  }
  const std::u16string novel = ReadText(corpus / "novel-1m.utf8.txt");
  if (novel.empty()) {
    std::fprintf(stderr, "corpus not found in %s\n", corpus.c_str());
    return 1;
  }
  const fs::path tools = fs::read_symlink("/proc/self/exe").parent_path();
  const fs::path dir = fs::temp_directory_path() / ("quillet-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  if (hugeInput) {
    const int status = HugeInputBench(corpus / "novel-1m.utf8.txt", tools, dir);
    fs::remove_all(dir);
    return status;
  }
  std::u16string oneLine = novel;
  std::erase_if(oneLine, [](char16_t c) { return c == u'\r' || c == u'\n'; });
  WriteUtf8(dir / "novel.txt", u"begin\r\n" + novel + u"\r\nend");
  WriteUtf8(dir / "one-line.txt", u"begin\r\n" + oneLine + u"\r\nend");
  std::printf("novel: %zu characters in %zu lines; %d runs of each, medians\n", novel.size(),
              static_cast<std::size_t>(std::count(novel.begin(), novel.end(), u'\n')) + 1, runs);

  auto convert = [&](int option, const char* input, const char* output) {
    return std::vector<std::string>{(tools / "quillet-convert").string(), "--option",
                                    std::to_string(option), "--utf8", (dir / input).string(),
                                    (dir / output).string()};
  };
  auto copy = [&](const char* file) {
    return std::vector<std::string>{"cp", (dir / file).string(), (dir / "copy.rtf").string()};
  };
  double linesWall[3] = {};
  for (int option : {1, 2}) {
    const std::string out = "out" + std::to_string(option) + ".rtf";
    Spawn(convert(option, "novel.txt", out.c_str()));  // warm the caches
    const Pairs p = SideBySide(convert(option, "novel.txt", out.c_str()), copy(out.c_str()), runs);
    linesWall[option] = Median(p.wall);
    std::printf("\n[option %d, the novel] document %.0f MB\n", option,
                fs::file_size(dir / out) / 1e6);
    std::printf("  quillet-convert: %.2f s wall, %.2f s processor, peak memory %.0f MB\n",
                Median(p.wall), Median(p.processor), Median(p.peak));
    std::printf("  cp of its document: %.2f s; conversion / cp = %.1f\n", Median(p.other),
                Median(p.wall) / Median(p.other));
    const std::string one = "one" + std::to_string(option) + ".rtf";
    const Pairs q = SideBySide(convert(option, "one-line.txt", one.c_str()), copy(one.c_str()), runs);
    std::printf("  as one line: %.2f s wall (%.1f x the novel with its line breaks), peak %.0f MB\n",
                Median(q.wall), Median(q.wall) / linesWall[option], Median(q.peak));
  }

  {
    // The second option beside a copy of its document that is synced as
    // the conversion syncs its own.
    const std::vector<std::string> dd = {"dd", "if=" + (dir / "out2.rtf").string(),
                                         "of=" + (dir / "copy.rtf").string(), "bs=1M",
                                         "conv=fdatasync", "status=none"};
    const Paired p = InTurn(convert(2, "novel.txt", "out2.rtf"), dd, runs);
    std::printf("\n[option 2 beside a durable copy] dd conv=fdatasync of its document: "
                "conversion / copy = %.2f (median of %d pairs; conversion %.2f s)\n",
                p.wallRatio, runs, p.wall);
    fs::remove(dir / "copy.rtf");
  }

  if (!earlier.empty()) {
    // Both write to memory where they can, so that the disk does not decide.
    fs::path shm = "/dev/shm";
    std::string pattern = (shm / "quillet-bench-XXXXXX").string();
    const bool inMemory = fs::is_directory(shm) && mkdtemp(pattern.data()) != nullptr;
    const fs::path out = inMemory ? fs::path(pattern) : dir;
    WriteUtf8(dir / "paragraphs.txt", u"begin\r\n" + InParagraphs(novel) + u"\r\nend");
    std::printf("\n[option 1 beside %s] run for run in turn, %d pairs, outputs %s\n",
                earlier.c_str(), runs, inMemory ? "in /dev/shm" : "in the temporary folder");
    for (const char* input : {"novel.txt", "paragraphs.txt"}) {
      auto run = [&](const fs::path& program) {
        return std::vector<std::string>{program.string(), "--option", "1", "--utf8",
                                        (dir / input).string(),
                                        (out / (program == earlier ? "b.rtf" : "a.rtf")).string()};
      };
      const Paired p = InTurn(run(tools / "quillet-convert"), run(earlier), runs);
      std::printf("  %-15s %.2f s; this / the other: wall %.2f, processor %.2f\n",
                  input == std::string("novel.txt") ? "the novel" : "long paragraphs", p.wall,
                  p.wallRatio, p.processorRatio);
    }
    if (inMemory) fs::remove_all(out);
  }

  if (longLines) BenchLongLines(tools / "quillet-convert", dir, novel, linesWall, runs);

  if (!pinyinPro.empty()) {
    // Bare pinyin of the same text, written to a file, as the npm package does it.
    std::ofstream(dir / "pinyin-pro.js")
        << "const { pinyin } = require(" << (pinyinPro / "node_modules" / "pinyin-pro") << ");\n"
        << "const fs = require('fs');\n"
        << "fs.writeFileSync(process.argv[3], pinyin(fs.readFileSync(process.argv[2], 'utf8')));\n";
    const std::vector<std::string> node = {"node", (dir / "pinyin-pro.js").string(),
                                           (dir / "novel.txt").string(),
                                           (dir / "pinyin-pro.txt").string()};
    Pairs p;
    for (int i = 0; i < runs; ++i) {
      const WholeRun a = Spawn(convert(1, "novel.txt", "out1.rtf"));
      const WholeRun b = Spawn(node);
      if (!b.ok) std::printf("  (pinyin-pro did not run: is node on the PATH?)\n");
      p.wall.push_back(b.wall / a.wall);
      p.processor.push_back(b.processor / a.processor);
      p.other.push_back(b.wall);
    }
    std::printf("\n[option 1 beside pinyin-pro] pinyin-pro %.2f s; quillet-convert faster by %.1f x "
                "in wall time, %.1f x in processor time (medians of %d pairs)\n",
                Median(p.other), Median(p.wall), Median(p.processor), runs);
  }

  // In this process: the table, the engines, the literal algorithm.
  auto start = Clock::now();
  quillet::DictionaryTable table;
  quillet::LoadDictionary(table);
  std::printf("\nLoadDictionary: %.1f ms\n", Seconds(start) * 1000);
  const std::u16string sample = u"begin\r\n" + novel.substr(0, 5000) + u"\r\nend";
  for (OutputOption option : {OutputOption::PinyinFont, OutputOption::PhoneticField}) {
    start = Clock::now();
    quillet::Convert(table, u"x", option);
    std::printf("[option %d] engine set-up: %.1f ms", static_cast<int>(option),
                Seconds(start) * 1000);
    double fast = 1e9;
    std::u16string fastSample;
    for (int run = 0; run < 10; ++run) {
      start = Clock::now();
      fastSample = quillet::Convert(table, sample, option);
      fast = std::min(fast, Seconds(start));
    }
    std::printf("; 5,000 characters: %.2f ms", fast * 1000);
    if (literal) {
      start = Clock::now();
      const bool same = quillet::ConvertLiteral(table, sample, option) == fastSample;
      const double slow = Seconds(start);
      std::printf(", literal %.2f s (%.0f x), identical: %s", slow, slow / fast, same ? "yes" : "NO");
    }
    std::printf("\n");
  }
  fs::remove_all(dir);
  return 0;
}
