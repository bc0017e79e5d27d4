// The fast engine against the literal algorithm, byte for byte.
#include "app/core/fast_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <thread>

#include "app/core/conversion.h"
#include "app/core/output_file.h"
#include "tests/support/test_support.h"

namespace quillet {
namespace {

using testing::S;
using testing::U;

constexpr OutputOption kOptions[] = {OutputOption::PinyinFont, OutputOption::PhoneticField};

void ExpectSameAsLiteral(const std::u16string& text, const std::string& label) {
  for (OutputOption option : kOptions) {
    const std::u16string fast = Convert(testing::Table(), text, option);
    const std::u16string literal = ConvertLiteral(testing::Table(), text, option);
    if (fast != literal) {
      std::size_t i = 0;
      while (i < fast.size() && i < literal.size() && fast[i] == literal[i]) ++i;
      ADD_FAILURE() << label << ", option " << static_cast<int>(option) << ": differs at unit "
                    << i << "\nfast:    " << S(fast.substr(i >= 40 ? i - 40 : 0, 120))
                    << "\nliteral: " << S(literal.substr(i >= 40 ? i - 40 : 0, 120))
                    << "\ninput: " << S(text.substr(0, 200));
    }
  }
}

std::u16string ReadCorpus(const char* name) {
  const auto path = std::filesystem::path(QUILLET_SOURCE_DIR) / ".." / "shared" / "corpus" / name;
  return WithCrLfLineBreaks(FromUtf8(testing::ReadFileBytes(path)));
}

TEST(FastEngine, MatchesTheLiteralAlgorithmOnTheCorpus) {
  const std::u16string story = ReadCorpus("story.utf8.txt");
  const std::u16string novel = ReadCorpus("novel-1m.utf8.txt");
  if (story.empty() || novel.empty()) GTEST_SKIP() << "corpus not found beside the project";
  ExpectSameAsLiteral(u"begin\r\n" + story + u"\r\nend", "story");
  ExpectSameAsLiteral(u"BEGIN " + novel.substr(0, 5000) + u" END", "novel, first 5000");
}

// Pieces that the table's rows act on: the raw words behind the word rows,
// single characters of every kind the finds hold, the begin and end words,
// paragraph signs, spaces and line breaks; and pieces that the steps around
// the rows act on.
std::vector<std::u16string> Pieces() {
  std::vector<std::u16string> pieces = {
      u"begin", u"BEGIN", u"Begin", u"began", u"BEGAN", u"end", u"END", u"$",  u"＄",
      u" ",     u"  ",    u"\r\n",  u"\n",    u"\r\n\r\n", u"a",   u"Z",   u"7",  u"x1",
      u"\\",    u"{",     u"}",     u"|",     u"^",  u"#",  u"_",   u"%",   u"&",  u"\t",
      u"\u3000", u"friend", u"?",   u"!",     u",",  u".",
      // Characters no row converts, and words the begin and end rows must leave.
      u"們", u"倉", u"丨", u"１", u":", u"€", u"😀", u"ā", u"ê", u"〈", u"＃", u"\x01",
      u"\uFDD0", u"beginner", u"weekend", u"Begin1", u"$a", u"e n d"};
  const DictionaryTable& table = testing::Table();
  for (int i = 1; i <= 167264; ++i) {
    const std::u16string& find = table.DicFrom[i];
    if (find.empty()) continue;
    if (find.size() == 1) {
      pieces.push_back(find);
      continue;
    }
    // An annotated run "|^r#X_||^s#Y_|": the characters X, Y typed as a word.
    std::u16string word;
    for (std::size_t p = find.find(u'#'); p != std::u16string::npos; p = find.find(u'#', p + 1)) {
      if (p + 2 < find.size() && find[p + 2] == u'_') word.push_back(find[p + 1]);
    }
    if (word.size() > 1) pieces.push_back(word);
  }
  return pieces;
}

TEST(FastEngine, MatchesTheLiteralAlgorithmOnGeneratedTexts) {
  const std::vector<std::u16string> pieces = Pieces();
  const FastEngine cutEverywhere[] = {FastEngine(testing::Table(), kOptions[0], 1),
                                      FastEngine(testing::Table(), kOptions[1], 1)};
  constexpr int kTexts = 2000;
  const unsigned workers = std::max(2u, std::thread::hardware_concurrency());
  std::vector<std::string> failures(workers);
  std::vector<std::thread> threads;
  for (unsigned w = 0; w < workers; ++w) {
    threads.emplace_back([&, w] {
      for (int t = static_cast<int>(w); t < kTexts; t += static_cast<int>(workers)) {
        std::mt19937 random(20261217u + static_cast<unsigned>(t));
        std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
        std::u16string text;
        const int count = 1 + static_cast<int>(random() % 40);
        for (int k = 0; k < count; ++k) text += pieces[pick(random)];
        for (int o = 0; o < 2; ++o) {
          // Also cut into stretches wherever the rows allow.
          const std::u16string literal = ConvertLiteral(testing::Table(), text, kOptions[o]);
          if (Convert(testing::Table(), text, kOptions[o]) != literal ||
              cutEverywhere[o].Run(text) != literal) {
            failures[w] += "seed text " + std::to_string(t) + ", option " + std::to_string(o + 1) +
                           ": " + S(text) + "\n";
          }
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& f : failures) EXPECT_EQ(f, "");
}

// The story as one line, cut into stretches at every border where no row can
// act across, gives exactly what the literal algorithm gives.
TEST(FastEngine, StretchesOfALineConvertAsTheWholeLine) {
  std::u16string line = ReadCorpus("story.utf8.txt");
  if (line.empty()) GTEST_SKIP() << "corpus not found beside the project";
  std::erase_if(line, [](char16_t c) { return c == u'\r' || c == u'\n'; });
  std::vector<std::size_t> cuts;
  StretchBorders(testing::Table(), kOptions[1]).Cuts(line, 1, cuts);
  EXPECT_GT(cuts.size(), line.size() / 3);
  std::thread options[2];
  bool same[2] = {false, false};
  for (int o = 0; o < 2; ++o) {
    options[o] = std::thread([&, o] {
      same[o] = FastEngine(testing::Table(), kOptions[o], 1).Run(line) ==
                ConvertLiteral(testing::Table(), line, kOptions[o]);
    });
  }
  for (int o = 0; o < 2; ++o) {
    options[o].join();
    EXPECT_TRUE(same[o]) << "option " << o + 1;
  }
}

// A lone high surrogate (the editor can hold one) right before a border.
TEST(FastEngine, NeverCutsAfterAHighSurrogate) {
  const std::u16string text = std::u16string(255, u'x') + u'\xD800' + u"😀" + std::u16string(254, u'x');
  for (OutputOption option : kOptions) {
    EXPECT_EQ(FastEngine(testing::Table(), option, 128).Run(text), ConvertLiteral(testing::Table(), text, option))
        << "option " << static_cast<int>(option);
  }
}

TEST(FastEngine, KeepsEveryKindOfLineBreakInPlace) {
  ExpectSameAsLiteral(u"\r\n\r\n", "breaks only");
  ExpectSameAsLiteral(u"中\r国\n人\r\n\r\n", "mixed breaks");
  ExpectSameAsLiteral(u"", "empty");
  ExpectSameAsLiteral(u"   ", "spaces");
}

// How far the engine has got, as it hands its document over: never back,
// the whole text at the end, and many steps between, on short lines and on a
// long line cut into stretches, with and without converting threads.
TEST(FastEngine, ReportsTheUnitsWhoseDocumentIsWritten) {
  std::u16string lines;
  for (int i = 0; i < 3000; ++i) lines += u"我们是中国人。\r\n";
  const std::u16string cases[] = {lines, std::u16string(20000, u'中'), u"中文", u""};
  for (const std::u16string& text : cases) {
    for (OutputOption option : kOptions) {
      std::vector<std::uint64_t> units;
      StringSink sink;
      FastEngine(testing::Table(), option).Run(text, sink, [&](std::uint64_t u) {
        units.push_back(u);
        // Reported only once the document up to there is in the sink.
        EXPECT_FALSE(sink.Bytes().empty() && !text.empty());
      });
      ASSERT_FALSE(units.empty());
      EXPECT_TRUE(std::is_sorted(units.begin(), units.end()));
      EXPECT_EQ(units.back(), text.size());
      if (text.size() > 10000) EXPECT_GT(units.size(), 20u) << text.size();
    }
  }
}

}  // namespace
}  // namespace quillet
