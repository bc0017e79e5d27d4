// The fast engine against the literal algorithm, byte for byte.
#include "app/core/fast_engine.h"

#include <gtest/gtest.h>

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
        for (OutputOption option : kOptions) {
          if (Convert(testing::Table(), text, option) !=
              ConvertLiteral(testing::Table(), text, option)) {
            failures[w] += "seed text " + std::to_string(t) + ", option " +
                           std::to_string(static_cast<int>(option)) + ": " + S(text) + "\n";
          }
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& f : failures) EXPECT_EQ(f, "");
}

TEST(FastEngine, KeepsEveryKindOfLineBreakInPlace) {
  ExpectSameAsLiteral(u"\r\n\r\n", "breaks only");
  ExpectSameAsLiteral(u"中\r国\n人\r\n\r\n", "mixed breaks");
  ExpectSameAsLiteral(u"", "empty");
  ExpectSameAsLiteral(u"   ", "spaces");
}

}  // namespace
}  // namespace quillet
