/*
 * Checks the rows that put bars around single hanzi and the row after them that deletes spaces.
 * Fixed anchor positions are compared first; then a walk over the whole run derives each expected
 * code from the one before it, so the table is measured against GB2312 order and not against
 * itself. The remaining tests apply row ranges to short texts, where row order shows: the space
 * row stands behind the brackets and ahead of the reading section.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/core/text/codepage936.h"
#include "tests/support/test_support.h"

namespace quillet {
namespace {

using testing::ApplyRange;
using testing::HexBytes;
using testing::S;
using testing::Table;
using testing::U;

constexpr int kFirstBracketRow = 10002;
constexpr int kLastBracketRow = 16765;
constexpr int kBracketMarkerRow = 14331;
constexpr int kSpaceRemovalRow = 16766;
constexpr int kReadingMarkerRow = 16767;

// The GB2312 hanzi code after `code`: cells A1..FE of rows B0..F7, with no
// hanzi at D7FA..D7FE.
std::string NextHanziCode(const std::string& code) {
  // unsigned char keeps the comparisons right where plain char is signed: 0xD7 would otherwise
  // arrive as a negative value and never equal the literal.
  unsigned char row = code[0], cell = code[1];
  // D7F9 jumps over five cells to D8A1; elsewhere a full row ends at FE, so B0FE is followed by
  // B1A1. F7FE gives F8A1, the value the walk below ends on.
  if (row == 0xD7 && cell == 0xF9) return "\xD8\xA1";
  if (cell == 0xFE) return {static_cast<char>(row + 1), static_cast<char>(0xA1)};
  return {static_cast<char>(row), static_cast<char>(cell + 1)};
}

// Many anchors sit where an offset would show: at row ends such as CFFE to D0A1, at the jump from
// D7F9 to D8A1, and on both sides of the marker, where 14330 and 14332 hold neighbouring codes.
TEST(Gb2312BracketRows, Anchors) {
  const struct {
    int position;
    const char* hanzi;
    const char* code;
  } anchors[] = {
      {13001, "霄", "CFF6"}, {13009, "晓", "CFFE"}, {13010, "小", "D0A1"}, {13100, "宣", "D0FB"},
      {13500, "盏", "D5B5"}, {13755, "坐", "D7F8"}, {13756, "座", "D7F9"}, {13757, "亍", "D8A1"},
      {13929, "亠", "D9EF"}, {14000, "谪", "DAD8"}, {14001, "谫", "DAD9"}, {14330, "蕺", "DEAA"},
      {14332, "瞢", "DEAB"}, {14500, "啧", "DFF5"}, {15000, "宓", "E5B5"}, {15001, "宥", "E5B6"},
      {15500, "暧", "EAD3"}, {15999, "镳", "EFF0"}, {16000, "锺", "EFF1"}, {16001, "矧", "EFF2"},
      {16013, "稔", "EFFE"}, {16014, "稹", "F0A1"}, {16071, "疒", "F0DA"}, {16107, "瘙", "F0FE"},
      {16108, "瘛", "F1A1"}, {16141, "衤", "F1C2"}, {16202, "颉", "F2A1"}, {16215, "虍", "F2AE"},
      {16296, "蟆", "F3A1"}, {16390, "簟", "F4A1"}, {16484, "酢", "F5A1"}, {16578, "觥", "F6A1"},
      {16672, "鳌", "F7A1"}, {16723, "髟", "F7D4"}, {16765, "齄", "F7FE"},
  };
  for (const auto& a : anchors) {
    const std::u16string& find = Table().DicFrom[a.position];
    EXPECT_EQ(S(find), a.hanzi) << a.position;
    EXPECT_EQ(HexBytes(EncodeCp936(find)), a.code) << a.position;
    EXPECT_EQ(Table().DicTo[a.position], u"|" + find + u"|") << a.position;
  }
}

// One row per GB2312 hanzi, in code order, no gap and no repeat, from 啊 to 齄;
// the marker takes one position inside the run.
TEST(Gb2312BracketRows, CoverEveryHanziOnceInCodeOrder) {
  std::string expected = "\xB0\xA1";
  int rows = 0;
  for (int p = kFirstBracketRow; p <= kLastBracketRow; ++p) {
    if (p == kBracketMarkerRow) continue;
    const std::u16string& find = Table().DicFrom[p];
    // ASSERT stops at the first break; one missing row would otherwise make the rows behind it
    // fail too.
    ASSERT_EQ(find.size(), 1u) << p;
    ASSERT_EQ(HexBytes(EncodeCp936(find)), HexBytes(expected)) << p;
    EXPECT_EQ(Table().DicTo[p], u"|" + find + u"|") << p;
    expected = NextHanziCode(expected);
    ++rows;
  }
  // 72 rows of 94 cells make 6768, less the five empty cells 6763; the span of 6764 positions has
  // one more for the marker.
  EXPECT_EQ(rows, 6763);
  EXPECT_EQ(HexBytes(expected), "F8A1");
}

TEST(Gb2312BracketRows, MarkerAndSpaceRemovalRows) {
  const std::u16string bracket_note = U("***此处原来从亠=>蕺400字FC上下错位***");
  const std::u16string reading_note = U("***以下是文件体开始加注拼音***");
  EXPECT_EQ(bracket_note.size(), 25u);
  EXPECT_EQ(reading_note.size(), 18u);
  EXPECT_EQ(Table().DicFrom[kBracketMarkerRow], bracket_note);
  EXPECT_EQ(Table().DicTo[kBracketMarkerRow], bracket_note);
  EXPECT_EQ(Table().DicFrom[kReadingMarkerRow], reading_note);
  EXPECT_EQ(Table().DicTo[kReadingMarkerRow], reading_note);

  // Deletion is stored as an empty replace, so IsSet has to tell such a row from a position that
  // was never filled.
  EXPECT_TRUE(Table().IsSet(kSpaceRemovalRow));
  EXPECT_EQ(Table().DicFrom[kSpaceRemovalRow], u" ");
  EXPECT_EQ(Table().DicTo[kSpaceRemovalRow], u"");

  // Every position of 13001-16767 is set: 1,000 stores per filler, no holes.
  for (int p = 13001; p <= kReadingMarkerRow; ++p) EXPECT_TRUE(Table().IsSet(p)) << p;
}

TEST(Gb2312BracketRows, SetHanziOffAndDeleteOnlyAsciiSpaces) {
  const struct {
    const char* text;
    int first;
    int last;
    const char* expected;
  } cases[] = {
      {"霄霄", 13001, 13001, "|霄||霄|"},
      {"|霄|", 13001, 13001, "||霄||"},    // already between bars: bracketed again
      {"座亍", 13001, 16000, "|座||亍|"},  // the level boundary needs no row
      {"硝矧", 13001, 16000, "硝矧"},      // outside 13001-16000
      {"矧矬", 16001, 16002, "|矧||矬|"},
      {"蕺瞢", 14330, 14332, "|蕺||瞢|"},
      // The markers' own notes no longer match once their hanzi are bracketed.
      {"***此处原来从亠=>蕺400字FC上下错位***", 10002, 14331,
       "***|此||处||原||来||从||亠|=>|蕺|400|字|FC|上||下||错||位|***"},
      {"***以下是文件体开始加注拼音***", 10002, kReadingMarkerRow,
       "***|以||下||是||文||件||体||开||始||加||注||拼||音|***"},
      {"   ", 10002, kSpaceRemovalRow, ""},
      {"霄 晓", 10002, kSpaceRemovalRow, "|霄||晓|"},
      {"霄\t\u3000\u00A0\r\n晓", 10002, kSpaceRemovalRow, "|霄|\t\u3000\u00A0\r\n|晓|"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(S(ApplyRange(Table(), U(c.text), c.first, c.last)), c.expected)
        << c.text << " rows " << c.first << "-" << c.last;
  }
}

// The start word survives spaces typed into it, in both options' shapes.
TEST(Gb2312BracketRows, SpacesDoNotSplitTheStartWord) {
  EXPECT_EQ(testing::Through("be gin", OutputOption::PinyinFont), "begin");
  EXPECT_EQ(testing::Through("be gin", OutputOption::PhoneticField), "|b||e||g||i||n|");
}

}  // namespace
}  // namespace quillet
