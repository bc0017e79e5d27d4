/*
 * Tests the rows that turn annotation groups such as ^de#地_ and barred units such as |，| into RTF
 * font codes. The structure comes first: block markers, row counts and fonts, then the
 * first-reading rows against a rule computed from GB2312 cell order, with look-alike pairs and
 * other readings as listed exceptions. Finds stored twice are listed because the rows run in order
 * and the earlier one takes the match. The case lists are shared: some tests run them through the
 * font-code rows with the bars still standing, and the last one runs the whole conversion on the
 * same texts.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/core/engine/conversion.h"
#include "app/core/engine/rtf_escapes.h"
#include "app/core/text/codepage936.h"
#include "tests/support/test_support.h"

namespace quillet {
namespace {

using testing::S;
using testing::Table;
using testing::U;

constexpr int kFirstRow = 70000;
constexpr int kLastRow = 78339;
// 6767 positions: the 6763 hanzi less 咧, plus five private-use cells. The block test splits them
// by font into 3755, 3007 and 5.
constexpr int kFirstReadingFirst = 71138;
constexpr int kFirstReadingLast = 77904;

struct FontCode {
  int font;
  long code;
};

std::optional<FontCode> ParseFontCode(std::u16string_view text) {
  // The whole text has to match, so a replace with two codes, or with anything around one, is
  // rejected. The text of C(1, 20160) parses back to font 1 and code 20160. Fonts stop at 5, and a
  // minus sign or a leading zero does not pass. Static, so the regex is compiled once.
  static const std::regex kForm(R"(\\f([0-5])\\fs48\\u([1-9][0-9]*)\?)");
  // The match results point into this string, so it has to outlive the std::stoi and std::stol
  // calls below.
  const std::string s = S(text);
  std::smatch m;
  if (!std::regex_match(s, m, kForm)) return std::nullopt;
  return FontCode{std::stoi(m[1]), std::stol(m[2])};
}

std::string C(int font, long code) {
  return "\\f" + std::to_string(font) + "\\fs48\\u" + std::to_string(code) + "?";
}

bool IsGroup(std::u16string_view find) {
  return find.size() >= 4 && find.front() == u'^' && find.back() == u'_' &&
         find.find(u'#') != std::u16string_view::npos;
}
bool IsUnit(std::u16string_view find) {
  return find.size() == 3 && find.front() == u'|' && find.back() == u'|';
}
char16_t BaseCharacter(std::u16string_view find) {
  // Expects a find of one of the two shapes above. In a group the character stands just before the
  // closing _, so ^me#麽_ gives 麽; the index is not checked for shorter texts.
  return IsUnit(find) ? find[1] : find[find.size() - 2];
}

// Default readings: the group that each GB2312 hanzi's reading row writes.
const std::map<char16_t, std::u16string>& DefaultGroups() {
  // Built on the first call and then shared by the tests. The rows read lie between the reading
  // marker at 16767 and the word marker at 23489, which makes 6721 positions.
  static const std::map<char16_t, std::u16string> groups = [] {
    std::map<char16_t, std::u16string> out;
    for (int p = 16768; p <= 23488; ++p) {
      std::u16string_view replace = Table().DicTo[p];
      if (!replace.empty() && replace.front() == u'|')
        replace = replace.substr(1, replace.size() - 2);
      if (IsGroup(replace)) out.emplace(BaseCharacter(replace), std::u16string(replace));
    }
    return out;
  }();
  return groups;
}

// The GB2312 cell of a first-reading position: 咧 (DFD6) has no row, so from
// 75609 on each row stands one position below its cell.
std::string CellBytes(int position) {
  // Counts cells from B0A1, 94 to a row. Position 74893 is cell 3755, that is row 39 and cell 89,
  // or D7FA. 咧 would be cell 4471 at 75609, so from that position on one is added: 75609 gives
  // 4472, the cell of 咦.
  const int cell = position - kFirstReadingFirst + (position >= 75609 ? 1 : 0);
  return {static_cast<char>(0xB0 + cell / 94), static_cast<char>(0xA1 + cell % 94)};
}

bool IsPrivateUse(char16_t c) { return c >= 0xE810 && c <= 0xE814; }

// The font code the cell rule gives a character: font 3 at a level-1 code,
// font 2 at a level-2 code, font 1 for the private-use cells.
std::string RuleReplace(char16_t c) {
  if (IsPrivateUse(c)) return C(1, 6378 + (c - 0xE810));
  // The lead byte tells the level: D7 and below is level 1. As a signed char it would be negative,
  // and level-2 hanzi would get font 3 as well.
  const unsigned char lead = static_cast<unsigned char>(EncodeCp936(std::u16string(1, c))[0]);
  return C(lead <= 0xD7 ? 3 : 2, c);
}

// Each character of a pair shows its glyph at the other's place.
constexpr char16_t kLookAlikePairs[] =
    u"百佰爆瀑杯怀闭闲博搏厂广尘尖弛驰充允旦且淡谈笛苗仿彷符苻挂桂很狠亨享坏环幻幼鸡鸠"
    u"技枝浇晓九丸决诀吏史炼烁暮幕贫贪恰洽千仟桥侨冉再扰忧仁仨扔仍栓拴疼痛杨扬冶治也乜"
    u"营菅园圆州洲";

// First-reading rows whose reading is not the default one.
const std::map<int, const char*> kOtherReadings = {
    {71474, "shi"},   {71530, "zhuàng"}, {71901, "pú"},    {71930, "gàn"},  {72118, "hé"},
    {72185, "huà"},   {72508, "jǔ"},     {72550, "jùn"},   {72920, "màn"},  {72973, "mí"},
    {73223, "piē"},   {73249, "pù"},     {73389, "qǔ"},    {73505, "chà"},  {73527, "shàn"},
    {74175, "xīn"},   {74512, "yù"},     {74581, "zǎn"},   {74615, "yà"},   {74717, "zhī"},
    {74736, "zhǐ"},   {74809, "zhuǎ"},   {74810, "zhuài"}, {74984, "chen"}, {75422, "fēng"},
    {75518, "zǎn"},   {75530, "pǒu"},    {75587, "e"},     {75663, "yú"},   {75785, "wēi"},
    {75813, "zhēng"}, {76040, "hǔ"},     {76196, "càn"},   {76246, "yuán"}, {76296, "biāo"},
    {76322, "tì"},    {76352, "piāo"},   {76459, "gōu"},   {76681, "suō"},  {76793, "gū"},
    {76816, "yàng"},  {76833, "yùn"},    {77112, "liù"},   {77219, "dǎn"},  {77618, "dǐng"},
    {77662, "luò"},
};

TEST(Gb2312FontCodeRows, BlocksHoldTheirRowsAndFonts) {
  const struct {
    int position;
    const char* note;
  } markers[] = {{70000, "***以下是GB汉字RTF化***"}, {70520, "***以下是轻声字***"},
                 {71137, "***以下是首音字***"},      {77905, "***以下是处理标点符号***"},
                 {78254, "***以下是三音字***"},      {78319, "***以下是四音字***"}};
  std::set<int> marker_positions;
  for (const auto& m : markers) {
    EXPECT_EQ(S(Table().DicFrom[m.position]), m.note) << m.position;
    EXPECT_EQ(S(Table().DicTo[m.position]), m.note) << m.position;
    marker_positions.insert(m.position);
  }
  EXPECT_TRUE(Table().DicFrom[70636].empty());
  EXPECT_TRUE(Table().DicTo[70636].empty());

  // Every other position holds one font code for one group or unit.
  int units = 0, other_code_points = 0;
  for (int p = kFirstRow; p <= kLastRow; ++p) {
    if (marker_positions.count(p) || p == 70636) continue;
    const std::u16string& find = Table().DicFrom[p];
    // ASSERT guards the BaseCharacter call below, which needs a find of one of these two shapes.
    // The skipped 70636 is the one hole in the section.
    ASSERT_TRUE(IsGroup(find) || IsUnit(find)) << p;
    const auto code = ParseFontCode(Table().DicTo[p]);
    ASSERT_TRUE(code.has_value()) << p << " " << S(Table().DicTo[p]);
    units += IsUnit(find);
    // A code that is not the character's own occurs in 86 look-alike rows, 5 private-use rows and
    // 3 marks with a borrowed code; a new mismatch anywhere in the section moves this sum.
    other_code_points += code->code != BaseCharacter(find);
  }
  EXPECT_EQ(units, 42 + 5 + 348);
  EXPECT_EQ(other_code_points, 86 + 5 + 3);

  // Spans may overlap: 70521 to 71000 is also part of 70521 to 71136. The former has 480 positions
  // but 479 rows, as 70636 is empty. The font counts of a block add up to its rows, and -1 leaves
  // the last figure unchecked.
  const struct {
    int first, last, rows;
    std::map<int, int> fonts;
    int above_32767;
  } blocks[] = {
      {70001, 70519, 519, {{1, 510}, {4, 6}, {0, 2}, {3, 1}}, 139},
      {70521, 71000, 479, {{0, 470}, {1, 5}, {4, 3}, {3, 1}}, 116},
      {70521, 71136, 615, {{0, 606}, {1, 5}, {4, 3}, {3, 1}}, -1},
      {71138, 77904, 6767, {{3, 3755}, {2, 3007}, {1, 5}}, -1},
      {74001, 75000, 1000, {{3, 892}, {1, 5}, {2, 103}}, 282},
      {75001, 75500, 500, {{2, 498}, {3, 2}}, 327},
      {75501, 76000, 500, {{2, 499}, {3, 1}}, 51},
      {76001, 76500, 500, {{2, 500}}, 73},
      {77906, 78253, 348, {{1, 348}}, -1},
      {78255, 78318, 64, {{4, 63}, {5, 1}}, -1},
      {78320, 78339, 20, {{5, 7}, {0, 10}, {1, 2}, {2, 1}}, -1},
  };
  for (const auto& b : blocks) {
    int rows = 0, above = 0;
    std::map<int, int> fonts;
    for (int p = b.first; p <= b.last; ++p) {
      if (!Table().IsSet(p)) continue;
      const auto code = ParseFontCode(Table().DicTo[p]);
      ASSERT_TRUE(code.has_value()) << p;
      ++rows;
      ++fonts[code->font];
      above += code->code > 32767;
    }
    EXPECT_EQ(rows, b.rows) << b.first;
    EXPECT_EQ(fonts, b.fonts) << b.first;
    if (b.above_32767 >= 0) EXPECT_EQ(above, b.above_32767) << b.first;
  }
}

// The sample takes rows on both sides of round positions, such as 72000 and 72001, and rows that
// leave the usual pattern: 70030 uses font 3 in a block that is mostly font 1, and 75803 gives 彷
// the code of 仿, 20223.
TEST(Gb2312FontCodeRows, TellingRows) {
  const testing::StoredRow rows[] = {
      {70001, "^qiu#求_", C(0, 27714)},     {70002, "^shi#什_", C(1, 20160)},
      {70012, "^hà#哈_", C(4, 21704)},      {70026, "^me#麽_", C(1, 40637)},
      {70029, "^ā#啊_", C(1, 21834)},       {70030, "^ā#阿_", C(3, 38463)},
      {70083, "^chí#匙_", C(1, 21273)},     {70303, "^qiao#悄_", C(0, 24708)},
      {70476, "^piào#骠_", C(1, 39584)},    {70519, "^hú#鹘_", C(1, 40536)},
      {70521, "^má#吗_", C(4, 21527)},      {70529, "^ma#吗_", C(0, 21527)},
      {70639, "^de#地_", C(3, 22320)},      {70698, "^gu#鼓_", C(0, 40723)},
      {70854, "^lü#缕_", C(0, 32533)},      {71000, "^tang#堂_", C(0, 22530)},
      {71001, "^tang#糖_", C(0, 31958)},    {71136, "^zuo#作_", C(0, 20316)},
      {71138, "^a#啊_", C(3, 21834)},       {72000, "^gòng#贡_", C(3, 36129)},
      {72001, "^gòng#共_", C(3, 20849)},    {73000, "^miào#庙_", C(3, 24217)},
      {73001, "^miào#妙_", C(3, 22937)},    {74000, "^wēng#嗡_", C(3, 21985)},
      {74892, "^zuò#座_", C(3, 24231)},     {74893, "|\uE810|", C(1, 6378)},
      {74897, "|\uE814|", C(1, 6382)},      {74898, "^chù#亍_", C(2, 20109)},
      {74910, "|丨|", C(2, 20008)},         {74924, "^táo#鼗_", C(2, 40727)},
      {75000, "^kǎn#侃_", C(2, 20355)},     {75001, "^zhū#侏_", C(2, 20367)},
      {75500, "^dā#耷_", C(2, 32823)},      {75501, "^yì#奕_", C(2, 22869)},
      {75608, "^dā#哒_", C(2, 21714)},      {75609, "^yí#咦_", C(2, 21670)},
      {75803, "^fǎng#彷_", C(3, 20223)},    {76000, "^miǎn#沔_", C(2, 27796)},
      {76001, "^dùn#沌_", C(2, 27788)},     {76205, "^yù#鬻_", C(2, 39739)},
      {76445, "^nài#柰_", C(2, 26608)},     {76500, "^dì#棣_", C(2, 26851)},
      {76501, "^jū#椐_", C(2, 26896)},      {77000, "|钅|", C(2, 38021)},
      {77001, "^gá#钆_", C(2, 38022)},      {77167, "^jiū#鸠_", C(3, 40481)},
      {77500, "^shāo#筲_", C(2, 31602)},    {77501, "^xiǎo#筱_", C(2, 31601)},
      {77862, "|髟|", C(2, 39647)},         {77904, "^zhā#齄_", C(2, 40772)},
      {77906, "|，|", C(1, 65292)},         {77913, "|·|", C(1, 65294)},
      {78005, "|-|", C(1, 8212)},           {78037, "|¤|", C(1, 164)},
      {78104, "|\"|", C(1, 65282)},         {78106, "|￥|", C(1, 65509)},
      {78117, "|０|", C(1, 65296)},         {78253, "|ㄩ|", C(1, 12585)},
      {78255, "^ǎ#啊_", C(4, 21834)},       {78264, "^pī#不_", C(5, 19981)},
      {78318, "^ňg#嗯_", C(4, 21999)},      {78320, "^à#啊_", C(5, 21834)},
      {78326, "^\uE7C8g#嗯_", C(5, 21999)}, {78330, "^jiān#溅_", C(1, 28293)},
      {78334, "^liě#咧_", C(2, 21671)},     {78336, "^tāng#镗_", C(1, 38231)},
      {78339, "^fang#芳_", C(0, 33459)},
  };
  testing::ExpectStoredRows(rows);
}

TEST(Gb2312FontCodeRows, FirstReadingRowsFollowTheCellRule) {
  std::map<char16_t, char16_t> partner;
  // Each pair is entered in both directions. The size check of 86 also proves that no character
  // belongs to two pairs, since a second entry would overwrite the first and leave the map
  // smaller.
  for (size_t i = 0; kLookAlikePairs[i] != 0; i += 2) {
    partner[kLookAlikePairs[i]] = kLookAlikePairs[i + 1];
    partner[kLookAlikePairs[i + 1]] = kLookAlikePairs[i];
  }
  ASSERT_EQ(partner.size(), 86u);

  int components = 0, private_use = 0, pairs_seen = 0, other_readings_seen = 0;
  for (int p = kFirstReadingFirst; p <= kFirstReadingLast; ++p) {
    const std::u16string cell = DecodeCp936(CellBytes(p));
    ASSERT_EQ(cell.size(), 1u) << p;
    const char16_t x = cell[0];
    ASSERT_NE(x, u'咧') << p;
    const auto group = DefaultGroups().find(x);

    std::u16string find;
    // A cell without a default group is found as a barred unit, a listed position carries its
    // other reading, and the rest repeat the default group. 只 at 74736, for instance, is listed
    // with zhǐ while its default is zhī.
    if (IsPrivateUse(x) || group == DefaultGroups().end()) {
      find = u"|" + cell + u"|";
      (IsPrivateUse(x) ? private_use : components)++;
    } else if (const auto other = kOtherReadings.find(p); other != kOtherReadings.end()) {
      find = u"^" + U(other->second) + u"#" + cell + u"_";
      EXPECT_NE(find, group->second) << p;
      ++other_readings_seen;
    } else {
      find = group->second;  // the reading row's own group, toneless ones included
    }
    EXPECT_EQ(S(Table().DicFrom[p]), S(find)) << p;

    const auto pair = partner.find(x);
    pairs_seen += pair != partner.end();
    // The rule is applied to the partner, font included: 鸡 is a level-1 hanzi, but its row holds
    // C(2, 40480), code and font of 鸠, and 鸠 gets C(3, 40481) in return.
    EXPECT_EQ(S(Table().DicTo[p]), RuleReplace(pair != partner.end() ? pair->second : x)) << p;
  }
  EXPECT_EQ(components, 42);
  EXPECT_EQ(private_use, 5);
  EXPECT_EQ(pairs_seen, 86);
  EXPECT_EQ(other_readings_seen, static_cast<int>(kOtherReadings.size()));
  EXPECT_EQ(kOtherReadings.size(), 46u);
}

TEST(Gb2312FontCodeRows, EveryDefaultReadingHasARow) {
  std::map<std::u16string, int> first_row;
  // Walked from the end so that a lower position overwrites a higher one and the map keeps the row
  // that runs first.
  for (int p = kLastRow; p >= kFirstRow; --p) first_row[Table().DicFrom[p]] = p;
  for (const auto& [x, group] : DefaultGroups()) {
    EXPECT_TRUE(first_row.count(group)) << S(group);
  }
  EXPECT_EQ(DefaultGroups().size(), 6721u);  // every hanzi but the 42 components

  // Where the first-reading row carries another reading, the default group
  // meets a second-reading row first, in font 1 at the character's own code.
  for (const auto& [p, reading] : kOtherReadings) {
    const std::u16string& group = DefaultGroups().at(BaseCharacter(Table().DicFrom[p]));
    const int q = first_row.at(group);
    // The default zhī of 只 is not its first-reading row's find, so it depends on a row in this
    // block; a group that no row finds stays in the text.
    EXPECT_TRUE(q >= 70001 && q <= 70519) << p << " " << S(group) << " at " << q;
    EXPECT_EQ(S(Table().DicTo[q]), C(1, BaseCharacter(group))) << q;
  }
}

TEST(Gb2312FontCodeRows, FindsStoredTwice) {
  const struct {
    int first, second;
    // false marks a pair whose order decides the output: the neutral group of 了 stands at 70832 in
    // font 0 and at 72778 in font 3, and the lower row takes the match. Swapping or moving such
    // rows changes the document.
    bool same_replace;
  } pairs[] = {
      {70014, 70528, true},  {70016, 70521, true},  {70019, 78304, true},  {70025, 70523, true},
      {70030, 71139, true},  {70038, 70526, true},  {70639, 71663, true},  {71093, 71094, true},
      {77915, 78114, true},  {77937, 78033, true},  {77952, 78042, true},  {77973, 78106, true},
      {70059, 70573, false}, {70095, 70619, false}, {70145, 70688, false}, {70228, 70823, false},
      {70266, 70875, false}, {70324, 70942, false}, {70419, 71121, false}, {70529, 72909, false},
      {70572, 75651, false}, {70577, 78263, false}, {70582, 74984, false}, {70584, 78266, false},
      {70602, 71474, false}, {70635, 71642, false}, {70824, 72743, false}, {70832, 72778, false},
      {70853, 76692, false}, {70863, 72908, false}, {70869, 72943, false}, {70873, 72962, false},
      {70891, 73073, false}, {70940, 73536, false}, {71071, 75464, false}, {71132, 74840, false},
      {71133, 74854, false}, {71782, 78325, false},
  };
  for (const auto& d : pairs) {
    EXPECT_EQ(Table().DicFrom[d.first], Table().DicFrom[d.second]) << d.first;
    EXPECT_EQ(Table().DicTo[d.first] == Table().DicTo[d.second], d.same_replace) << d.first;
  }
  std::map<std::u16string, int> positions;
  for (int p = 70001; p <= kLastRow; ++p) {
    if (Table().IsSet(p) && ParseFontCode(Table().DicTo[p])) ++positions[Table().DicFrom[p]];
  }
  int twice = 0;
  for (const auto& [find, n] : positions) {
    EXPECT_LE(n, 2) << S(find);
    twice += n == 2;
  }
  EXPECT_EQ(twice, static_cast<int>(std::size(pairs)));
}

TEST(Gb2312FontCodeRows, PunctuationFollowsTheSymbolRows) {
  const std::map<int, long> borrowed = {{77913, 65294}, {78005, 8212}, {78104, 65282}};
  for (int k = 3; k <= 350; ++k) {
    // Mark k of the symbol rows stands at 77903 + k, so 3 lands on 77906 and 350 on 78253; the
    // digits at 214 to 223 are 78117 to 78126.
    const int p = 77903 + k;
    const std::u16string& find = Table().DicFrom[p];
    if (k >= 214 && k <= 223) {  // full-width digits where the ASCII digits stand
      EXPECT_EQ(find, u"|" + std::u16string(1, u'０' + (k - 214)) + u"|") << p;
    } else {
      EXPECT_EQ(S(find), S(Table().DicTo[k])) << p;
    }
    const auto b = borrowed.find(p);
    EXPECT_EQ(S(Table().DicTo[p]), C(1, b != borrowed.end() ? b->second : find[1])) << p;
  }
}

// The first option up to the end of this section; the bars still stand.
std::string ThroughFontCodes(std::string_view text) {
  // Annotation has to come first, since these rows search for the groups it writes. The bars
  // around a group survive because its find leaves them out.
  const std::u16string t = testing::AnnotationPass(U(text), OutputOption::PinyinFont);
  return S(testing::ApplyRange(Table(), t, kFirstRow, kLastRow));
}

std::string Bar(const std::string& s) { return "|" + s + "|"; }

struct Case {
  const char* text;
  std::string expected;  // before the bar removal row
};

const std::vector<Case>& DefaultReadingCases() {
  // The expected bars follow from the finds. A group keeps the bars around it, while a unit
  // consumes the bars beside it, even its neighbours': U+E810 typed between two 啊 stands between
  // the closing bar of one and the opening bar of the other, so it matches as a barred unit and
  // only the two outermost bars remain.
  static const std::vector<Case> cases = {
      {"只", Bar(C(1, 21482))},  // default zhī is a second reading
      {"了", Bar(C(0, 20102))},  // neutral default beats the font-3 row 72778
      {"吗", Bar(C(0, 21527))},
      {"恶", Bar(C(3, 24694))},  // not the fourth-reading row's font 5
      {"咧", Bar(C(0, 21671))},
      {"啵", Bar(C(0, 21877))},
      {"葑", Bar(C(1, 33873))},
      {"阿", Bar(C(3, 38463))},
      {"柰", Bar(C(2, 26608))},
      {"嗯", Bar(C(2, 21999))},
      {"哒咦", Bar(C(2, 21714)) + Bar(C(2, 21670))},
      {"百佰", Bar(C(3, 20336)) + Bar(C(3, 30334))},
      {"鸡鸠", Bar(C(2, 40480)) + Bar(C(3, 40481))},
      {"仿彷", Bar(C(2, 24439)) + Bar(C(3, 20223))},
      {"丨", C(2, 20008)},  // plain units take their bars along
      {"亍丨", Bar(C(2, 20109)) + C(2, 20008)},
      {"啊\uE810啊", "|" + C(3, 21834) + C(1, 6378) + C(3, 21834) + "|"},
      {"\uE810\uE811", "\uE810\uE811"},
      {"，\uE810，", "|，" + C(1, 6378) + "，|"},  // the commas lost their bars
      {"|\uE810|", C(1, 6378)},
      {"^xie#斜_", "^xie#" + Bar(C(3, 26012)) + "_"},
  };
  return cases;
}

const std::vector<Case>& PunctuationCases() {
  // In 1-2 the text reaches these rows as |1|-|2|, so the hyphen is found between the bars of the
  // digits. In 中--国 neither hyphen has a bar on both sides, and the two stay.
  static const std::vector<Case> cases = {
      {"，ㄩ", C(1, 65292) + C(1, 12585)},
      {"——", C(1, 8212) + C(1, 8212)},
      {"·．\"", C(1, 65294) + C(1, 65294) + C(1, 65282)},
      {"￥＄", Bar(C(1, 65284)) + C(1, 65284)},
      {"－∞□", Bar(C(1, 65293)) + Bar(C(1, 8734)) + Bar(C(1, 9633))},
      {"7", "|7|"},      // ASCII digits stay digits
      {"ｉ", "|i|"},     // made an ASCII i by the letter normalisation
      {"１２", "１２"},  // full-width digits alone stay bare
      {"第１章", "|" + C(3, 31532) + C(1, 65297) + C(3, 31456) + "|"},
      {"1-2", "|1" + C(1, 8212) + "2|"},
      {"中--国", Bar(C(3, 20013)) + "--" + Bar(C(3, 22269))},
      {"，-中", C(1, 65292) + "-" + Bar(C(3, 20013))},
      {"中-（", "|" + C(3, 20013) + C(1, 8212) + "（|"},
      {"|０|", C(1, 65296)},
  };
  return cases;
}

TEST(Gb2312FontCodeRows, ConvertCharactersInTheirDefaultReadings) {
  for (const Case& c : DefaultReadingCases()) {
    EXPECT_EQ(ThroughFontCodes(c.text), c.expected) << c.text;
  }
}

TEST(Gb2312FontCodeRows, ConvertPunctuationAndSymbols) {
  for (const Case& c : PunctuationCases()) {
    EXPECT_EQ(ThroughFontCodes(c.text), c.expected) << c.text;
  }
}

const std::vector<Case>& WordReadingCases() {
  // The word rows choose the reading, and the font shows which one was chosen: 干 comes out in font
  // 3 in 树干 and in font 0 in 糕干. Groups without a font-code row, such as the liào of 撩, stay as
  // text.
  static const std::vector<Case> cases = {
      {"只有", Bar(C(3, 21482)) + Bar(C(3, 26377))},
      {"撩下了", "|^liào#撩_|" + Bar(C(3, 19979)) + Bar(C(0, 20102))},
      {"钥匙", Bar(C(3, 38053)) + Bar(C(0, 21273))},
      {"恶心", Bar(C(4, 24694)) + Bar(C(0, 24515))},
      {"参差", Bar(C(4, 21442)) + Bar(C(5, 24046))},
      {"咧嘴", Bar(C(2, 21671)) + Bar(C(3, 22068))},
      {"寒伧", Bar(C(3, 23506)) + Bar(C(0, 20263))},
      {"一幢楼", Bar(C(1, 19968)) + Bar(C(3, 24162)) + Bar(C(3, 27004))},
      {"树干", Bar(C(3, 26641)) + Bar(C(3, 24178))},
      {"糕干", Bar(C(3, 31957)) + Bar(C(0, 24178))},
      {"溅溅", Bar(C(1, 28293)) + Bar(C(1, 28293))},
      {"大大咧咧", Bar(C(3, 22823)) + Bar(C(3, 22823)) + "|^liē#咧_||^liē#咧_|"},
      {"彷徨", "|^páng#彷_|" + Bar(C(2, 24488))},
      {"巴不得", Bar(C(3, 24052)) + Bar(C(0, 19981)) + Bar(C(0, 24471))},
      {"光趟水", Bar(C(3, 20809)) + Bar(C(0, 36255)) + Bar(C(3, 27700))},
      {"呃|!|", Bar(C(2, 21571)) + "|!|"},
      {"张罗芫", Bar(C(3, 24352)) + Bar(C(0, 32599)) + Bar(C(2, 33451))},
      {"於乎不显", Bar(C(1, 26044)) + Bar(C(3, 20046)) + Bar(C(5, 19981)) + Bar(C(3, 26174))},
      {"无说乎", Bar(C(3, 26080)) + Bar(C(4, 35828)) + Bar(C(3, 20046))},
      {"褂褂", Bar(C(3, 35074)) + Bar(C(0, 35074))},
  };
  return cases;
}

TEST(Gb2312FontCodeRows, ConvertWordReadings) {
  for (const Case& c : WordReadingCases()) {
    EXPECT_EQ(ThroughFontCodes(c.text), c.expected) << c.text;
  }
  // The texts that the tail's two fix rows read once the bars are gone.
  EXPECT_EQ(ThroughFontCodes("罗芫"), Bar(C(3, 32599)) + Bar(C(2, 33451)));
  EXPECT_EQ(ThroughFontCodes("踢踢"), Bar(C(3, 36386)) + "|^ti#踢_|");
}

// The document's form of a text that went through the font-code rows: bars
// removed, characters without a font code in Unicode escapes.
std::string InDocument(std::string s) {
  std::erase(s, '|');
  std::u16string text = U(s);
  // The font codes are plain ASCII, so escaping leaves them alone and touches only what had no
  // font-code row.
  EscapeNonAscii(text, OutputOption::PinyinFont);
  return S(text);
}

// The program's whole conversion: the tail removes the bars, and its fix rows
// rewrite 罗芫 and 踢踢.
TEST(Gb2312FontCodeRows, WholeConversionKeepsTheCodesWithoutBars) {
  // Reusing the lists ties the two views together: what the font-code rows give, less the bars,
  // has to be what the whole program gives.
  for (const auto* cases : {&DefaultReadingCases(), &PunctuationCases(), &WordReadingCases()}) {
    for (const Case& c : *cases) {
      // Plain units typed as such stay text: the program keeps a user's bars.
      if (std::string_view(c.text).find('|') != std::string_view::npos) continue;
      EXPECT_EQ(testing::Converted(c.text, OutputOption::PinyinFont), InDocument(c.expected))
          << c.text;
    }
  }
  // Compare the same words in the previous test: the tail changes the code of 芫 from 33451 to
  // 33433, and gives the second 踢, still a text group there, the code 36386 in font 0.
  EXPECT_EQ(S(Convert(Table(), u"罗芫", OutputOption::PinyinFont)), C(3, 32599) + C(2, 33433));
  EXPECT_EQ(S(Convert(Table(), u"踢踢", OutputOption::PinyinFont)), C(3, 36386) + C(0, 36386));
}

}  // namespace
}  // namespace quillet
