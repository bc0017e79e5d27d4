// The steps around the rows that keep the user's text whole: begin and end
// spellings inside words, bare characters of the second option, delimiters
// after control words, and the escapes of what no row converted.
#include "app/core/engine/conversion_steps.h"

#include <gtest/gtest.h>

#include <random>

#include "app/core/engine/bare_characters.h"
#include "app/core/engine/conversion.h"
#include "app/core/engine/marker_words.h"
#include "app/core/engine/row_application.h"
#include "app/core/engine/rtf_escapes.h"
#include "tests/support/test_support.h"

namespace quillet {
namespace {

using testing::S;
using testing::U;

constexpr OutputOption kFont = OutputOption::PinyinFont;
constexpr OutputOption kField = OutputOption::PhoneticField;

TEST(MarkerWords, OnlyWordsOfTheirOwnStayFindable) {
  const struct {
    OutputOption option;
    const char* line;
    const char* expected;  // "~" marks the separator
  } cases[] = {
      {kFont, "begin", "begin"},
      {kFont, "begin中文end", "begin中文end"},
      {kFont, "begin12 the end.", "begin12 the end."},
      {kFont, "$end", "$end"},
      {kFont, "friend", "frie~nd"},
      {kFont, "beginner weekend", "b~eginner weeke~nd"},
      {kFont, "Beginning ENDS", "B~eginning E~NDS"},
      {kFont, "open door", "ope~n door"},   // only formed once spaces are deleted
      {kFont, "e n d", "e ~n d"},
      {kFont, "éend endé", "ée~nd e~ndé"},  // Latin letters beyond ASCII count
      {kFont, "began", "began"},            // not a spelling of this option
      {kField, "began BEGAN begann", "began BEGAN b~egann"},
      {kField, "Begin", "Begin"},
      // Look-alike letters count as the letters the rows turn them into.
      {kFont, "beɡinner xbegｉn", "b~eɡinner xb~egｉn"},
      {kFont, "ɡend frɑend", "ɡe~nd frɑe~nd"},
      {kFont, "beɡin begｉn ɑ end", "beɡin begｉn ɑ end"},
      {kField, "frɑend xbegｉn begｉn", "frɑe~nd xb~egｉn begｉn"},
      {kField, "ɡend begɑn", "ɡe~nd begɑn"},  // ɑ never joins a spelling here
  };
  for (const auto& c : cases) {
    std::u16string out = SeparateMarkersInsideWords(U(c.line), c.option);
    std::replace(out.begin(), out.end(), kWordSeparator, u'~');
    EXPECT_EQ(S(out), c.expected) << c.line;
  }
}

// The same cases through whole conversions: a text holding look-alike letters
// converts exactly as the text with the letters they become, in both engines,
// and the begin or end word in it acts only as a word of its own.
TEST(MarkerWords, LookAlikeLettersActAsTheLettersTheyBecome) {
  const struct {
    OutputOption option;
    const char* text;
    const char* sameAs;  // the plain-letter text it converts as; null: none
    bool acts;
  } cases[] = {
      {kFont, "beɡinner", "beginner", false},
      {kFont, "xbegｉn", "xbegin", false},
      {kFont, "ɡend", "gend", false},
      {kFont, "frɑend", "fraend", false},
      {kField, "frɑend", nullptr, false},
      {kField, "ɡend", nullptr, false},
      {kField, "xbegｉn", "xbegin", false},
      {kField, "begɑn", nullptr, false},  // ɑ stands between two full-width bars here
      {kFont, "beɡin", "begin", true},
      {kFont, "begｉn中", "begin中", true},
      {kFont, "ɡ end", "g end", true},
      {kFont, "ɑ，end", "a，end", true},
      {kField, "begｉn", "begin", true},
      {kField, "ɑ，end", nullptr, true},
  };
  const DictionaryTable& table = testing::Table();
  for (const auto& c : cases) {
    const std::u16string literal = ConvertLiteral(table, U(c.text), c.option);
    EXPECT_EQ(Convert(table, U(c.text), c.option), literal) << c.text;
    if (c.sameAs) EXPECT_EQ(literal, ConvertLiteral(table, U(c.sameAs), c.option)) << c.text;
    const bool header = literal.find(u"{\\rtf1") != std::u16string::npos;
    const bool closing =
        literal.find(c.option == kFont ? u"\\lang2052\\f1\\fs20\\par}" : u"\\par }}") !=
        std::u16string::npos;
    EXPECT_EQ(header || closing, c.acts) << c.text;
  }
}

TEST(BareCharacters, BecomeGroupsWithABlankReading) {
  std::vector<bool> set(0x10000, false);
  for (char16_t c : std::u16string_view(u"(１a｜")) set[c] = true;
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"|^shǐ#始_|詞|(|", "|^shǐ#始_|^ #詞_|(|"},
      {"||１||:|a|", "||１||^ #:_|a|"},
      {"||｜||ê||丨||", "||｜||^ #ê_|^ #丨_|"},
      {"|丨||a|", "^ #丨_|a|"},  // a plain unit no row sets in a field
      {"^zhu#僝_😀\r\n們", "^zhu#僝_^ #😀_\r\n^ #們_"},
      {"|^a#中_||^b#国_|", "|^a#中_||^b#国_|"},
  };
  for (const auto& c : cases) {
    std::u16string text = U(c.text);
    EXPECT_EQ(WrapBareCharacters(text, set), std::string(c.text) != c.expected) << c.text;
    EXPECT_EQ(S(text), c.expected) << c.text;
  }
  std::u16string separated = std::u16string(u"|e|") + kWordSeparator + u"|n|";
  EXPECT_FALSE(WrapBareCharacters(separated, std::vector<bool>(0x10000, true)));
}

TEST(ControlWords, AreKeptApartFromTheTextAfterThem) {
  const struct {
    const char* text;
    ControlWordEnd end;
  } endings[] = {
      {"\\par", ControlWordEnd::kLetter}, {"x}\\fs48", ControlWordEnd::kDigit},
      {"\\u-5", ControlWordEnd::kDigit},  {"\\'a1", ControlWordEnd::kNone},
      {"\\\\par", ControlWordEnd::kNone}, {"\\\\\\par", ControlWordEnd::kLetter},
      {"par", ControlWordEnd::kNone},     {"\\f1?", ControlWordEnd::kNone},
  };
  for (const auto& e : endings) EXPECT_EQ(EndingControlWord(U(e.text)), e.end) << e.text;

  std::u16string text = u"$abc$\r\n$12$-5$\\f1$中";
  ApplyRowInPlace(text, u"$", u"\\par", ControlWordEnd::kLetter);
  EXPECT_EQ(text, u"\\par abc\\par\r\n\\par 12\\par -5\\par\\f1\\par中");
  text = u"x12xa";
  ApplyRowInPlace(text, u"x", u"\\fs48", ControlWordEnd::kDigit);
  EXPECT_EQ(text, u"\\fs48 12\\fs48a");
}

TEST(RtfEscapes, WriteWhatNoRowConvertedAsUnicodeEscapes) {
  const struct {
    OutputOption option;
    const char* text;
    const char* expected;
  } cases[] = {
      {kFont, "\\f1 ab\r\n", "\\f1 ab\r\n"},
      {kFont, "中😀\x01\t\x7F", "\\u20013?\\u-10179?\\u-8704?\\u1?\\u9?\\u127?"},
      {kField, "們€😀", "\\u20497\\'82\\'83\\u8364??\\u-10179??\\u-8704??"},
      {kField, "倉", "\\u20489\\'82\\'7d"},
  };
  for (const auto& c : cases) {
    std::u16string text = U(c.text);
    EscapeNonAscii(text, c.option);
    EXPECT_EQ(S(text), c.expected) << c.text;
  }
}

TEST(ConversionSteps, PrepareHoldsBackWhatTheRowsWouldTakeAndFinishGivesItBack) {
  const ConversionSteps& font = StepsFor(testing::Table(), kFont);
  const std::u16string prepared = font.Prepare(u"a|b{c}\\\uFDD0\uFDD1\r\nfriend");
  EXPECT_EQ(prepared, std::u16string(u"a\uFDD1b\\{c\\}\\\\\uFFFD\uFFFD\r\nfrie") + kWordSeparator +
                          u"nd");
  std::u16string finished = u"a\uFDD1b";
  font.Finish(finished);
  EXPECT_EQ(finished, u"a|b");
  // The second option keeps its bars and braces for its own rows.
  EXPECT_EQ(StepsFor(testing::Table(), kField).Prepare(u"a|b{"), u"a|b{");
}


// Prepared as it comes, in blocks of any length, a long line gives what
// Prepare gives for it whole: the begin and end words are judged on windows
// that reach far enough, and a run of spaces (kept as one space when asked)
// judges as one space.
TEST(StreamPreparer, GivesWhatPrepareGivesForTheWholeText) {
  const std::u16string fragments[] = {u"begin", u"end", u"b", u"e", u"g", u"in", u"n", u"d",
                                      u" ",     u"   ", u"中", u"x", u"\r\n", u"|", u"{",
                                      u"BEGIN", u"\uFDD0", u"é", u"$"};
  for (OutputOption option : {kFont, kField}) {
    const ConversionSteps& steps = StepsFor(testing::Table(), option);
    for (unsigned seed = 0; seed < 6; ++seed) {
      std::mt19937 random(seed);
      std::u16string text;
      while (text.size() < 30000) text += fragments[random() % std::size(fragments)];
      if (seed % 2) {  // one line
        std::erase_if(text, [](char16_t c) { return c == u'\r' || c == u'\n'; });
      }
      for (bool oneSpace : {false, true}) {
        std::u16string expected = text;
        if (oneSpace) {
          expected.erase(std::unique(expected.begin(), expected.end(),
                                     [](char16_t a, char16_t b) { return a == u' ' && b == u' '; }),
                         expected.end());
        }
        expected = steps.Prepare(expected);
        StreamPreparer preparer(steps, option, oneSpace);
        std::u16string out;
        std::vector<std::uint64_t> ends;
        for (std::size_t at = 0; at < text.size();) {
          const std::size_t n = std::min<std::size_t>(1 + random() % 5000, text.size() - at);
          preparer.Take(std::u16string_view(text).substr(at, n), at, out, ends);
          at += n;
        }
        preparer.Finish(out, ends);
        EXPECT_TRUE(out == expected) << "seed " << seed << ", one space " << oneSpace;
        ASSERT_EQ(ends.size(), out.size());
        EXPECT_TRUE(std::is_sorted(ends.begin(), ends.end()));
        EXPECT_EQ(ends.back(), text.size());
      }
    }
  }
}

}  // namespace
}  // namespace quillet
