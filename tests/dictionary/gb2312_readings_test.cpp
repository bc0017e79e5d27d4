/*
 * Pins the table rows that give a lone GB2312 hanzi its default reading: 16768 to 23487, plus a
 * late one at 23488. The tests work from two sides. ReadingOf takes a stored row apart and checks
 * its form, and the tests on coverage, counts and anchors build on it; the others send text
 * through the rows and compare the units that come out. Positions matter throughout, because rows
 * apply in ascending order and a text run can be cut off after a chosen row.
 */
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <string>

#include "app/core/engine/passes.h"
#include "app/core/text/codepage936.h"
#include "tests/support/test_support.h"

namespace quillet {
namespace {

using testing::AnnotationPass;
using testing::ApplyRange;
using testing::S;
using testing::Table;
using testing::U;

// Both ends are inclusive: 23487 - 16768 + 1 = 6720 rows, one for each covered hanzi.
constexpr int kFirstReadingRow = 16768;
constexpr int kLastReadingRow = 23487;
// Kept out of the range above because its find is the whole unit |柰| and not a bare character.
// ReadingOf expects a one-character find and would fail on it, so loops over the section stop at
// kLastReadingRow.
constexpr int kLateReadingRow = 23488;

// The radical components among the GB2312 hanzi: no reading row anywhere.
constexpr char kComponents[] =
    "丨丿丶匚刂冂亻勹亠冫冖讠卩阝廴凵艹廾扌囗彡犭夂饣忄丬氵宀辶彐屮纟巛攵灬礻肀钅疒衤虍髟";
// The GB2312 hanzi without a row in the reading section, in code order.
constexpr char kWithoutReadingRow[] =
    "丨丿丶匚刂冂亻勹亠冫冖讠卩阝廴凵艹廾扌囗彡犭夂饣忄丬氵宀辶彐屮纟巛柰攵灬礻肀钅疒衤虍髟";

// Tone of a reading: 1-4 from its one tone letter, 0 for none (neutral).
int Tone(const std::u16string& reading) {
  // Built once, on the first call. The letters of tone n stand at index n - 1, so the map leads
  // straight from a letter to its tone: the ǎ of xiǎo gives 3.
  static const std::map<char16_t, int> kToneLetters = [] {
    std::map<char16_t, int> m;
    for (int tone = 1; tone <= 4; ++tone)
      for (char16_t c : testing::kToneLetters[tone - 1]) m[c] = tone;
    return m;
  }();
  int tone = 0;
  for (char16_t c : reading) {
    auto it = kToneLetters.find(c);
    // Unmarked letters are passed over, plain ü among them, so nüè has a single tone letter, è.
    if (it == kToneLetters.end()) continue;
    EXPECT_EQ(tone, 0) << S(reading) << ": two tone letters";
    // EXPECT does not leave the loop, so after a failure the last tone letter decides the result.
    tone = it->second;
  }
  return tone;
}

// Readings spell ü as itself, so the v often typed for it is refused. A marked letter has to be
// one precomposed character from the list; ǖ is not in it, so a reading with ǖ would fail.
bool IsReadingLetter(char16_t c) {
  if (c >= u'a' && c <= u'z') return c != u'v';
  return c == u'ü' ||
         std::u16string_view(u"āáǎàēéěèīíǐìōóǒòūúǔùǘǚǜ").find(c) != std::u16string_view::npos;
}

// The reading that row p writes; fails unless the row has the reading form
// "^" reading "#" X "_" with X the row's one-character find.
std::u16string ReadingOf(int p) {
  const std::u16string& find = Table().DicFrom[p];
  const std::u16string& replace = Table().DicTo[p];
  EXPECT_EQ(find.size(), 1u) << p;
  // Building the tail from the row's own find also catches a replacement that writes a different
  // hanzi from the one it consumes.
  const std::u16string tail = u"#" + find + u"_";
  // The shortest valid row is the tail plus two characters, as in ^m#呒_. The length test has to
  // come first: with a replacement shorter than the tail the subtraction would wrap around and
  // compare would throw.
  if (replace.size() < tail.size() + 2 || replace[0] != u'^' ||
      replace.compare(replace.size() - tail.size(), tail.size(), tail) != 0) {
    ADD_FAILURE() << p << ": " << S(replace);
    // The caller can go on to the next row, but Tone counts an empty reading as neutral, so one
    // malformed row can upset the tone counts as well.
    return {};
  }
  // For ^xiǎo#小_ the size is 8 and the tail 3, which takes 4 characters from index 1: xiǎo.
  std::u16string reading = replace.substr(1, replace.size() - 1 - tail.size());
  for (char16_t c : reading) EXPECT_TRUE(IsReadingLetter(c)) << p << ": " << S(reading);
  return reading;
}

// Tells the levels apart by lead byte: level one ends in row 0xD7 and level two starts at 0xD8.
// The cast matters where char is signed, since a byte such as 0xE0 would turn negative and pass as
// level one.
bool IsLevelOne(const std::u16string& hanzi) {
  return static_cast<unsigned char>(EncodeCp936(hanzi)[0]) <= 0xD7;
}

// Checks coverage from both ends: no hanzi may have two rows, and a walk over the GB2312 hanzi
// area must find exactly the known ones without a row.
TEST(Gb2312ReadingRows, EveryHanziButTheComponentsAndNaiHasExactlyOneRow) {
  std::map<std::u16string, int> row_of;
  for (int p = kFirstReadingRow; p <= kLastReadingRow; ++p) {
    // Called for its checks alone; the reading is not needed here.
    ReadingOf(p);
    const std::u16string& hanzi = Table().DicFrom[p];
    EXPECT_EQ(EncodeCp936(hanzi).size(), 2u) << p;
    // emplace leaves the earlier entry in place, so the message for a duplicate can name both
    // rows.
    EXPECT_TRUE(row_of.emplace(hanzi, p).second)
        << S(hanzi) << " at " << p << " and " << row_of[hanzi];
  }
  EXPECT_EQ(row_of.size(), 6720u);

  std::u16string without_row;
  // These are 72 rows of 94 cells, 6768 places. Less the five skipped below that makes 6763 hanzi,
  // and 6763 - 6720 leaves the 43 in kWithoutReadingRow.
  for (int row = 0xB0; row <= 0xF7; ++row) {
    for (int cell = 0xA1; cell <= 0xFE; ++cell) {
      // 0xD7FA to 0xD7FE are unassigned in GB2312, so there is no hanzi that could lack a row.
      if (row == 0xD7 && cell > 0xF9) continue;
      const std::u16string hanzi =
          DecodeCp936(std::string{static_cast<char>(row), static_cast<char>(cell)});
      // The walk collects in code order, which is why a plain string comparison with
      // kWithoutReadingRow is enough.
      if (!row_of.count(hanzi)) without_row += hanzi;
    }
  }
  EXPECT_EQ(S(without_row), kWithoutReadingRow);
}

// Counts notice a changed tone or hanzi that no anchor names. The block 19001 to 22000 covers the
// three before it again: its levels and tones are their sums (957 + 216 + 52 = 1225), but its 922
// distinct readings are fewer than 565 + 484 + 341, since the blocks share readings.
TEST(Gb2312ReadingRows, LevelsToneCountsAndDistinctReadingsPerBlock) {
  const struct {
    int first, last;
    int level_one, level_two;
    int distinct;              // -1: not pinned
    std::array<int, 5> tones;  // neutral, first..fourth; -1: not pinned
  } blocks[] = {
      {16768, 17000, 205, 28, -1, {0, -1, -1, -1, -1}},
      {17001, 18000, 958, 42, -1, {1, -1, -1, -1, -1}},
      {18001, 19000, 906, 94, -1, {4, -1, -1, -1, -1}},
      {19001, 20000, 957, 43, 565, {1, 266, 233, 170, 330}},
      {20001, 21000, 216, 784, 484, {2, 261, 250, 176, 311}},
      {21001, 22000, 52, 948, 341, {1, 170, 356, 178, 295}},
      {19001, 22000, 1225, 1775, 922, {4, 697, 839, 524, 936}},
      {22001, 22456, 30, 426, 148, {1, -1, -1, -1, -1}},
      {22457, 22860, -1, -1, 110, {0, 110, 91, 59, 144}},
      {22861, 23196, -1, -1, -1, {8, 69, 87, 56, 116}},
      {23197, 23487, -1, -1, -1, {10, 88, 55, 55, 83}},
  };
  for (const auto& b : blocks) {
    int level_one = 0;
    std::array<int, 5> tones{};
    std::set<std::u16string> readings;
    for (int p = b.first; p <= b.last; ++p) {
      const std::u16string reading = ReadingOf(p);
      readings.insert(reading);
      ++tones[Tone(reading)];
      if (IsLevelOne(Table().DicFrom[p])) ++level_one;
    }
    const int rows = b.last - b.first + 1;
    if (b.level_one >= 0) {
      EXPECT_EQ(level_one, b.level_one) << b.first;
      // Whatever is not level one counts as level two: for 16768 to 17000, 233 - 205 = 28.
      EXPECT_EQ(rows - level_one, b.level_two) << b.first;
    }
    if (b.distinct >= 0) EXPECT_EQ(static_cast<int>(readings.size()), b.distinct) << b.first;
    // The index is the value Tone returns, with neutral at 0.
    for (int t = 0; t < 5; ++t) {
      if (b.tones[t] >= 0) EXPECT_EQ(tones[t], b.tones[t]) << b.first << " tone " << t;
    }
  }
}

// Readings are pinned as written: the near values and the toneless readings
// are what the font-code and word rows look for.
TEST(Gb2312ReadingRows, Anchors) {
  const struct {
    int position;
    const char* hanzi;
    const char* reading;
  } anchors[] = {
      // first and last row of every filler
      {16768, "蜡", "là"},
      {17000, "萝", "luó"},
      {17001, "苗", "miáo"},
      {18000, "晨", "chén"},
      {18001, "蝴", "hú"},
      {19000, "捉", "zhuō"},
      {19001, "摆", "bǎi"},
      {20000, "丝", "sī"},
      {20001, "幽", "yōu"},
      {20002, "缘", "yuán"},
      {21000, "聒", "guō"},
      {21001, "蝈", "guō"},
      {22000, "穑", "sè"},
      {22001, "铩", "shā"},
      {22456, "蕈", "xùn"},
      {22457, "桠", "yā"},
      {22860, "唑", "zuò"},
      {22861, "喋", "dié"},
      {23000, "筠", "yún"},
      {23001, "麇", "jūn"},
      {23196, "哗", "huá"},
      {23197, "呛", "qiàng"},
      {23456, "得", "de"},
      {23457, "蚵", "kè"},
      {23487, "蹰", "chú"},
      // near values
      {19244, "麓", "lū"},
      {19271, "椽", "chuān"},
      {20218, "丌", "wù"},
      {20262, "吣", "qǐn"},
      {20336, "攴", "pō"},
      {20352, "腓", "fěi"},
      {20398, "瘀", "yú"},
      {20453, "匾", "biān"},
      {20471, "亓", "qī"},
      {20487, "茇", "bā"},
      {20675, "钏", "chuān"},
      {20703, "璀", "cuī"},
      {20834, "幡", "fán"},
      // toneless readings
      {17893, "裳", "shang"},
      {18193, "嗯", "ng"},
      {18197, "呗", "bei"},
      {18214, "喽", "lou"},
      {18269, "嘛", "ma"},
      {19865, "们", "men"},
      {20261, "呒", "m"},
      {20568, "啵", "bo"},
      {21540, "氇", "lu"},
      {22423, "蓿", "xu"},
      {22880, "咧", "lie"},
      {23048, "了", "le"},
      {23049, "的", "de"},
      {23173, "呀", "ya"},
      {23181, "吧", "ba"},
      {23182, "吗", "ma"},
      {23183, "啊", "a"},
      {23194, "哟", "yo"},
      {23203, "啦", "la"},
      {23206, "呢", "ne"},
      {23213, "哩", "li"},
      {23239, "儿", "er"},
      {23262, "么", "me"},
      {23320, "着", "zhe"},
      {23398, "疸", "da"},
      {23453, "子", "zi"},
      {23454, "地", "de"},
      // ü, plain before a marked e, else carrying the tone itself
      {16842, "屡", "lǚ"},
      {17201, "驴", "lǘ"},
      {17715, "虑", "lǜ"},
      {17718, "虐", "nüè"},
      {17842, "滤", "lǜ"},
      {18185, "吕", "lǚ"},
      {18331, "略", "lüè"},
      {18770, "铝", "lǚ"},
      {19025, "氯", "lǜ"},
      {19124, "掠", "lüè"},
      {19462, "律", "lǜ"},
      {19732, "女", "nǚ"},
      {19819, "侣", "lǚ"},
      {19964, "缕", "lǚ"},
      {20147, "旅", "lǚ"},
      {21541, "闾", "lǘ"},
      {21546, "履", "lǚ"},
      {21552, "锊", "lüè"},
      {21553, "捋", "lǚ"},
      {21721, "钕", "nǚ"},
      {21722, "恧", "nǜ"},
      {21723, "衄", "nǜ"},
      {22933, "疟", "nüè"},
      // single-letter readings and look-alikes
      {16814, "翱", "áo"},
      {16923, "藕", "ǒu"},
      {17212, "厄", "è"},
      {18245, "噢", "ō"},
      {17295, "戊", "wù"},
      {17250, "戌", "xū"},
      {17343, "戍", "shù"},
      {17549, "壹", "yí"},
      {23455, "一", "yì"},
      {23452, "里", "lǐ"},
      {23469, "喟", "guì"},
      {23201, "哦", "é"},
      // rows out of reading order, kept where they stand
      {20644, "魅", "mèi"},
      {20645, "魍", "wǎng"},
      {20646, "魉", "liǎng"},
      {20835, "蕃", "fān"},
      {20898, "尴", "gān"},
      {20899, "尬", "gà"},
      {21629, "眄", "miàn"},
      {21630, "湎", "miǎn"},
      {21711, "耵", "dīng"},
      {21727, "怄", "òu"},
      {21728, "耦", "ǒu"},
      {21729, "讴", "ōu"},
      {22189, "粜", "tiào"},
      {22190, "窕", "tiǎo"},
      {22191, "佻", "tiāo"},
      {22192, "鼗", "táo"},
      {22193, "洮", "táo"},
      {22194, "铴", "tāng"},
  };
  // Hanzi and reading are both compared because neighbours can share a reading: 21000 and 21001
  // are both guō, and only the hanzi would reveal a shift by one.
  for (const auto& a : anchors) {
    EXPECT_EQ(S(Table().DicFrom[a.position]), a.hanzi) << a.position;
    EXPECT_EQ(S(ReadingOf(a.position)), a.reading) << a.position;
  }
  EXPECT_EQ(S(Table().DicFrom[kLateReadingRow]), "|柰|");
  EXPECT_EQ(S(Table().DicTo[kLateReadingRow]), "|^nài#柰_|");
}

// Stopping at a chosen row shows which row did the work. Through 22860 the 氏 of 阏氏 is still a
// plain unit, because its own row comes later, and 柰 gains its reading only between 23487 and
// 23488. An ASCII space disappears between units, while the ideographic space stays, outside the
// bars.
TEST(Gb2312ReadingRows, TextsAfterTheReadingSection) {
  const struct {
    const char* text;
    int last;
    const char* expected;
  } cases[] = {
      {"小 雨", 17000, "|^xiǎo#小_||^yǔ#雨_|"},
      {"小\u3000雨", 17000, "|^xiǎo#小_|\u3000|^yǔ#雨_|"},
      {"烤烤", 17000, "|^kǎo#烤_||^kǎo#烤_|"},
      {"戊戌戍", kLateReadingRow, "|^wù#戊_||^xū#戌_||^shù#戍_|"},
      {"呛哪咋", kLateReadingRow, "|^qiàng#呛_||^nǎ#哪_||^zǎ#咋_|"},
      {"唼喋", kLateReadingRow, "|^shà#唼_||^dié#喋_|"},
      {"原子", kLateReadingRow, "|^yuán#原_||^zi#子_|"},
      {"心得", kLateReadingRow, "|^xīn#心_||^de#得_|"},
      {"阏氏", 22860, "|^yān#阏_||氏|"},
      {"了解", 23196, "|^le#了_||解|"},
      {"柰", kLastReadingRow, "|柰|"},
      {"柰", kLateReadingRow, "|^nài#柰_|"},
      {"髟丨", kLateReadingRow, "|髟||丨|"},
      {"摆", 19001, "|^bǎi#摆_|"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(S(ApplyRange(Table(), U(c.text), 10002, c.last)), c.expected)
        << c.text << " through " << c.last;
  }
}

// No later row touches a lone hanzi, so these leave the annotation pass as the
// reading rows wrote them, in either option.
TEST(Gb2312ReadingRows, LoneHanziLeaveTheAnnotationPassWithTheirDefault) {
  // The last text pins the empty case: ASCII spaces alone give an empty result.
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"驴", "|^lǘ#驴_|"},        {"略", "|^lüè#略_|"}, {"铝", "|^lǚ#铝_|"},   {"嘛", "|^ma#嘛_|"},
      {"嗯", "|^ng#嗯_|"},        {"壹", "|^yí#壹_|"},  {"石", "|^shí#石_|"},  {"车", "|^chē#车_|"},
      {"鸟", "|^niǎo#鸟_|"},      {"们", "|^men#们_|"}, {"呒", "|^m#呒_|"},    {"啵", "|^bo#啵_|"},
      {"氇", "|^lu#氇_|"},        {"锊", "|^lüè#锊_|"}, {"伧", "|^cāng#伧_|"}, {"蓿", "|^xu#蓿_|"},
      {"徵", "|^zhǐ#徵_|"},       {"只", "|^zhī#只_|"}, {"了", "|^le#了_|"},   {"的", "|^de#的_|"},
      {"啊", "|^a#啊_|"},         {"子", "|^zi#子_|"},  {"得", "|^de#得_|"},   {"一", "|^yì#一_|"},
      {"儿", "|^er#儿_|"},        {"喟", "|^guì#喟_|"}, {"柰", "|^nài#柰_|"},  {"髟", "|髟|"},
      {"疒衤虍", "|疒||衤||虍|"}, {"   ", ""},
  };
  for (OutputOption option : {OutputOption::PinyinFont, OutputOption::PhoneticField}) {
    for (const auto& c : cases) {
      EXPECT_EQ(S(AnnotationPass(U(c.text), option)), c.expected)
          << c.text << " option " << static_cast<int>(option);
    }
  }
}

// Every component stays a plain unit through the whole annotation pass.
TEST(Gb2312ReadingRows, ComponentsStayPlainUnits) {
  const std::u16string components = U(kComponents);
  // The components all lie in the basic plane, so 42 UTF-16 units are 42 characters and the loop
  // below can build one expected unit from each char16_t.
  ASSERT_EQ(components.size(), 42u);
  std::string expected;
  for (char16_t c : components) expected += "|" + S(std::u16string(1, c)) + "|";
  EXPECT_EQ(S(AnnotationPass(components, OutputOption::PinyinFont)), expected);
}

}  // namespace
}  // namespace quillet
