/*
 * Times the convert program on texts made of very long lines and prints a table row for each.
 * BenchLongLines writes a text to one input file, Measure runs the program on it through Spawn,
 * and the figures of both options go on the same row. The input and output names in the given
 * directory are reused from row to row, so the runs must follow one another.
 */
#include "bench/long_lines.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <vector>

#include "app/core/text/utf8.h"
#include "bench/whole_run.h"

namespace {

namespace fs = std::filesystem;

// Appends whole copies, then cuts the overshoot: "^#_" for 1,000,000 takes 333,334 copies,
// 1,000,002 units, and loses the last two. The unit must not be empty, or the loop would never
// end.
std::u16string Repeated(std::u16string_view unit, std::size_t characters) {
  std::u16string line;
  line.reserve(characters + unit.size());
  while (line.size() < characters) line += unit;
  line.resize(characters);
  return line;
}

struct Runs {
  double medianWall = 0;  // s
  double peakMb = 0;      // the largest of the runs
  bool ok = true;         // every run exited 0
};

// Needs at least one run, since the median is read from the sorted times. With two runs, index 2 /
// 2 = 1 picks the slower.
Runs Measure(const std::vector<std::string>& argv, int runs) {
  std::vector<double> wall;
  Runs measured;
  for (int i = 0; i < runs; ++i) {
    const WholeRun m = Spawn(argv);
    measured.ok = measured.ok && m.ok;
    wall.push_back(m.wall);
    measured.peakMb = std::max(measured.peakMb, m.peakMb);
  }
  std::sort(wall.begin(), wall.end());
  measured.medianWall = wall[wall.size() / 2];
  return measured;
}

}  // namespace

void BenchLongLines(const fs::path& convert, const fs::path& dir, const std::u16string& novel,
                    const double novelWall[3], int runs) {
  std::u16string spaced;  // the novel with a space after every character
  for (char16_t c : novel) {
    // Line breaks are dropped so that the repeated unit stays one line.
    if (c == u'\r' || c == u'\n') continue;
    spaced += c;
    spaced += u' ';
  }
  struct Shape {
    const char* name;
    std::u16string unit;
  };
  const Shape shapes[] = {
      {"the novel, a space after each", spaced},
      {"\"$\"", u"$"},
      {"\"begin\"", u"begin"},
      {"\"^#_\"", u"^#_"},
      {"\"中 \"", u"中 "},
      {"\"哈\"", u"哈"},
      {"\"爸\" (a word row along the run)", u"爸"},
      {"\"了\" (a word row along the run)", u"了"},
  };
  runs = std::clamp(runs, 1, 3);
  std::printf("\n[long lines] one line each, between \"begin\" and \"end\" lines; median of %d "
              "runs; time per character against the novel with its line breaks\n",
              runs);
  std::printf("  %-34s %10s | %-26s | %-26s\n", "line", "characters", "first option", "second option");
  for (const Shape& shape : shapes) {
    for (const std::size_t characters : {std::size_t{1000000}, std::size_t{4000000}}) {
      const fs::path input = dir / "long-line.txt";
      // The stream is a temporary, so the file is flushed and closed at the end of this statement,
      // before the program reads it.
      std::ofstream(input, std::ios::binary)
          << quillet::ToUtf8(u"begin\r\n" + Repeated(shape.unit, characters) + u"\r\nend");
      std::printf("  %-34s %10zu", shape.name, characters);
      for (int option : {1, 2}) {
        const std::vector<std::string> argv = {convert.string(), "--option", std::to_string(option),
                                               "--utf8", input.string(),
                                               (dir / "long-line.rtf").string()};
        const Runs m = Measure(argv, runs);
        const double perNovel = novelWall[option] / static_cast<double>(novel.size());
        // Both sides are seconds per UTF-16 unit: 3 s for 4,000,000 against a novel of 1,000,000
        // in 0.5 s gives 0.75 / 0.5 = 1.5x.
        const double ratio = m.medianWall / static_cast<double>(characters) / perNovel;
        std::printf(" | %6.2f s %5.0f MB %5.1f x%s", m.medianWall, m.peakMb, ratio, m.ok ? "" : " FAILED");
      }
      std::printf("\n");
      fs::remove(dir / "long-line.rtf");
    }
  }
  // Lines just short of the length from which an uncuttable part is
  // converted as a flow: each is one stretch, megabytes of document in the
  // second option.
  const fs::path input = dir / "long-line.txt";
  std::u16string lines = u"begin";
  // 500 times 4,090 gives the 2,045,000 printed below, which leaves out the line breaks and the
  // begin and end lines.
  for (int i = 0; i < 500; ++i) lines += u"\r\n" + Repeated(u"了", 4090);
  std::ofstream(input, std::ios::binary) << quillet::ToUtf8(lines + u"\r\nend");
  std::printf("  %-34s %10s", "500 lines of 4,090 \"了\"", "2045000");
  for (int option : {1, 2}) {
    const Runs m = Measure({convert.string(), "--option", std::to_string(option), "--utf8", input.string(),
                            (dir / "long-line.rtf").string()},
                           runs);
    std::printf(" | %6.2f s %5.0f MB %8s", m.medianWall, m.peakMb, m.ok ? "" : "FAILED");
  }
  std::printf("\n");
  fs::remove(dir / "long-line.rtf");
  fs::remove(input);
}
