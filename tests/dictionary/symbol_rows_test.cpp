/*
 * Checks what the symbol pass alone makes of short texts in each output option, together with a
 * few of the stored rows behind it. Two small wrappers fix the option and convert the text in and
 * out, and the case tables go through them. The same input takes a different shape in each option:
 * ASCII letters stay bare in the first and are barred one by one in the second, while ASCII digits
 * get single bars in the first and turn into full-width digits in double bars in the second.
 */
#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace quillet {
namespace {

using testing::S;
using testing::Table;
using testing::U;

struct Case {
  const char* text;
  const char* expected;
};

std::string PinyinFontSymbols(const char* text) {
  return S(testing::SymbolPass(U(text), OutputOption::PinyinFont));
}
std::string PhoneticFieldSymbols(const char* text) {
  return S(testing::SymbolPass(U(text), OutputOption::PhoneticField));
}

TEST(PinyinFontSymbolRows, SetEachCharacterOffOnItsOwn) {
  const Case cases[] = {
      {"", ""},
      {"中文 abc\r\n", "中文 abc\r\n"},
      {"——", "|-||-|"},
      {"……", "|…||…|"},
      {"∞□－", "||∞||||□||||－||"},
      {"￥", "||＄||"},
      {"￥￥", "||＄||||＄||"},
      {"＄", "|＄|"},
      {"\"'", "|\"|'"},
      {"2008", "|2||0||0||8|"},
      {"２００８", "２００８"},
      {"ɑ", "a"},
      {"beɡin", "begin"},
      {"āńň\uE7C7\uE7C8", "|ā|ńň\uE7C7\uE7C8"},
      {"ｉ", "|ｉ|"},
      {"·—", "|·||-|"},
      {"\u30FB\u2015\u301C～", "\u30FB\u2015\u301C|～|"},
      {"‖∥", "|‖||∥|"},
      {"|￥|", "|||＄|||"},
      {"\u3000〈〉＂＜＞＠＾ⅰＡΑΒ", "\u3000〈〉＂＜＞＠＾ⅰ|Ａ|ΑΒ"},
      {"，。！？", "|，||。||！||？|"},
      {"ΥαㄅㄩⅫ⑳", "|Υ||α||ㄅ||ㄩ||Ⅻ|⑳"},
  };
  for (const Case& c : cases) EXPECT_EQ(PinyinFontSymbols(c.text), c.expected) << c.text;
}

// A repeated find can act again when the earlier replace still holds the character, which puts a
// second pair of bars round it. Row 351 looks for ￥ with its bars, so it depends on an earlier row
// having set them.
TEST(PinyinFontSymbolRows, RepeatedRowsAndTheYuanUnitSubstitution) {
  EXPECT_EQ(Table().DicFrom[211], Table().DicFrom[12]);
  EXPECT_EQ(Table().DicFrom[130], Table().DicFrom[34]);
  EXPECT_EQ(Table().DicFrom[139], Table().DicFrom[49]);
  EXPECT_EQ(Table().DicFrom[203], Table().DicFrom[70]);
  EXPECT_EQ(S(Table().DicTo[201]), "|\"|");
  EXPECT_EQ(S(Table().DicFrom[102]), "—");
  EXPECT_EQ(S(Table().DicTo[102]), "|-|");
  EXPECT_EQ(S(Table().DicFrom[351]), "|￥|");
  EXPECT_EQ(S(Table().DicTo[351]), "|＄|");
}

TEST(PhoneticFieldSymbolRows, WriteTheShapesLaterRowsFind) {
  const Case cases[] = {
      {"", ""},
      {"中文 \r\n", "中文 \r\n"},
      {"ab", "|a||b|"},
      {"begin", "|b||e||g||i||n|"},
      {"END", "|E||N||D|"},
      {"12", "||１||||２||"},
      {"１２", "１２"},
      {"|", "||｜||"},
      {"｜", "|｜|"},
      {"|ａ|", "||｜|||ａ|||｜||"},
      {"ê", "||｜||ê||｜||"},
      {"āü", "āü"},
      {"/", "||／||"},
      {"／", "|／|"},
      {"{x}", "||｛|||x|||｝||"},
      {"$＄", "|＄||＄|"},
      {"-－", "|￣|－"},
      {"#＃", "|＃|＃"},
      {"100%", "||１||||０||||０|||％|"},
      {"℃", "||℃||"},
      {"a:b", "|a|:|b|"},
      {"~～", "~|～|"},
      {"A.B", "|A||．||B|"},
      {"\\^_&", "||＼||||＾||||＿|||＆|"},
  };
  for (const Case& c : cases) EXPECT_EQ(PhoneticFieldSymbols(c.text), c.expected) << c.text;
}

// The bar is in the input but not among the characters checked, because the pass writes bars
// itself as delimiters.
TEST(PhoneticFieldSymbolRows, LeaveNoMarkupCharacterOfTheUser) {
  const std::string after = PhoneticFieldSymbols("^#_%&$\\{}|");
  for (char markup : std::string("^#_%&$\\{}")) {
    EXPECT_EQ(after.find(markup), std::string::npos) << markup;
  }
}

}  // namespace
}  // namespace quillet
