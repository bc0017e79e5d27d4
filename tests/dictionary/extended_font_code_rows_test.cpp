// Font-code rows of the extended characters, 81658-92750, and the first
// option's conversions of extended characters.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/core/engine/conversion.h"
#include "app/core/text/codepage936.h"
#include "dictionary/extended_font_codes.h"
#include "tests/support/test_support.h"

namespace quillet {
namespace {

using testing::S;
using testing::Table;
using testing::U;

constexpr int kFirst = 81658;
constexpr int kLast = 92750;

std::u16string FontCode(int codePoint) {
  return u"\\f1\\fs48\\u" + U(std::to_string(codePoint)) + u"?";
}

// Every font-code row finds exactly what its reading row writes, and writes
// the code point of the reading row's character; every reading row of the
// range has its twin.
TEST(ExtendedFontCodeRows, EveryRowIsTheTwinOfItsReadingRow) {
  const DictionaryTable& table = Table();
  int checked = 0;
  for (int p = kFirst; p <= kLast; ++p) {
    const int reading = p - kExtendedFontCodeOffset;
    SCOPED_TRACE(p);
    ASSERT_TRUE(table.IsSet(p));
    ASSERT_TRUE(table.IsSet(reading));
    const std::u16string& character = table.DicFrom[reading];
    ASSERT_EQ(character.size(), 1u);
    EXPECT_EQ(table.DicFrom[p], table.DicTo[reading]);
    EXPECT_EQ(table.DicTo[p], FontCode(character[0]));
    // The bare group: "^", reading, "#", the character, "_".
    const std::u16string& find = table.DicFrom[p];
    ASSERT_GE(find.size(), 4u);
    EXPECT_EQ(find.front(), u'^');
    EXPECT_EQ(find.substr(find.size() - 3), u"#" + character + u"_");
    ++checked;
  }
  EXPECT_EQ(checked, 11093);
}

TEST(ExtendedFontCodeRows, BlocksAreFullAndTheGapsEmpty) {
  struct Block {
    int first, last, rows;
  };
  const Block blocks[] = {
      {81658, 82000, 343},   {82001, 83000, 1000}, {83001, 84000, 1000}, {84001, 85000, 1000},
      {85001, 86000, 1000}, {86001, 87000, 1000}, {87001, 88000, 1000}, {88001, 89000, 1000},
      {89001, 90000, 1000}, {90001, 91000, 1000}, {91001, 92000, 1000}, {92001, 92750, 750},
  };
  const DictionaryTable& table = Table();
  for (const Block& b : blocks) {
    EXPECT_EQ(testing::CountSetRows(b.first, b.last), b.rows) << b.first << "-" << b.last;
  }
  for (int p = 78341; p <= 81657; ++p) EXPECT_FALSE(table.IsSet(p)) << p;
  for (int p = 92751; p <= 93339; ++p) EXPECT_FALSE(table.IsSet(p)) << p;
}

// GBK code order, each character once; 曒 and 鹥 are the two that stand out
// of order, each in the same place as its reading row.
TEST(ExtendedFontCodeRows, CharactersRiseInGbkOrderButTwo) {
  const DictionaryTable& table = Table();
  std::set<char16_t> seen;
  std::string previous;
  for (int p = kFirst; p <= kLast; ++p) {
    const std::u16string character = table.DicFrom[p - kExtendedFontCodeOffset];
    ASSERT_EQ(character.size(), 1u) << p;
    EXPECT_TRUE(seen.insert(character[0]).second) << p;
    const std::string code = EncodeCp936(character);
    ASSERT_EQ(code.size(), 2u) << p;
    if (p == 85109 || p == 92623) {
      EXPECT_LT(code, previous) << p;
      continue;
    }
    EXPECT_LT(previous, code) << p;
    previous = code;
  }
  EXPECT_EQ(table.DicFrom[85109 - kExtendedFontCodeOffset], u"曒");
  EXPECT_EQ(table.DicFrom[92623 - kExtendedFontCodeOffset], u"鹥");
}

TEST(ExtendedFontCodeRows, StatedRows) {
  struct Row {
    int position;
    const char* character;
    const char* reading;  // nullptr: only the character and code point are stated
    int codePoint;
  };
  const Row rows[] = {
      {81658, "丂", "yú", 19970},    {81999, "僛", "qī", 20699},    {82000, "僜", "dèng", 20700},
      {82001, "僝", "zhuàn", 20701}, {82010, "僫", "è", 20715},     {82011, "僯", "lǐn", 20719},
      {82012, "僰", "bó", 20720},    {82044, "儢", "lǚ", 20770},    {82187, "剠", "luè", 21088},
      {82272, "勴", "lǜ", 21236},    {82323, "卛", "lǜ", 21339},    {82452, "咗", "zuo", 21655},
      {82645, "噃", "bo", 22083},    {82658, "噖", "yín", 22102},   {82695, "嚛", "yo", 22171},
      {82696, "嚜", "me", 22172},    {82767, "圙", "luè", 22297},   {82829, "垏", "lǜ", 22415},
      {82999, "墘", "qián", 22680},  {83000, "墛", "wèi", 22683},   {83001, "墝", "qiào", 22685},
      {83010, "墪", "dūn", 22698},   {83011, "墫", "zūn", 22699},   {83012, "墬", "dì", 22700},
      {83515, "寠", "lǜ", 23520},    {83526, "寽", "lǜ", 23549},    {83710, "嵂", "lǜ", 23874},
      {84000, "弸", "pēng", 24376},  {84001, "弻", "bì", 24379},    {84010, "彆", "biè", 24390},
      {84011, "彇", "xiāo", 24391},  {84012, "彉", "guō", 24393},   {84862, "斏", "", 25999},
      {85000, "暊", "xǔ", 26250},    {85001, "暋", "mín", 26251},   {85010, "暘", "yáng", 26264},
      {85011, "暙", "chūn", 26265},  {85012, "暚", "yáo", 26266},   {85109, "曒", "jiǎo", 26322},
      {86000, "烞", nullptr, 28894}, {86001, "烠", "huí", 28896},   {86010, "烳", "pǔ", 28915},
      {86011, "烵", "zhuó", 28917},  {86012, "烶", nullptr, 28918}, {86233, "爳", "han", 29235},
      {86856, "癦", "", 30310},      {87000, "睟", nullptr, 30559}, {87001, "睠", "juàn", 30560},
      {87010, "睱", "xiá", 30577},   {87011, "睲", "xǐng", 30578},  {87012, "睳", nullptr, 30579},
      {88000, "綩", "wǎn", 32169},   {88001, "綪", "qiàn", 32170},  {88088, "繂", "lǜ", 32322},
      {88279, "翿", "dào", 32767},   {88280, "耂", "lǎo", 32770},   {88468, "膐", "lǚ", 33168},
      {88827, "葎", "lǜ", 33870},    {89000, "蕫", "dǒng", 34155},  {89001, "蕬", "sī", 34156},
      {89070, "藘", "lǘ", 34264},    {89451, "衂", "nǜ", 34882},    {90000, "谺", "xiā", 35898},
      {90001, "谻", "jí", 35899},    {90591, "郘", "lǚ", 37080},    {91000, "鍿", "zī", 37759},
      {91001, "鎀", "xiū", 37760},   {91154, "鑢", "lǜ", 37986},    {91491, "鞡", "la", 38817},
      {91697, "餎", "le", 39182},    {91755, "饹", "le", 39289},    {91792, "馿", "lǘ", 39359},
      {92000, "鬕", "mà", 39701},    {92001, "鬖", "sān", 39702},   {92009, "鬞", "náng", 39710},
      {92010, "鬠", "kuò", 39712},   {92011, "鬡", "níng", 39713},  {92012, "鬤", "níng", 39716},
      {92491, "鷜", "lǘ", 40412},    {92616, "麼", "me", 40636},    {92623, "鹥", "yī", 40549},
      {92750, "龥", "yuè", 40869},
  };
  const DictionaryTable& table = Table();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.position);
    const std::u16string character = U(r.character);
    EXPECT_EQ(table.DicFrom[r.position - kExtendedFontCodeOffset], character);
    if (r.reading != nullptr) {
      EXPECT_EQ(S(table.DicFrom[r.position]), std::string("^") + r.reading + "#" + r.character + "_");
    }
    EXPECT_EQ(table.DicTo[r.position], FontCode(r.codePoint));
  }
}

// Whole conversions with the first option: no begin or end word, so the
// output is the converted characters alone.
TEST(ExtendedFontCodeRows, FirstOptionConversions) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"丂", "\\f1\\fs48\\u19970?"},
      {"僛僜僝", "\\f1\\fs48\\u20699?\\f1\\fs48\\u20700?\\f1\\fs48\\u20701?"},
      // Every occurrence, in the order of the text.
      {"僝僟僝", "\\f1\\fs48\\u20701?\\f1\\fs48\\u20703?\\f1\\fs48\\u20701?"},
      // Between annotated units: the bare group is found, and no bar is left.
      {"啊丂啊", "\\f3\\fs48\\u21834?\\f1\\fs48\\u19970?\\f3\\fs48\\u21834?"},
      {"中僝国", "\\f3\\fs48\\u20013?\\f1\\fs48\\u20701?\\f3\\fs48\\u22269?"},
      {"天下鎀长", "\\f3\\fs48\\u22825?\\f3\\fs48\\u19979?\\f1\\fs48\\u37760?\\f3\\fs48\\u38271?"},
      // An extended character splits a word: 一 keeps its default reading.
      {"一谻个", "\\f3\\fs48\\u19968?\\f1\\fs48\\u35899?\\f3\\fs48\\u20010?"},
      // The "?" ends the number: a following digit stays text.
      {"僝5$", "\\f1\\fs48\\u20701?5\\par"},
      {"a鎀1字", "a\\f1\\fs48\\u37760?1\\f3\\fs48\\u23383?"},
      {"僝 僟", "\\f1\\fs48\\u20701?\\f1\\fs48\\u20703?"},
      {"僝\r\n僟", "\\f1\\fs48\\u20701?\r\n\\f1\\fs48\\u20703?"},
      {"#僝_", "#\\f1\\fs48\\u20701?_"},
      // Readings out of the ordinary are matched as written.
      {"咗儢勴", "\\f1\\fs48\\u21655?\\f1\\fs48\\u20770?\\f1\\fs48\\u21236?"},
      {"斏癦", "\\f1\\fs48\\u25999?\\f1\\fs48\\u30310?"},
      {"曒爳麼鹥", "\\f1\\fs48\\u26322?\\f1\\fs48\\u29235?\\f1\\fs48\\u40636?\\f1\\fs48\\u40549?"},
      // Unsigned above 32767.
      {"翿耂", "\\f1\\fs48\\u32767?\\f1\\fs48\\u32770?"},
      {"鬠鬡鬤", "\\f1\\fs48\\u39712?\\f1\\fs48\\u39713?\\f1\\fs48\\u39716?"},
      {"龥", "\\f1\\fs48\\u40869?"},
      // Characters without a reading row keep no font code: the document
      // writes them as themselves, in Unicode escapes.
      {"個僞僝", "\\u20491?\\u20702?\\f1\\fs48\\u20701?"},
      {"綫綬綯", "\\f1\\fs48\\u32171?\\u32172?\\f1\\fs48\\u32175?"},
      {"鎁鎂鎃", "\\f1\\fs48\\u37761?\\u-27774?\\f1\\fs48\\u37763?"},
      {"暢朸鬢魚龍", "\\u26274?\\u26424?\\u-25822?\\u-25766?\\u-24691?"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(testing::Converted(c.text, OutputOption::PinyinFont), c.expected) << c.text;
  }
}

// Only the exact group that the reading row writes is converted.
TEST(ExtendedFontCodeRows, OnlyTheWholeGroupMatches) {
  const DictionaryTable& table = Table();
  const char* untouched[] = {"^qiān#綪_", "^qiàn#綫_", "^xiū#鎀", "^xiù#鎀_"};
  for (const char* text : untouched) {
    EXPECT_EQ(S(testing::ApplyRange(table, U(text), 81658, 92750)), text);
  }
}

TEST(ExtendedFontCodeRows, SecondOptionWritesNoFontCode) {
  const std::u16string out =
      Convert(Table(), u"begin綪鎀僝end", OutputOption::PhoneticField);
  EXPECT_EQ(out.find(u"\\fs48\\u"), std::u16string::npos);
}

}  // namespace
}  // namespace quillet
