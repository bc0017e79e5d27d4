// The first option's tail rows 93340-93353: bars, pair fixes, late font
// codes, and the begin, end and paragraph words.
#include <gtest/gtest.h>

#include <string>

#include "app/core/engine/conversion.h"
#include "app/core/product_settings.h"
#include "tests/support/test_support.h"

namespace quillet {
namespace {

using testing::S;
using testing::Table;
using testing::U;

constexpr int kFirst = 93340;
constexpr int kLast = 93353;

// Cases write the header (row 93343) as "<H>" and the trailer (row 93346) as "<T>".
std::string Expand(std::string text) {
  const std::string header = S(Table().DicTo[93343]);
  const std::string trailer = S(Table().DicTo[93346]);
  for (std::size_t at; (at = text.find("<H>")) != std::string::npos;) text.replace(at, 3, header);
  for (std::size_t at; (at = text.find("<T>")) != std::string::npos;) text.replace(at, 3, trailer);
  return text;
}

TEST(PinyinFontTail, HeaderTrailerAndMarker) {
  const DictionaryTable& table = Table();
  for (int p = kFirst; p <= kLast; ++p) EXPECT_TRUE(table.IsSet(p)) << p;
  const std::u16string& header = table.DicTo[93343];
  EXPECT_EQ(table.DicTo[93344], header);
  EXPECT_EQ(table.DicTo[93345], header);
  EXPECT_TRUE(header.starts_with(u"{\\rtf1\\ansi\\ansicpg936\\deff0"));
  EXPECT_TRUE(header.ends_with(u"}\\viewkind4\\uc1\\pard\\f0\\fs48"));
  for (char16_t font = u'0'; font <= u'5'; ++font) {
    const std::u16string entry = std::u16string(u"{\\f") + font +
                                 u"\\fswiss\\fprq2\\fcharset0 Morwen Big_" + font + u";}";
    EXPECT_NE(header.find(entry), std::u16string::npos) << S(entry);
  }
  EXPECT_NE(header.find(u"{\\f6\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}"), std::u16string::npos);
  // One group stays open for the trailer to close.
  int depth = 0;
  for (char16_t c : header) depth += (c == u'{') - (c == u'}');
  EXPECT_EQ(depth, 1);
  EXPECT_EQ(table.DicTo[93346], u"\\lang2052\\f1\\fs20\\par}");
  EXPECT_EQ(table.DicTo[93347], table.DicTo[93346]);

  const std::u16string marker = std::u16string(u"***") + kWebAddress + u"***";
  EXPECT_EQ(table.DicFrom[93341], marker);
  EXPECT_EQ(table.DicTo[93341], marker);
  EXPECT_EQ(table.DicFrom[93340], u"|");
  EXPECT_EQ(table.DicTo[93340], u"");
  EXPECT_EQ(table.DicFrom[93349], u"|＄|");
  EXPECT_EQ(table.DicTo[93349], u"\\par");
}

// Each case: the text as it reaches the tail, and what the tail leaves.
TEST(PinyinFontTail, ActsOnWhatTheEarlierRowsLeave) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"begin\r\n|\\f3\\fs48\\u36386?||^ti#踢_|$\r\nend",
       "<H>\r\n\\f3\\fs48\\u36386?\\f0\\fs48\\u36386?\\par\r\n<T>"},
      // 罗芫: only 罗 in font 3 directly before 芫 in font 2.
      {"|\\f3\\fs48\\u32599?||\\f2\\fs48\\u33451?|", "\\f3\\fs48\\u32599?\\f2\\fs48\\u33433?"},
      {"|\\f0\\fs48\\u32599?||\\f2\\fs48\\u33451?|", "\\f0\\fs48\\u32599?\\f2\\fs48\\u33451?"},
      {"|\\f2\\fs48\\u33451?|", "\\f2\\fs48\\u33451?"},
      {"|^hòng#哄_||^chu#出_||^niù#拗_|", "\\f4\\fs48\\u21700?\\f0\\fs48\\u20986?\\f1\\fs48\\u25303?"},
      // A reading without a font-code row stays a bare group.
      {"|^què#阙_|", "^què#阙_"},
      {"\\f3\\fs48\\u19968?^ti#踢_", "\\f3\\fs48\\u19968?^ti#踢_"},
      {"^ti#踢_", "^ti#踢_"},
      {"|7||3|", "73"},
      {"a|b", "ab"},
      // ＄ is a character in this option: its unit has lost its bars before
      // the paragraph row for it comes.
      {"|＄|", "＄"},
      // The keywords act wherever they stand, inside longer words too.
      {"beginning", "<H>ning"},
      {"BEGINNER", "<H>NER"},
      {"bEgin BEgin", "bEgin BEgin"},
      {"friend", "fri<T>"},
      {"weekend", "week<T>"},
      {"ending", "<T>ing"},
      {"End", "End"},
      {"opendoor", "op<T>oor"},
      {"en|d", "<T>"},
      // No delimiter follows a control word.
      {"$abc", "\\parabc"},
      {"$|5|", "\\par5"},
      {"begin|1||2|", "<H>12"},
      {"beginend", "<H><T>"},
      {"BEGINxEND", "<H>x<T>"},
      {"xbeginyendz", "x<H>y<T>z"},
      {"|\\f3\\fs48\\u36386?|end", "\\f3\\fs48\\u36386?<T>"},
      {"begin$Begin", "<H>\\par<H>"},
      {"endbegin", "<T><H>"},
      {"a\\b{c}d", "a\\b{c}d"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(S(testing::ApplyRange(Table(), U(c.text), kFirst, kLast)), Expand(c.expected))
        << c.text;
  }
}

// Through every pass of the first option: the frame takes the place of the
// words, and spaces around them are gone.
TEST(PinyinFontTail, FramesAWholeConversion) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"begin綪end", "<H>\\f1\\fs48\\u32170?<T>"},
      {"BEGIN鬕鬕END", "<H>\\f1\\fs48\\u39701?\\f1\\fs48\\u39701?<T>"},
      {" begin 蕬$蕮 end ", "<H>\\f1\\fs48\\u34156?\\par\\f1\\fs48\\u34158?<T>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(testing::Converted(c.text, OutputOption::PinyinFont), Expand(c.expected)) << c.text;
  }
}

}  // namespace
}  // namespace quillet
