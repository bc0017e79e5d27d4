// The fast engine against the literal algorithm, byte for byte.
#include "app/core/engine/fast_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <thread>

#include "app/core/engine/conversion.h"
#include "app/core/files/output_file.h"
#include "tests/support/test_support.h"

namespace {

// The allocation of this thread that fails, counted from 0 (-1: none): the
// memory that runs out at one moment of a run.
thread_local long allocationsBeforeFailure = -1;

}  // namespace

void* operator new(std::size_t size) {
  if (allocationsBeforeFailure >= 0 && allocationsBeforeFailure-- == 0) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace quillet {
namespace {

using testing::S;
using testing::U;

constexpr OutputOption kOptions[] = {OutputOption::PinyinFont, OutputOption::PhoneticField};

std::string Difference(const std::u16string& fast, const std::u16string& literal) {
  std::size_t i = 0;
  while (i < fast.size() && i < literal.size() && fast[i] == literal[i]) ++i;
  return "differs at unit " + std::to_string(i) +
         "\nfast:    " + S(fast.substr(i >= 40 ? i - 40 : 0, 120)) +
         "\nliteral: " + S(literal.substr(i >= 40 ? i - 40 : 0, 120));
}

void ExpectSameAsLiteral(const std::u16string& text, const std::string& label) {
  for (OutputOption option : kOptions) {
    const std::u16string fast = Convert(testing::Table(), text, option);
    const std::u16string literal = ConvertLiteral(testing::Table(), text, option);
    if (fast != literal) {
      ADD_FAILURE() << label << ", option " << static_cast<int>(option) << ": "
                    << Difference(fast, literal) << "\ninput: " << S(text.substr(0, 200));
    }
  }
}

std::u16string ReadCorpus(const char* name) {
  const auto path = std::filesystem::path(QUILLET_SOURCE_DIR) / ".." / "shared" / "corpus" / name;
  return WithCrLfLineBreaks(FromUtf8(testing::ReadFileBytes(path)));
}

// Engines that cut wherever the rows allow, or convert every line as a flow
// of stretches of a few units each (cut_rule.h, fast_engine.h).
struct Engines {
  explicit Engines(OutputOption option)
      : everywhere(testing::Table(), option, 1), flowOfOnes(testing::Table(), option, 1, Ones()),
        flowOfSevens(testing::Table(), option, 1, Sevens()) {}
  static FastEngine::Flows Ones() {
    FastEngine::Flows flows;
    flows.stretch = 1;
    flows.after = 1;
    flows.toLineEnd = true;
    return flows;
  }
  static FastEngine::Flows Sevens() {
    FastEngine::Flows flows;
    flows.stretch = 7;
    flows.after = 2;
    return flows;
  }
  std::vector<const FastEngine*> All() const { return {&everywhere, &flowOfOnes, &flowOfSevens}; }
  FastEngine everywhere;
  FastEngine flowOfOnes;
  FastEngine flowOfSevens;
};

const Engines& EnginesFor(OutputOption option) {
  static const Engines first(kOptions[0]);
  static const Engines second(kOptions[1]);
  return option == kOptions[0] ? first : second;
}

// Checks texts against the literal algorithm with every engine, in threads.
void ExpectAllSameAsLiteral(const std::vector<std::pair<std::string, std::u16string>>& texts) {
  const unsigned workers = std::max(2u, std::thread::hardware_concurrency());
  std::vector<std::string> failures(workers);
  std::vector<std::thread> threads;
  for (unsigned w = 0; w < workers; ++w) {
    threads.emplace_back([&, w] {
      for (std::size_t t = w; t < texts.size() * 2; t += workers) {
        const auto& [label, text] = texts[t / 2];
        const OutputOption option = kOptions[t % 2];
        const std::u16string literal = ConvertLiteral(testing::Table(), text, option);
        std::vector<const FastEngine*> engines = EnginesFor(option).All();
        engines.push_back(&EngineFor(testing::Table(), option));
        for (std::size_t e = 0; e < engines.size(); ++e) {
          const std::u16string fast = engines[e]->Run(text);
          if (fast != literal) {
            failures[w] += label + ", option " + std::to_string(t % 2 + 1) + ", engine " +
                           std::to_string(e) + ": " + Difference(fast, literal) + "\n";
          }
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& f : failures) EXPECT_EQ(f, "");
}

TEST(FastEngine, MatchesTheLiteralAlgorithmOnTheCorpus) {
  const std::u16string story = ReadCorpus("story.utf8.txt");
  const std::u16string novel = ReadCorpus("novel-1m.utf8.txt");
  if (story.empty() || novel.empty()) GTEST_SKIP() << "corpus not found beside the project";
  ExpectSameAsLiteral(u"begin\r\n" + story + u"\r\nend", "story");
  ExpectSameAsLiteral(u"BEGIN " + novel.substr(0, 5000) + u" END", "novel, first 5000");
}

// Lines of the shapes that no border used to cut, and runs that the rows
// act along, at small sizes: converted with a cut at every border the rows
// allow, and as flows of one-unit and seven-unit stretches.
TEST(FastEngine, LinesOfEveryShapeConvertAsTheWholeLine) {
  std::u16string story = ReadCorpus("story.utf8.txt");
  std::erase_if(story, [](char16_t c) { return c == u'\r' || c == u'\n'; });
  if (story.empty()) story = U("他说我们是中国人，一九四九年成立了。");
  std::u16string spaced;
  for (std::size_t i = 0; i < 200; ++i) (spaced += story[i % story.size()]) += u' ';
  auto repeated = [](std::u16string_view unit, std::size_t units) {
    std::u16string text;
    while (text.size() < units) text += unit;
    return text;
  };
  std::vector<std::pair<std::string, std::u16string>> shapes = {
      {"a space after every character", spaced},
      {"$", repeated(u"$", 300)},
      {"＄", repeated(u"＄", 150)},
      {"begin", repeated(u"begin", 300)},
      {"^#_", repeated(u"^#_", 300)},
      {"中 and a space", repeated(u"中 ", 300)},
      {"中 and spaces", repeated(u"中   ", 300)},
      {"哈", repeated(u"哈", 200)},
      {"打哈哈", repeated(u"打哈哈", 200)},
      {"爸", repeated(u"爸", 200)},
      {"了", repeated(u"了", 200)},
      {"!", repeated(u"!", 300)},
      {"勒一", repeated(u"勒一", 200)},
      {"喷", repeated(u"喷", 200)},
      {"e n d", repeated(u"e n d", 300)},
      {"begin words", u"begin " + repeated(u"爸爸 $ 了了", 200) + u" end"},
  };
  ExpectAllSameAsLiteral(shapes);
}

// Fragments that the table's rows act on: the raw words behind the word
// rows, single characters of every kind the finds hold, the begin and end
// words, paragraph signs, spaces and line breaks; and fragments that the
// steps around the rows act on.
std::vector<std::u16string> Fragments() {
  std::vector<std::u16string> fragments = {
      u"begin", u"BEGIN", u"Begin", u"began", u"BEGAN", u"end", u"END", u"$",  u"＄",
      u" ",     u"  ",    u"\r\n",  u"\n",    u"\r\n\r\n", u"a",   u"Z",   u"7",  u"x1",
      u"\\",    u"{",     u"}",     u"|",     u"^",  u"#",  u"_",   u"%",   u"&",  u"\t",
      u"\u3000", u"friend", u"?",   u"!",     u",",  u".",  u"^#_",
      // Characters no row converts, and words the begin and end rows must leave.
      u"們", u"倉", u"丨", u"１", u":", u"€", u"😀", u"ā", u"ê", u"〈", u"＃", u"\x01",
      u"\uFDD0", u"beginner", u"weekend", u"Begin1", u"$a", u"e n d",
      std::u16string(1, char16_t{0xD800}), std::u16string(1, char16_t{0xDC00})};
  const DictionaryTable& table = testing::Table();
  for (int i = 1; i <= 167264; ++i) {
    const std::u16string& find = table.DicFrom[i];
    if (find.empty()) continue;
    if (find.size() == 1) {
      fragments.push_back(find);
      continue;
    }
    // An annotated run "|^r#X_||^s#Y_|": the characters X, Y typed as a word.
    std::u16string word;
    for (std::size_t p = find.find(u'#'); p != std::u16string::npos; p = find.find(u'#', p + 1)) {
      if (p + 2 < find.size() && find[p + 2] == u'_') word.push_back(find[p + 1]);
    }
    if (word.size() > 1) fragments.push_back(word);
  }
  return fragments;
}

TEST(FastEngine, MatchesTheLiteralAlgorithmOnGeneratedTexts) {
  const std::vector<std::u16string> fragments = Fragments();
  std::vector<std::pair<std::string, std::u16string>> texts;
  for (int t = 0; t < 1500; ++t) {
    std::mt19937 random(20261217u + static_cast<unsigned>(t));
    std::uniform_int_distribution<std::size_t> pick(0, fragments.size() - 1);
    // Some texts repeat a few fragments, as runs do.
    const std::u16string few[] = {fragments[pick(random)], fragments[pick(random)],
                                  fragments[pick(random)]};
    const bool runs = random() % 3 == 0;
    std::u16string text;
    const int count = 1 + static_cast<int>(random() % 40);
    for (int k = 0; k < count; ++k) text += runs ? few[random() % 3] : fragments[pick(random)];
    texts.emplace_back("seed text " + std::to_string(t) + " " + S(text), text);
  }
  ExpectAllSameAsLiteral(texts);
}

// An unpaired high surrogate is a character of its own (editor text can hold
// one), wherever the line is cut.
TEST(FastEngine, ALoneHighSurrogateIsACharacterOfItsOwn) {
  const std::u16string text = std::u16string(255, u'x') + char16_t{0xD800} + u"😀" +
                              std::u16string(254, u'x');
  ExpectAllSameAsLiteral({{"a lone high surrogate before a pair", text}});
  ExpectSameAsLiteral(text, "a lone high surrogate, default stretches");
  const std::u16string field = Convert(testing::Table(), text, OutputOption::PhoneticField);
  EXPECT_NE(field.find(u"\\u-10240??}"), std::u16string::npos);  // U+D800 in a field of its own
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

// A text that comes in awkward blocks: one unit at a time, and blocks that
// split a CR LF and a surrogate pair.
class BlockSource : public TextSource {
 public:
  BlockSource(std::u16string_view text, std::function<std::size_t(std::size_t)> next)
      : text_(text), next_(std::move(next)) {}
  bool Read(std::u16string& into) override {
    if (at_ == text_.size()) return false;
    const std::size_t n = std::min(std::max<std::size_t>(next_(at_), 1), text_.size() - at_);
    into.append(text_.substr(at_, n));
    at_ += n;
    return true;
  }

 private:
  std::u16string_view text_;
  std::function<std::size_t(std::size_t)> next_;
  std::size_t at_ = 0;
};

TEST(FastEngine, TextInAnyBlocksConvertsAsAWholeText) {
  std::u16string text = U("begin\r\n");
  for (int i = 0; i < 60; ++i) text += U("我们是中国人。$银行😀 friend 12\r\n爸爸 了了 哈哈  ");
  text += std::u16string(3000, u'爸') + U("\r\nend");
  std::vector<std::size_t> awkward;  // where a block ends inside a CR LF or a surrogate pair
  for (std::size_t i = 1; i < text.size(); ++i) {
    if ((text[i - 1] == u'\r' && text[i] == u'\n') || (text[i] >= 0xDC00 && text[i] <= 0xDFFF)) {
      awkward.push_back(i);
    }
  }
  ASSERT_GT(awkward.size(), 100u);
  for (OutputOption option : kOptions) {
    FastEngine::Flows flows;  // the run of 爸 is a flow
    flows.stretch = 64;
    flows.after = 1000;
    const FastEngine engine(testing::Table(), option, FastEngine::StretchFor(option), flows);
    const std::u16string whole = engine.Run(text);
    ASSERT_EQ(whole, ConvertLiteral(testing::Table(), text, option));
    const std::function<std::size_t(std::size_t)> blocks[] = {
        [](std::size_t) { return 1; },
        [&](std::size_t at) {
          const auto next = std::upper_bound(awkward.begin(), awkward.end(), at);
          return next == awkward.end() ? text.size() : *next - at;
        },
        [](std::size_t at) { return at % 7 + 1; }};
    for (const auto& block : blocks) {
      BlockSource source(text, block);
      StringSink sink;
      std::vector<std::uint64_t> done;
      engine.Run(source, sink, [&](std::uint64_t units) { done.push_back(units); });
      EXPECT_TRUE(std::u16string(sink.Bytes().begin(), sink.Bytes().end()) == whole);
      ASSERT_FALSE(done.empty());
      EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
      EXPECT_EQ(done.back(), text.size());
    }
  }
}

// A failure in reading the text reaches the caller, every thread ended.
TEST(FastEngine, TheSourcesFailureReachesTheCaller) {
  struct Failing : TextSource {
    int blocks = 0;
    bool Read(std::u16string& into) override {
      if (++blocks > 3) throw std::runtime_error("cannot read");
      into.append(std::u16string(70000, u'中'));
      return true;
    }
  };
  for (OutputOption option : kOptions) {
    Failing source;
    StringSink sink;
    EXPECT_THROW(EngineFor(testing::Table(), option).Run(source, sink), std::runtime_error);
  }
}

// Memory running out at any allocation of the thread that runs the engine,
// while it starts its threads among them: the run ends in std::bad_alloc,
// every thread ended, or gives the whole document.
TEST(FastEngine, RunningOutOfMemoryEndsTheRunOrLosesNothing) {
  std::u16string text;  // long enough to be converted in threads
  for (int i = 0; i < 800; ++i) text += U("我们是中国人。\r\n");
  for (OutputOption option : kOptions) {
    const FastEngine& engine = EngineFor(testing::Table(), option);
    const std::u16string whole = engine.Run(text);
    int failed = 0;
    for (long n = 0;; ++n) {
      StringSink sink;
      bool ended = false;
      allocationsBeforeFailure = n;
      try {
        engine.Run(text, sink);
      } catch (const std::bad_alloc&) {
        ended = true;
      }
      const bool reached = allocationsBeforeFailure < 0;
      allocationsBeforeFailure = -1;
      if (!reached) break;
      failed += ended;
      if (!ended) {
        EXPECT_TRUE(std::u16string(sink.Bytes().begin(), sink.Bytes().end()) == whole) << n;
      }
    }
    EXPECT_GT(failed, 0);
  }
}

}  // namespace
}  // namespace quillet
