// The extended reading rows 51658-62750: one bare annotation group per
// extended character, built from the shared list of readings.
#include "dictionary/extended_readings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/core/engine/passes.h"
#include "app/core/text/codepage936.h"
#include "tests/support/test_support.h"

namespace quillet {
namespace {

using testing::kToneLetters;
using testing::S;
using testing::Table;
using testing::Through;
using testing::U;

// 1 to 4 for a marked reading, 0 for an unmarked one, -1 for an empty one.
int Tone(std::u16string_view reading) {
  // An empty reading has to leave first: without this line it would match no tone letter and fall
  // through to 0, the value kept for neutral readings such as "zuo".
  if (reading.empty()) return -1;
  for (int t = 0; t < 4; ++t) {
    // The index of the matching tone set plus one is the result, so "yú" gives 2. The first match
    // wins; a reading with two marks is not noticed here but by the marks count in ReadingForm.
    if (reading.find_first_of(kToneLetters[t]) != std::u16string_view::npos) return t + 1;
  }
  return 0;
}

// The reading with its tone mark taken off (ü stays ü).
std::u16string Syllable(std::u16string_view reading) {
  // Relies on each entry of kToneLetters listing its letters in the order a, e, i, o, u, ü,
  // because the index of a match picks the plain letter. "zhuàn" becomes "zhuan" and "lǜ" becomes
  // "lü". Letters without a mark are copied as they are, and an empty reading stays empty.
  std::u16string out;
  for (char16_t c : reading) {
    char16_t base = c;
    for (const auto& letters : kToneLetters) {
      const auto at = letters.find(c);
      if (at != std::u16string_view::npos) base = u"aeiouü"[at];
    }
    out += base;
  }
  return out;
}

// The reading inside a stored replace text "^" reading "#" X "_".
std::u16string_view ReadingOf(const std::u16string& replace) {
  // Skips the leading "^" and drops the three closing characters "#", X and "_". "^yú#丂_" has 6
  // characters, so 2 remain; "^#斏_" has 4, so the view is empty. The text must be a whole group of
  // at least 4 characters, and because the view borrows from it, the string has to outlive the
  // result.
  return std::u16string_view(replace).substr(1, replace.size() - 4);
}

// Literal rows, written out independently of the list. SectionShape compares the table with
// ExtendedReadings(), so a wrong reading in that list would agree with itself there; only fixed
// text like this can expose it.
TEST(ExtendedReadingRows, PinnedRows) {
  const testing::StoredRow rows[] = {
      {51658, "丂", "^yú#丂_"},    {51826, "係", "^xì#係_"},    {51999, "僛", "^qī#僛_"},
      {52000, "僜", "^dèng#僜_"},  {52001, "僝", "^zhuàn#僝_"}, {52010, "僫", "^è#僫_"},
      {52011, "僯", "^lǐn#僯_"},   {52012, "僰", "^bó#僰_"},    {52013, "僱", "^gù#僱_"},
      {52044, "儢", "^lǚ#儢_"},    {52187, "剠", "^luè#剠_"},   {52250, "勑", "^lài#勑_"},
      {52251, "勓", "^kài#勓_"},   {52252, "勔", "^miǎn#勔_"},  {52272, "勴", "^lǜ#勴_"},
      {52321, "単", "^dān#単_"},   {52323, "卛", "^lǜ#卛_"},    {52362, "厳", "^yán#厳_"},
      {52452, "咗", "^zuo#咗_"},   {52583, "営", "^yíng#営_"},  {52616, "嘆", "^tàn#嘆_"},
      {52645, "噃", "^bo#噃_"},    {52695, "嚛", "^yo#嚛_"},    {52696, "嚜", "^me#嚜_"},
      {52767, "圙", "^luè#圙_"},   {52800, "坔", "^dì#坔_"},    {52801, "坕", "^jīng#坕_"},
      {52802, "坖", "^jì#坖_"},    {52829, "垏", "^lǜ#垏_"},    {52854, "垺", "^fóu#垺_"},
      {52999, "墘", "^qián#墘_"},  {53000, "墛", "^wèi#墛_"},   {53001, "墝", "^qiào#墝_"},
      {53010, "墪", "^dūn#墪_"},   {53011, "墫", "^zūn#墫_"},   {53012, "墬", "^dì#墬_"},
      {53039, "壎", "^xūn#壎_"},   {53047, "壜", "^tán#壜_"},   {53350, "嫄", "^yuán#嫄_"},
      {53351, "嫅", "^jiē#嫅_"},   {53352, "嫆", "^róng#嫆_"},  {53425, "嬬", "^nòu#嬬_"},
      {53426, "嬭", "^ěr#嬭_"},    {53461, "孭", "^mē#孭_"},    {53482, "実", "^shí#実_"},
      {53515, "寠", "^lǜ#寠_"},    {53517, "寧", "^níng#寧_"},  {53526, "寽", "^lǜ#寽_"},
      {53534, "尒", "^ěr#尒_"},    {53535, "尓", "^ěr#尓_"},    {53632, "峏", "^ér#峏_"},
      {53710, "嵂", "^lǜ#嵂_"},    {53909, "庅", "^mē#庅_"},    {53977, "弍", "^èr#弍_"},
      {53979, "弐", "^èr#弐_"},    {54000, "弸", "^pēng#弸_"},  {54001, "弻", "^bì#弻_"},
      {54010, "彆", "^biè#彆_"},   {54011, "彇", "^xiāo#彇_"},  {54012, "彉", "^guō#彉_"},
      {54862, "斏", "^#斏_"},      {55000, "暊", "^xǔ#暊_"},    {55001, "暋", "^mín#暋_"},
      {55010, "暘", "^yáng#暘_"},  {55011, "暙", "^chūn#暙_"},  {55012, "暚", "^yáo#暚_"},
      {55066, "曥", "^lǘ#曥_"},    {55089, "朒", "^nǜ#朒_"},    {55108, "朷", "^mù#朷_"},
      {55109, "曒", "^jiǎo#曒_"},  {55110, "櫈", "^dèng#櫈_"},  {55123, "櫖", "^lǜ#櫖_"},
      {55192, "欸", "^ě#欸_"},     {55305, "氀", "^lǘ#氀_"},    {56000, "烞", "^pò#烞_"},
      {56001, "烠", "^huí#烠_"},   {56010, "烳", "^pǔ#烳_"},    {56011, "烵", "^zhuó#烵_"},
      {56012, "烶", "^tǐng#烶_"},  {56033, "焒", "^lǚ#焒_"},    {56201, "爈", "^lǜ#爈_"},
      {56233, "爳", "^han#爳_"},   {56331, "狛", "^bó#狛_"},    {56332, "狜", "^kǔ#狜_"},
      {56645, "瓈", "^li#瓈_"},    {56732, "畧", "^luè#畧_"},   {56856, "癦", "^#癦_"},
      {57000, "睟", "^zuì#睟_"},   {57001, "睠", "^juàn#睠_"},  {57169, "硸", "^nuè#硸_"},
      {57440, "稤", "^luě#稤_"},   {58000, "綩", "^wǎn#綩_"},   {58001, "綪", "^qiàn#綪_"},
      {58012, "緃", "^zōng#緃_"},  {58039, "緵", "^zōng#緵_"},  {59000, "蕫", "^dǒng#蕫_"},
      {59001, "蕬", "^sī#蕬_"},    {59004, "蕰", "^wēn#蕰_"},   {59013, "薀", "^wēn#薀_"},
      {60000, "谺", "^xiā#谺_"},   {60001, "谻", "^jí#谻_"},    {60076, "貭", "^zhì#貭_"},
      {60077, "貮", "^èr#貮_"},    {60218, "跩", "^zhuǎi#跩_"}, {60276, "蹓", "^liū#蹓_"},
      {60494, "迴", "^huí#迴_"},   {60500, "迾", "^liè#迾_"},   {60501, "迿", "^xùn#迿_"},
      {60503, "逈", "^jiǒng#逈_"}, {60507, "逘", "^yǐ#逘_"},    {60508, "逜", "^wǔ#逜_"},
      {60591, "郘", "^lǚ#郘_"},    {60700, "醠", "^àng#醠_"},   {60800, "鉌", "^hé#鉌_"},
      {60899, "鋢", "^luè#鋢_"},   {61000, "鍿", "^zī#鍿_"},    {61001, "鎀", "^xiū#鎀_"},
      {61009, "鎌", "^lián#鎌_"},  {61010, "鎍", "^sè#鎍_"},    {61011, "鎎", "^kài#鎎_"},
      {61014, "鎒", "^nòu#鎒_"},   {61154, "鑢", "^lǜ#鑢_"},    {61251, "闎", "^quán#闎_"},
      {61401, "霝", "^líng#霝_"},  {61491, "鞡", "^la#鞡_"},    {61500, "鞮", "^dī#鞮_"},
      {61501, "鞱", "^tāo#鞱_"},   {61510, "鞼", "^guì#鞼_"},   {61697, "餎", "^le#餎_"},
      {61754, "饸", "^hé#饸_"},    {61755, "饹", "^le#饹_"},    {61792, "馿", "^lǘ#馿_"},
      {61825, "駬", "^ěr#駬_"},    {61950, "髎", "^liáo#髎_"},  {62000, "鬕", "^mà#鬕_"},
      {62001, "鬖", "^sān#鬖_"},   {62005, "鬚", "^xū#鬚_"},    {62009, "鬞", "^náng#鬞_"},
      {62010, "鬠", "^kuò#鬠_"},   {62011, "鬡", "^níng#鬡_"},  {62012, "鬤", "^níng#鬤_"},
      {62013, "鬦", "^dòu#鬦_"},   {62026, "鬸", "^liù#鬸_"},   {62035, "魋", "^tuí#魋_"},
      {62073, "魻", "^xiā#魻_"},   {62074, "魼", "^qū#魼_"},    {62100, "鮝", "^xiǎng#鮝_"},
      {62300, "鳫", "^yàn#鳫_"},   {62375, "鵊", "^jiá#鵊_"},   {62376, "鵋", "^jì#鵋_"},
      {62471, "鷄", "^jī#鷄_"},    {62491, "鷜", "^lǘ#鷜_"},    {62563, "鹢", "^yì#鹢_"},
      {62564, "鹮", "^huán#鹮_"},  {62611, "麵", "^miàn#麵_"},  {62616, "麼", "^me#麼_"},
      {62622, "黇", "^tiān#黇_"},  {62623, "鹥", "^yī#鹥_"},    {62624, "黈", "^tǒu#黈_"},
      {62713, "齢", "^líng#齢_"},  {62749, "龤", "^xié#龤_"},   {62750, "龥", "^yuè#龥_"},
  };
  testing::ExpectStoredRows(rows);
}

TEST(ExtendedReadingRows, SectionShape) {
  const std::u16string marker = U("***传统文化繁体用字部分GBK***");
  EXPECT_EQ(Table().DicFrom[46738], marker);
  EXPECT_EQ(Table().DicTo[46738], marker);
  // The section heading is a row too. Its find and replace texts are equal, so applying it must
  // leave the heading unchanged.
  EXPECT_EQ(testing::ApplyRange(Table(), marker, 46738, 46738), marker);
  for (int p = 46739; p <= 51657; ++p) ASSERT_FALSE(Table().IsSet(p)) << p;
  for (int p = 62751; p < 70000; ++p) ASSERT_FALSE(Table().IsSet(p)) << p;

  const auto list = ExtendedReadings();
  // 62750 - 51658 + 1 = 11093, one entry for each position. The assertion stops the test before
  // the loop if the list has another length.
  ASSERT_EQ(list.size(), 11093u);
  std::set<char16_t> seen;
  std::string previous_code;
  std::vector<int> out_of_order;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const ExtendedReading& e = list[i];
    const int p = kFirstExtendedReadingRow + static_cast<int>(i);
    // The list must be dense and in row order: entry 0 is row 51658 and entry 11092 is row 62750.
    // A gap or a swap would shift each later comparison, hence the assertion.
    ASSERT_EQ(e.position, p);
    const std::u16string find(1, e.character);
    ASSERT_EQ(Table().DicFrom[p], find) << p;
    ASSERT_EQ(Table().DicTo[p], AnnotationGroup(e)) << p;
    // Spells the group out by hand beside the AnnotationGroup comparison, so that a change of
    // format in the helper cannot pass just because the table uses the same helper.
    ASSERT_EQ(Table().DicTo[p], u"^" + std::u16string(e.reading) + u"#" + find + u"_") << p;
    EXPECT_TRUE(seen.insert(e.character).second) << "second row for the character at " << p;
    // An extended character: a two-byte code outside the GB2312 hanzi block.
    const std::string code = EncodeCp936(find);
    // Both bytes are read just below, so a code of another length has to end the test here.
    ASSERT_EQ(code.size(), 2u) << p;
    // Plain char may be signed, in which case 0xB0 would compare as a negative number; the cast
    // keeps the range checks valid.
    const auto lead = static_cast<unsigned char>(code[0]);
    const auto trail = static_cast<unsigned char>(code[1]);
    EXPECT_FALSE(lead >= 0xB0 && lead <= 0xF7 && trail >= 0xA1) << p;
    // Compares with the direct predecessor, and previous_code moves on even after a drop. A single
    // misplaced low code is therefore reported once: after FB70 at row 62623 the next code is
    // higher again, so row 62624 is not listed. Equal codes are not reported here; the seen set
    // catches repeats.
    if (code < previous_code) out_of_order.push_back(p);
    previous_code = code;
  }
  // 曒 (95DD) waits behind the 633-code hole; 鹥 (FB70) stands among FC56/FC57.
  EXPECT_EQ(out_of_order, (std::vector<int>{55109, 62623}));
  EXPECT_EQ(EncodeCp936(Table().DicFrom[51658]), "\x81\x40");
  EXPECT_EQ(EncodeCp936(Table().DicFrom[62750]), "\xFD\x9B");

  // Both bounds are inclusive, so 54001 to 54003 gives three entries. Bounds outside the section
  // are clipped to the rows that exist: 0 to 51658 leaves just the first row, and a range wholly
  // behind the section is empty.
  EXPECT_EQ(ExtendedReadings(54001, 54003).size(), 3u);
  EXPECT_EQ(ExtendedReadings(54001, 54003).front().position, 54001);
  EXPECT_TRUE(ExtendedReadings(62751, 70000).empty());
  EXPECT_EQ(ExtendedReadings(0, 51658).size(), 1u);
}

TEST(ExtendedReadingRows, ReadingForm) {
  // Every reading is one syllable with one precomposed tone letter, but for
  // two empty ones and ten of the neutral tone.
  const std::set<int> empty = {54862, 56856};
  const std::set<int> unmarked = {52452, 52645, 52695, 52696, 56233,
                                  56645, 61491, 61697, 61755, 62616};
  // Rows whose syllable comes out as "lue" or "nue", for example "luè" at 52187 and "nuè" at
  // 57169.
  const std::set<int> plain_u_lue = {52187, 52767, 56732, 57169, 57440, 60899};
  for (int p = kFirstExtendedReadingRow; p <= kLastExtendedReadingRow; ++p) {
    const std::u16string_view reading = ReadingOf(Table().DicTo[p]);
    const int tone = Tone(reading);
    // Comparing two truth values checks both directions: a listed row that has gained a reading
    // fails, and so does an unlisted row that has lost its own. The neutral tone and the lue/nue
    // rows are checked the same way.
    EXPECT_EQ(tone == -1, empty.count(p) == 1) << p;
    EXPECT_EQ(tone == 0, unmarked.count(p) == 1) << p;
    int marks = 0;
    for (char16_t c : reading) {
      const bool tone_letter = Tone(std::u16string_view(&c, 1)) > 0;
      marks += tone_letter;
      // v is refused because it is a common keyboard spelling of ü, which would slip through as an
      // ordinary letter.
      EXPECT_TRUE((c >= u'a' && c <= u'z' && c != u'v') || c == u'ü' || tone_letter)
          << p << " " << S(reading);
    }
    // An upper bound is enough: a row that is neither empty nor listed as unmarked already has a
    // tone above 0, so it carries exactly one mark.
    EXPECT_LE(marks, 1) << p;
    const std::u16string syllable = Syllable(reading);
    // ü only after l and n, always with a tone letter; lüe and nüe are
    // written with u.
    if (syllable.find(u'ü') != std::u16string::npos) {
      EXPECT_TRUE(syllable == u"lü" || syllable == u"nü") << p << " " << S(reading);
      // Looks at the reading, not the syllable. "lǜ" reduces to "lü" but holds the single letter
      // ǜ, so a plain ü found here would mean that the tone mark is missing or sits on another
      // letter.
      EXPECT_EQ(reading.find(u'ü'), std::u16string_view::npos) << p;
    }
    EXPECT_EQ(syllable == u"lue" || syllable == u"nue", plain_u_lue.count(p) == 1) << p;
    // Readings made of nasals alone, without a vowel, are not used in this section.
    for (const char* syllabic : {"m", "n", "ng", "hm", "hng"})
      EXPECT_NE(S(syllable), syllabic) << p;
  }
}

// The figures of a block can be checked against its size: 82 + 70 + 76 + 115 = 343 rows for
// 51658-52000. In the last line, which spans the whole section, the tones add up to 11081, and 10
// unmarked and 2 empty readings complete the 11093.
TEST(ExtendedReadingRows, CountsPerBlock) {
  // -1 where no figure is fixed for the block.
  const struct {
    int first, last;
    // Counts of rows for tones 1 to 4, in that order.
    int tones[4];
    // The first three count rows; readings and syllables count distinct values. Tones keep
    // readings apart but not syllables, so "lǚ" and "lǜ" are two readings and one syllable.
    int unmarked, empty, u_umlaut, readings, syllables;
  } blocks[] = {
      {51658, 52000, {82, 70, 76, 115}, 0, 0, 0, -1, -1},
      {52001, 52250, {57, 58, 41, 94}, 0, 0, 1, -1, 154},
      {52251, 52800, {145, 139, 84, 178}, 4, 0, 2, -1, -1},
      {52801, 53350, {141, 146, 88, 175}, 0, 0, 1, -1, -1},
      {53351, 54000, {167, 198, 96, 189}, 0, 0, 3, -1, -1},
      {54001, 55000, {-1, -1, -1, -1}, 0, 1, -1, 531, -1},
      {55001, 56000, {-1, -1, -1, -1}, 0, 0, -1, 540, -1},
      {56001, 57000, {-1, -1, -1, -1}, 2, 1, -1, 513, -1},
      {57001, 58000, {239, 269, 151, 341}, 0, 0, -1, -1, -1},
      {58001, 59000, {239, 300, 160, 301}, 0, 0, -1, -1, -1},
      {59001, 60000, {242, 309, 137, 312}, 0, 0, -1, -1, -1},
      {60001, 60500, {127, 141, 68, 164}, 0, 0, 0, 329, 223},
      {60501, 61000, {132, 144, 75, 149}, 0, 0, 1, 330, 227},
      {61001, 61500, {123, 138, 71, 167}, 1, 0, 1, 324, -1},
      {61501, 62000, {141, 145, 65, 147}, 2, 0, 1, 298, -1},
      {62001, 62375, {122, 107, 52, 94}, 0, 0, 0, -1, 167},
      {62376, 62750, {124, 120, 39, 91}, 1, 0, 1, -1, -1},
      {51658, 62750, {2802, 3076, 1701, 3502}, 10, 2, 28, -1, 392},
  };
  for (const auto& b : blocks) {
    int tones[4] = {};
    int unmarked = 0, empty = 0, u_umlaut = 0;
    std::set<std::u16string> readings, syllables;
    for (int p = b.first; p <= b.last; ++p) {
      const std::u16string_view reading = ReadingOf(Table().DicTo[p]);
      const int tone = Tone(reading);
      // Tones start at 1 and the array at 0. The guard keeps 0 and -1 from indexing in front of
      // it.
      if (tone > 0) ++tones[tone - 1];
      unmarked += tone == 0;
      empty += tone == -1;
      u_umlaut += reading.find_first_of(u"ǘǚǜ") != std::u16string_view::npos;
      // An empty reading would otherwise add an empty string to both sets and raise each distinct
      // count by one.
      if (!reading.empty()) {
        readings.emplace(reading);
        syllables.insert(Syllable(reading));
      }
    }
    const std::string where = std::to_string(b.first) + "-" + std::to_string(b.last);
    for (int t = 0; t < 4; ++t) {
      // Only the tone, ü, reading and syllable figures may be left open with -1; unmarked and
      // empty are compared for each block.
      if (b.tones[t] >= 0) EXPECT_EQ(tones[t], b.tones[t]) << where << " tone " << t + 1;
    }
    EXPECT_EQ(unmarked, b.unmarked) << where;
    EXPECT_EQ(empty, b.empty) << where;
    if (b.u_umlaut >= 0) EXPECT_EQ(u_umlaut, b.u_umlaut) << where;
    if (b.readings >= 0) EXPECT_EQ(static_cast<int>(readings.size()), b.readings) << where;
    if (b.syllables >= 0) EXPECT_EQ(static_cast<int>(syllables.size()), b.syllables) << where;
  }
}

TEST(ExtendedReadingRows, CoverTheCodeSpansOfTheirBlocks) {
  std::set<char16_t> with_row;
  for (const ExtendedReading& e : ExtendedReadings()) with_row.insert(e.character);
  // GBK code of every extended character of the unified block ("8140").
  std::vector<std::pair<std::string, char16_t>> extended;
  for (char16_t c = 0x4E00; c <= 0x9FA5; ++c) {
    const std::string bytes = EncodeCp936(std::u16string(1, c));
    // Skips whatever does not encode to a two-byte code, so that both bytes can be read below.
    if (bytes.size() != 2) continue;
    const auto lead = static_cast<unsigned char>(bytes[0]);
    const auto trail = static_cast<unsigned char>(bytes[1]);
    if (lead >= 0xB0 && lead <= 0xF7 && trail >= 0xA1) continue;  // GB2312 hanzi
    char hex[5];
    // Four upper-case digits of fixed width make string order equal to code order, which the span
    // comparison depends on. The fifth element of the buffer holds the terminating null.
    std::snprintf(hex, sizeof hex, "%02X%02X", lead, trail);
    extended.emplace_back(hex, c);
  }
  // The range holds 20902 code points; without the 6763 hanzi of GB2312, 14139 remain.
  EXPECT_EQ(extended.size(), 14139u);
  // Spans are inclusive and follow one another, except that ED4D lies between two of them: their
  // characters add up to 14138, one short of the total, while their rows reach the full 11093. The
  // span 965E-999D is the hole inside 95A1-9F42 and must not be added again.
  const struct {
    const char* first;
    const char* last;
    int characters, with_rows;
  } spans[] = {
      {"8140", "835C", 409, 343},     {"835D", "84D0", 305, 250},   {"84D1", "8868", 657, 550},
      {"8869", "8B90", 609, 550},     {"8B91", "8F8B", 755, 650},   {"8F8C", "95A0", 1161, 1000},
      {"95A1", "9F42", 1807, 1000},   {"9F43", "B242", 1148, 1000}, {"B243", "BE4F", 1165, 1000},
      {"BE50", "CA90", 1216, 1000},   {"CA91", "D842", 1267, 1000}, {"D843", "DE98", 661, 500},
      {"DE99", "E653", 700, 500},     {"E654", "ED4C", 665, 500},   {"ED4E", "F44B", 670, 500},
      {"F44C", "F947", 476, 375},     {"F948", "FD9B", 467, 375},   {"965E", "999D", 633, 0},
      {"8140", "FD9B", 14139, 11093},
  };
  for (const auto& span : spans) {
    int characters = 0, with_rows = 0;
    for (const auto& [code, c] : extended) {
      if (code < span.first || code > span.last) continue;
      ++characters;
      with_rows += static_cast<int>(with_row.count(c));
    }
    EXPECT_EQ(characters, span.characters) << span.first << "-" << span.last;
    EXPECT_EQ(with_rows, span.with_rows) << span.first << "-" << span.last;
  }
}

TEST(ExtendedReadingRows, NoOtherAnnotationRowHoldsTheirCharacters) {
  // So each occurrence is annotated exactly once, whatever the order of the rows.
  std::set<char16_t> with_row;
  for (const ExtendedReading& e : ExtendedReadings()) with_row.insert(e.character);
  // Covers the rows from 10002 up to the section. Both columns matter: an extended character in a
  // find text could be consumed before its own row runs, and one in a replace text would be
  // annotated a second time.
  for (int p = 10002; p < kFirstExtendedReadingRow; ++p) {
    for (const std::u16string* text : {&Table().DicFrom[p], &Table().DicTo[p]}) {
      for (char16_t c : *text) ASSERT_EQ(with_row.count(c), 0u) << p;
    }
  }
}

TEST(ExtendedReadingRows, ThroughTheAnnotationPass) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"丂", "^yú#丂_"},
      {"中僜国", "|^zhōng#中_|^dèng#僜_|^guó#国_|"},  // bare group between annotated units
      {"彊彊", "^jiāng#彊_^jiāng#彊_"},               // inserted groups are not rescanned
      {"勓 勔", "^kài#勓_^miǎn#勔_"},                 // the space is gone before these rows
      {"懢 懢", "^lán#懢_^lán#懢_"},
      {"僫僯僰", "^è#僫_^lǐn#僯_^bó#僰_"},
      {"墛墝", "^wèi#墛_^qiào#墝_"},  // two fillers meet without a gap
      {"心懀", "|^xīn#心_|^wèi#懀_"},
      {"略畧", "|^lüè#略_|^luè#畧_"},  // the extended row writes lüe with u
      // An extended character keeps a word row from matching across it.
      {"银行", "|^yín#银_||^háng#行_|"},
      {"银僜行", "|^yín#银_|^dèng#僜_|^xíng#行_|"},
      {"脱勓发", "|^tuō#脱_|^kài#勓_|^fā#发_|"},
      {"勓脱发", "^kài#勓_|^tuō#脱_||^fà#发_|"},
      // Characters without a row pass unchanged, also between rows of their neighbours.
      {"個人", "個|^rén#人_|"},
      {"櫤櫥櫦", "^jiàng#櫤_櫥^qìng#櫦_"},
      {"烳烴烵", "^pǔ#烳_烴^zhuó#烵_"},
      {"鬡鬢鬤", "^níng#鬡_鬢^níng#鬤_"},
      {"朷朸櫇櫈", "^mù#朷_朸櫇^dèng#櫈_"},  // the hole 965E-999D
      {"無彈屗岾這鞰鵝龜", "無彈屗岾這鞰鵝龜"},
      // Rows out of code order act like all the others.
      {"曒櫈", "^jiǎo#曒_^dèng#櫈_"},
      {"黇鹥黈", "^tiān#黇_^yī#鹥_^tǒu#黈_"},
      {"斏癦", "^#斏_^#癦_"},
      {"饸饹麼", "^hé#饸_^le#饹_^me#麼_"},
      {"龤龥", "^xié#龤_^yuè#龥_"},
  };
  // These texts hold only hanzi and spaces, for which both options must give the same result.
  for (const OutputOption option : {OutputOption::PinyinFont, OutputOption::PhoneticField}) {
    for (const auto& c : cases) {
      EXPECT_EQ(Through(c.text, option), c.expected)
          << c.text << " option " << static_cast<int>(option);
    }
  }
  // The symbol passes differ around the group, the group does not.
  EXPECT_EQ(Through("a僝1", OutputOption::PinyinFont), "a^zhuàn#僝_|1|");
  EXPECT_EQ(Through("a僝1", OutputOption::PhoneticField), "|a|^zhuàn#僝_||１||");
}

}  // namespace
}  // namespace quillet
