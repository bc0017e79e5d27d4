// Word correction rows 28001-30850 and 40001-41000: the neutral-tone words
// from 打发 to 玫瑰紫, the context rows, 一 read yí and the first 不 read bú
// before fourth-tone syllables.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "dictionary/fillers.h"
#include "tests/dictionary/word_row_helpers.h"

namespace quillet {
namespace {

using testing::Annotate;
using testing::S;
using testing::Table;
using testing::U;
using testing::Units;

// The options part ways on ASCII marks: the field option puts bars round them, the font option
// leaves them bare. A find that contains such a mark can therefore match in the field option only.
constexpr auto kFont = OutputOption::PinyinFont;
constexpr auto kField = OutputOption::PhoneticField;

// Set rows and empty positions have to fill each block: 28001 to 28386 spans 386 positions, 363
// rows and 23 gaps. The gaps are pinned by number because closing one would move the rows behind
// it, and the other tests name rows by position.
TEST(NeutralContextSandhiRows, RowsAndEmptyPositionsPerBlock) {
  const struct {
    int first, last, rows;
    std::vector<int> empty;
  } blocks[] = {
      {28001, 28386, 363, {28020, 28021, 28025, 28047, 28048, 28052, 28055, 28060, 28114, 28117,
                           28120, 28121, 28122, 28155, 28161, 28180, 28215, 28217, 28238, 28244,
                           28287, 28355, 28367}},
      {28387, 28773, 373, {28410, 28482, 28602, 28621, 28622, 28624, 28625, 28713, 28714, 28715,
                           28721, 28728, 28768, 28770}},
      {28774, 29266, 488, {28884, 29051, 29074, 29177, 29216}},
      {29267, 29790, 524, {}},
      {29791, 30330, 540, {}},
      {30331, 30850, 520, {}},
      {40001, 40502, 501, {40171}},
      {40503, 41000, 498, {}},
  };
  int total = 0;
  for (const auto& b : blocks) {
    EXPECT_EQ(testing::SetPositions(b.first, b.last).size(), static_cast<size_t>(b.rows))
        << b.first;
    EXPECT_EQ(testing::EmptyPositions(b.first, b.last), b.empty) << b.first;
    total += b.rows;
  }
  EXPECT_EQ(total, 3807);
  // The 一 rows break off at 30850 and go on at 40001; nothing may stand in between.
  EXPECT_TRUE(testing::SetPositions(30851, 40000).empty());
}

// The ranges of Dic3Part10 and Dic4Part1 meet in row 30000, which both store. The four counts
// therefore add up to 3808, one more than the 3807 set rows of the test above.
TEST(NeutralContextSandhiRows, EachFillerStoresOnlyItsOwnRangeAndPosition30000Twice) {
  // The last number is how many positions the filler sets. For Dic3Part9 that is 1000 less the 38
  // gaps up to 29000 (23 + 14 + 1), so 962.
  const testing::FillerRange fillers[] = {
      {Dic3Part9, 28001, 29000, 962},
      {Dic3Part10, 29001, 30000, 996},
      {Dic4Part1, 30000, 30850, 851},
      {Dic4Part2, 40001, 41000, 999},
  };
  testing::ExpectFillersStoreOnlyTheirRanges(fillers);
  // Two fillers write this row, so what the table holds in the end is pinned separately.
  EXPECT_EQ(S(Table().DicFrom[30000]), "|^yì#一_||^kuài#侩_|");
  EXPECT_EQ(S(Table().DicTo[30000]), "|^yí#一_||^kuài#侩_|");
}

// Samples block edges and unusual shapes, compared character for character. An annotated unit is
// written |^reading#character_| and a plain mark |，|. Rows 30034 and 30430 show that a sandhi row
// can correct a second character along with 一: 落 goes from lào to luò, 拾 from shì to shè.
TEST(NeutralContextSandhiRows, EntriesBecomeExactRuns) {
  const testing::StoredRow rows[] = {
      {28001, "|^dǎ#打_||^fā#发_|", "|^dǎ#打_||^fa#发_|"},
      {28317, "|^guī#闺_||^nǚ#女_|", "|^guī#闺_||^nü#女_|"},
      {28387, "|^hú#狐_||^lí#狸_|", "|^hú#狐_||^li#狸_|"},
      {28789, "|^diē#爹_||，||^er#儿_||^yǒu#有_||^gè#个_|",
       "|^diē#爹_||，||^ér#儿_||^yǒu#有_||^gè#个_|"},
      {29082, "|^āi#唉_||!|", "|^ài#唉_||!|"},
      {29267, "|^yì#一_||^ài#艾_|", "|^yí#一_||^ài#艾_|"},
      {29918, "|^yì#一_||^jìng#经_||^xiàn#线_|", "|^yí#一_||^jìng#经_||^xiàn#线_|"},
      {30034, "|^yì#一_||^lào#落_|", "|^yí#一_||^luò#落_|"},
      {30430, "|^yì#一_||^shì#拾_||^jí#级_|", "|^yí#一_||^shè#拾_||^jí#级_|"},
      {30850, "|^yì#一_||^yù#域_|", "|^yí#一_||^yù#域_|"},
      {40001, "|^yì#一_||^yù#欲_|", "|^yí#一_||^yù#欲_|"},
      {40018, "|^yì#一_||^yuè#月_|", "|^yí#一_||^yuè#月_|"},
      {40419, "|^bù#不_||^xiàng#像_|", "|^bú#不_||^xiàng#像_|"},
      {40960, "|^bù#不_||^lòu#露_||^shēng#声_|", "|^bú#不_||^lòu#露_||^shēng#声_|"},
      {40999, "|^bù#不_||^zhòng#种_||^zài#在_|", "|^bú#不_||^zhòng#种_||^zài#在_|"},
  };
  testing::ExpectStoredRows(rows);
}

// Lengths count the units of a find, changes the units that differ between find and replace. For
// the context block the second map gives 441 + 2 * 43 + 3 * 4 = 539 changed units, the same total
// that ReadingsTheContextRowsChange reaches by counting them singly.
TEST(NeutralContextSandhiRows, RunLengthsAndChangedUnits) {
  const struct {
    int first, last;
    std::map<size_t, int> lengths;
    std::map<int, int> changes;
  } blocks[] = {
      {28001, 28386, {{2, 217}, {3, 117}, {4, 29}}, {{1, 323}, {2, 36}, {3, 4}}},
      {28387, 28773, {{2, 213}, {3, 122}, {4, 38}}, {}},
      {28774, 29266, {{2, 131}, {3, 138}, {4, 204}, {5, 13}, {6, 2}}, {{1, 441}, {2, 43}, {3, 4}}},
  };
  for (const auto& b : blocks) {
    std::map<size_t, int> lengths;
    std::map<int, int> changes;
    for (int i : testing::SetPositions(b.first, b.last)) {
      ++lengths[Units(Table().DicFrom[i]).size()];
      ++changes[testing::ChangedUnits(i)];
    }
    EXPECT_EQ(lengths, b.lengths) << b.first;
    // An empty map means that the block's changes are not pinned.
    if (!b.changes.empty()) EXPECT_EQ(changes, b.changes) << b.first;
  }
  // Names the four rows behind the {3, 4} entry of the first block, so that a change moving from
  // one row to another is noticed even when the counts stay equal.
  std::vector<int> threeChanges;
  for (int i : testing::SetPositions(28001, 28386)) {
    if (testing::ChangedUnits(i) == 3) threeChanges.push_back(i);
  }
  EXPECT_EQ(threeChanges, (std::vector<int>{28022, 28023, 28236, 28289}));
}

// A reading with none of these letters counts as neutral. Plain ü is not among them, so the nü of
// 闺女 is neutral; n and m can carry a tone themselves, and two private-use characters count as
// toned too.
bool Toned(const std::u16string& reading) {
  static const std::u16string marks = u"āáǎàēéěèīíǐìōóǒòūúǔùǖǘǚǜńňǹḿ\uE7C7\uE7C8";
  return reading.find_first_of(marks) != std::u16string::npos;
}

// Covers two ways in which a row does more than drop a tone mark. Some neutral syllables also
// change their letters, such as 弹 from dàn to tan, and some rows move a syllable from one toned
// reading to another.
TEST(NeutralContextSandhiRows, NeutralSyllablesWithOtherLettersAndToneChanges) {
  const struct {
    int position;
    const char* character;
    const char* from;
    const char* to;
  } otherLetters[] = {
      {28126, "弹", "dàn", "tan"}, {28213, "哕", "huì", "yue"},  {28229, "塔", "tǎ", "da"},
      {28235, "疸", "dǎn", "da"},  {28239, "臂", "bì", "bei"},   {28293, "露", "lù", "lou"},
      {28334, "什", "shén", "shi"}, {28340, "伧", "cāng", "chen"},
  };
  for (const auto& o : otherLetters) {
    const auto from = Units(Table().DicFrom[o.position]);
    const auto to = Units(Table().DicTo[o.position]);
    bool found = false;
    // The same index is used on both sides, which relies on find and replace having equally many
    // units.
    for (size_t k = 0; k < from.size(); ++k) {
      if (S(from[k].character) == o.character && S(from[k].reading) == o.from) {
        EXPECT_EQ(S(to[k].reading), o.to) << o.position;
        found = true;
      }
    }
    // Without this check a row that no longer holds the character in its old reading would pass,
    // as the loop would have compared nothing.
    EXPECT_TRUE(found) << o.position;
  }

  std::vector<int> tonedToToned;
  for (int i : testing::SetPositions(28001, 28386)) {
    const auto from = Units(Table().DicFrom[i]);
    const auto to = Units(Table().DicTo[i]);
    for (size_t k = 0; k < from.size(); ++k) {
      // Both sides must carry a tone, so a syllable that merely turns neutral, like fā to fa in
      // row 28001, does not count.
      if (from[k].reading != to[k].reading && Toned(from[k].reading) && Toned(to[k].reading)) {
        tonedToToned.push_back(i);
        // One such unit is enough; going on would list a row with two of them twice.
        break;
      }
    }
  }
  EXPECT_EQ(tonedToToned,
            (std::vector<int>{28022, 28023, 28027, 28028, 28029, 28030, 28038, 28069, 28075, 28076,
                              28132, 28133, 28142, 28146, 28158, 28205, 28206, 28221, 28236, 28247,
                              28282, 28289, 28291, 28331, 28332, 28333, 28334, 28342, 28343, 28344,
                              28345, 28346, 28347, 28348, 28349, 28371, 28386}));
  // 行道树 and 人行道 turn 行 back to xíng; the other rows of the run read háng.
  for (int i = 28342; i <= 28348; ++i) {
    const auto to = Units(Table().DicTo[i]);
    const bool back = i == 28344 || i == 28345;
    for (const auto& unit : to) {
      if (unit.character == u"行") EXPECT_EQ(unit.reading, back ? u"xíng" : u"háng") << i;
    }
  }
}

// Scans the whole stretch, not just the listed rows, so a plain unit that turns up anywhere else
// appears as an extra entry.
TEST(NeutralContextSandhiRows, PlainUnitsOfMarks) {
  const std::map<int, std::string> marks = {
      {28789, "，"}, {28790, "，"}, {28791, "，"}, {28891, "“"}, {28912, "，"}, {28913, "。"},
      {29080, "“"}, {29081, "，"}, {29082, "!"},  {29087, "。"}, {29088, "!"},  {29089, "?"},
      {29093, "，"}, {29222, "："}, {29223, "、"}, {29233, "："}, {29234, "、"}};
  std::map<int, std::string> found;
  for (int i : testing::SetPositions(28001, 41000)) {
    for (const auto& unit : Units(Table().DicFrom[i])) {
      if (!unit.annotated) {
        // The bars are part of what the find has to match, so a mark stored without them would
        // look for different text.
        EXPECT_TRUE(unit.barred) << i;
        // Appending makes a second mark in the same row show up as a mismatch, where an assignment
        // would hide the first.
        found[i] += S(unit.character);
      }
    }
  }
  EXPECT_EQ(found, marks);
}

// The regular sandhi row is a pair in which the first unit changes tone and the second is copied
// as it is. Take 29267: without its head |^yì#一_| the find leaves |^ài#艾_|, and putting |^yí#一_|
// before that must give the stored replace.
TEST(NeutralContextSandhiRows, SandhiListsChangeOnlyTheFirstUnit) {
  // Rows outside the pattern: 29918, 40960 and 40999 have a third unit, 30034 changes its second
  // unit too, and 30430 does both.
  const std::set<int> otherForms = {29918, 30034, 30430, 40960, 40999};
  const struct {
    int first, last;
    const char16_t* from;
    const char16_t* to;
  } lists[] = {
      {29267, 30850, u"|^yì#一_|", u"|^yí#一_|"},
      {40001, 40197, u"|^yì#一_|", u"|^yí#一_|"},
      {40198, 41000, u"|^bù#不_|", u"|^bú#不_|"},
  };
  for (const auto& l : lists) {
    for (int i : testing::SetPositions(l.first, l.last)) {
      if (otherForms.count(i)) continue;
      const std::u16string& find = Table().DicFrom[i];
      const std::u16string& replace = Table().DicTo[i];
      // Stops at the first row that is not a pair, since the comparison below takes what follows
      // the head to be exactly one unit.
      ASSERT_EQ(Units(find).size(), 2u) << i;
      // The list holds bare pointers, so the length is measured here. It is 8 for both heads,
      // closing bar included, and the cut falls between the two bars where the units meet.
      const size_t head = std::u16string_view(l.from).size();
      EXPECT_EQ(find.substr(0, head), l.from) << i;
      EXPECT_EQ(replace, l.to + find.substr(head)) << i;
    }
  }
}

// Such a row can act only where an earlier row has already given the character that reading. Row
// 29918 looks for 经 read jìng, but the text 一经线 arrives with jīng; the row passes it by and 一
// keeps yì, as AnnotationPassCases pins.
TEST(NeutralContextSandhiRows, SandhiRowsWhoseCharacterHoldsAnotherReading) {
  const struct {
    int first, last;
    std::vector<int> positions;
  } blocks[] = {
      {29267, 29790, {29268, 29273, 29290, 29292, 29332, 29337, 29370, 29378, 29380, 29387,
                      29397, 29399, 29401, 29415, 29427, 29437, 29470, 29473, 29484, 29487,
                      29495, 29502, 29504, 29505, 29506, 29533, 29535, 29545, 29575, 29577,
                      29598, 29616, 29626, 29633, 29649, 29654, 29657, 29658, 29663, 29669,
                      29671, 29674, 29682, 29697, 29699, 29716, 29733, 29737, 29743, 29746,
                      29752, 29754, 29755, 29757, 29769, 29772, 29773}},
      {29791, 30330, {29796, 29815, 29820, 29852, 29857, 29863, 29873, 29877, 29878, 29879,
                      29883, 29884, 29899, 29900, 29915, 29918, 29924, 29956, 29961, 29974,
                      29983, 29985, 29996, 30018, 30027, 30032, 30034, 30043, 30044, 30072,
                      30089, 30095, 30097, 30098, 30099, 30100, 30105, 30106, 30109, 30118,
                      30130, 30132, 30152, 30171, 30173, 30177, 30184, 30207, 30214, 30232,
                      30234, 30236, 30262, 30265, 30273, 30277, 30282, 30283, 30285, 30291,
                      30301, 30311, 30313, 30314, 30318}},
      {40001, 40197, {40003, 40019, 40033, 40040, 40042, 40064, 40073, 40090, 40109, 40134,
                      40137, 40142, 40163, 40164, 40165, 40173, 40196}},
      {40198, 40502, {40209, 40210, 40226, 40227, 40228, 40245, 40248, 40258, 40281, 40288,
                      40332, 40340, 40341, 40366, 40377, 40381, 40391, 40407, 40414, 40421,
                      40431, 40435, 40460, 40466, 40492}},
      {40503, 41000, {40513, 40531, 40535, 40553, 40559, 40590, 40595, 40606, 40608, 40609,
                      40618, 40623, 40635, 40637, 40638, 40642, 40655, 40657, 40665, 40666,
                      40677, 40686, 40688, 40707, 40713, 40716, 40723, 40739, 40758, 40760,
                      40765, 40766, 40768, 40770, 40792, 40796, 40834, 40846, 40847, 40850,
                      40851, 40852, 40856, 40878, 40893, 40910, 40960, 40974, 40999}},
  };
  for (const auto& b : blocks) {
    std::vector<int> found;
    for (int i : testing::SetPositions(b.first, b.last)) {
      if (testing::HoldsOtherThanDefault(i, 1)) found.push_back(i);
    }
    EXPECT_EQ(found, b.positions) << b.first;
  }
  // Beside the three-unit row 30430, 47 sandhi rows of the last 一 run.
  int lastRun = 0;
  for (int i : testing::SetPositions(30331, 30850)) lastRun += testing::HoldsOtherThanDefault(i, 1);
  EXPECT_EQ(lastRun, 48);
}

// Sets show how far a run repeats itself. From 29791 to 30330 there are 540 rows, 539 of them
// pairs, but only 524 different characters: a character can return with another reading or in a
// repeated row.
TEST(NeutralContextSandhiRows, ReadingsAndCharactersOfTheSandhiRuns) {
  const struct {
    int first, last;
    size_t readings, characters;
  } runs[] = {
      {29267, 29790, 107, 523},
      {29791, 30330, 106, 524},
      {30331, 30850, 91, 516},
  };
  for (const auto& r : runs) {
    std::set<std::u16string> readings, characters;
    for (int i : testing::SetPositions(r.first, r.last)) {
      const auto units = Units(Table().DicFrom[i]);
      // Leaves out 29918 and 30430, the three-unit rows of these runs.
      if (units.size() != 2) continue;
      readings.insert(units[1].reading);
      characters.insert(units[1].character);
    }
    EXPECT_EQ(readings.size(), r.readings) << r.first;
    EXPECT_EQ(characters.size(), r.characters) << r.first;
  }
  // In these 41 consecutive rows the second syllable is yì. The two checks after the loop make
  // sure that the stretch neither starts earlier nor ends later.
  for (int i = 30776; i <= 30816; ++i) EXPECT_EQ(Units(Table().DicFrom[i])[1].reading, u"yì") << i;
  EXPECT_NE(Units(Table().DicFrom[30775])[1].reading, u"yì");
  EXPECT_NE(Units(Table().DicFrom[30817])[1].reading, u"yì");
}

// Tallies every changed unit of the context rows twice, by character and by kind of change, so a
// wrong target reading shows up even when the number of changes for the character is right.
TEST(NeutralContextSandhiRows, ReadingsTheContextRowsChange) {
  std::map<std::string, int> perCharacter;
  std::map<std::string, int> perChange;
  int changes = 0;
  for (int i : testing::SetPositions(28774, 29266)) {
    const auto from = Units(Table().DicFrom[i]);
    const auto to = Units(Table().DicTo[i]);
    for (size_t k = 0; k < from.size(); ++k) {
      // An unchanged unit is context: it narrows down where the find matches and is written back
      // as it was.
      if (from[k] == to[k]) continue;
      ++changes;
      ++perCharacter[S(from[k].character)];
      // The key reads like 地 de>dì, the form used in the kinds map below.
      ++perChange[S(from[k].character) + " " + S(from[k].reading) + ">" + S(to[k].reading)];
    }
  }
  // Has to come before the lookups further down, because operator[] adds a zero entry for an
  // absent character and would raise the size.
  EXPECT_EQ(perCharacter.size(), 92u);
  EXPECT_EQ(changes, 539);
  // These twelve characters make up 335 of the 539 changes.
  const std::map<std::string, int> counts = {
      {"地", 87}, {"为", 75}, {"得", 54}, {"石", 20}, {"只", 19}, {"行", 16},
      {"干", 12}, {"儿", 12}, {"子", 12}, {"好", 10}, {"不", 9},  {"长", 9}};
  for (const auto& [character, count] : counts) EXPECT_EQ(perCharacter[character], count) << character;
  // Splits the counts above by direction; for 得 that is 35 + 12 + 4 + 2 + 1 = 54. Opposite
  // directions stand side by side because the reading that reaches a row depends on the rows
  // before it: 地 goes from de to dì in 75 places and from dì to de in 12.
  const std::map<std::string, int> kinds = {
      {"地 de>dì", 75},  {"地 dì>de", 12},   {"为 wèi>wéi", 75}, {"得 de>dé", 35},
      {"得 de>děi", 12}, {"得 děi>de", 4},   {"得 dé>de", 2},    {"得 děi>dé", 1},
      {"石 shí>dàn", 20}, {"行 xíng>háng", 12}, {"行 háng>xíng", 4}, {"子 zi>zǐ", 11},
      {"子 zǐ>zi", 1},   {"不 bù>bú", 9},    {"长 cháng>zhǎng", 9}};
  for (const auto& [kind, count] : kinds) EXPECT_EQ(perChange[kind], count) << kind;
}

// The key is the later row, the value the earlier one with the same find. A repeat is not surplus,
// because rows apply in order: 28346 repeats 28343 after 28344 and 28345 have turned 行 back to
// xíng. Removing or moving it would change the result.
TEST(NeutralContextSandhiRows, RepeatedFindsStayInPlace) {
  const std::map<int, int> repeats = {
      {28304, 28002}, {28327, 28003}, {28346, 28343}, {28384, 28005}, {28458, 28064},
      {28481, 28255}, {28549, 28546}, {29024, 28780}, {29033, 28793}, {29043, 28842},
      {29800, 29711}, {30127, 30029}, {30131, 30079}, {30324, 30294}, {30519, 29445},
      {30645, 29742}, {30662, 29735}, {40146, 29953}, {40730, 28533}, {40924, 40419},
      {40931, 40785}, {40935, 40706}, {40943, 40549}, {40944, 40528}, {40954, 40244},
      {40959, 40270}, {40963, 40505}, {40964, 40517}, {40971, 40545}, {40974, 40248},
      {40976, 40700}, {40987, 40360}, {40991, 40695}, {40992, 40759}, {40998, 40668}};
  EXPECT_EQ(testing::RepeatedFinds(28001, 28001, 41000), repeats);
  for (const auto& [later, earlier] : repeats) {
    // Only these two write something different from the earlier row with the same find.
    const bool sameReplace = later != 28481 && later != 40730;
    EXPECT_EQ(Table().DicTo[later] == Table().DicTo[earlier], sameReplace) << later;
  }
}

// Makes the same search as the test above, but lets the earlier row lie as far down as 23490. That
// is why 40984 is listed here and not there: its twin stands below 28001.
TEST(NeutralContextSandhiRows, RepeatsOfLowerWordRows) {
  const struct {
    int first, last;
    std::vector<int> positions;
  } blocks[] = {
      {28001, 28386, {28027, 28102, 28132, 28142, 28148, 28206, 28243, 28281, 28282, 28291,
                      28301, 28304, 28327, 28342, 28343, 28346, 28347, 28348, 28349, 28351,
                      28384}},
      // 好事者 (28972) has no lower twin in the table.
      {28774, 29266, {28799, 28814, 28850, 28877, 28919, 29024, 29033, 29043, 29046,
                      29066, 29153, 29192, 29211, 29230, 29255, 29256, 29266}},
      {40503, 41000, {40730, 40924, 40931, 40935, 40943, 40944, 40954, 40959, 40963, 40964,
                      40971, 40974, 40976, 40984, 40987, 40991, 40992, 40998}},
  };
  for (const auto& b : blocks) {
    std::vector<int> found;
    for (const auto& [later, earlier] : testing::RepeatedFinds(23490, b.first, b.last)) {
      found.push_back(later);
    }
    EXPECT_EQ(found, b.positions) << b.first;
  }
  // For the second block only the number is pinned. Three of the 23, namely 28458, 28481 and
  // 28549, have a twin from 28001 on, and 28549 alone has it inside the block.
  EXPECT_EQ(testing::RepeatedFinds(23490, 28387, 28773).size(), 23u);
  EXPECT_EQ(testing::RepeatedFinds(28387, 28387, 28773), (std::map<int, int>{{28549, 28546}}));
}

// Runs whole texts, so it shows how rows work on one another's output, which the tests on stored
// rows cannot. Expected results write a unit as its character followed by its reading, with a
// space between units and bars round a plain mark.
TEST(NeutralContextSandhiRows, AnnotationPassCases) {
  // Neighbouring cases show what a row needs. Units must touch: 狐 狸 still becomes li because the
  // space is dropped, but a line break or a comma keeps the pair apart. In 一一个 only the 一 next to
  // 个 changes. Order counts as well: the 一 rows come before the 不 rows, so in 不一致 一 is already yí
  // and 不 stays bù, while in 不一而足 一 keeps yì and 不 becomes bú.
  const testing::AnnotationCase cases[] = {
      // Neutral-tone words, and phrase rows that give the tone back.
      {"打发打发", "打dǎ 发fa 打dǎ 发fa"},
      {"打发走", "打dǎ 发fa 走zǒu"},
      {"打，发", "打dǎ |，| 发fā"},
      {"大人", "大dà 人ren"},
      {"大人物", "大dà 人rén 物wù"},
      {"母亲大人", "母mǔ 亲qīn 大dà 人rén"},
      {"大夫", "大dài 夫fu"},
      {"士大夫", "士shì 大dà 夫fū"},
      {"封大夫", "封fēng 大dài 夫fu"},
      {"合计", "合hé 计ji"},
      {"共合计", "共gòng 合hé 计jì"},
      {"东西方", "东dōng 西xi 方fāng"},
      {"粗心大意", "粗cū 心xīn 大dà 意yi"},
      {"打算盘", "打dǎ 算suan 盘pán"},
      {"打官司", "打dǎ 官guān 司si"},
      {"端量", "端duān 量liáng"},
      // A lower row reads 行道 háng dao; the phrase rows give xíng dào back
      // and the repeated row for 行道 then reads it háng dao again.
      {"行道树", "行háng 道dao 树shù"},
      {"人行道", "人rén 行háng 道dao"},
      {"圪蹴", "圪gē 蹴cù"},
      {"光趟", "光guāng 趟tàng"},
      {"疙疸", "疙gē 疸da"},
      {"动弹", "动dòng 弹tan"},
      {"闺女", "闺guī 女nü"},
      {"提防", "提dī 防fang"},
      {"色子", "色shǎi 子zi"},
      {"犯不着", "犯fàn 不bu 着zháo"},
      {"狐 狸", "狐hú 狸li"},
      {"狐\n狸", "狐hú \n 狸lí"},
      {"狐狸尾巴", "狐hú 狸li 尾wěi 巴ba"},
      {"大意", "大dà 意yì"},
      {"段落大意", "段duàn 落luò 大dà 意yì"},
      {"多少", "多duō 少shao"},
      {"多少有", "多duō 少shǎo 有yǒu"},
      {"囫囵觉", "囫hú 囵lun 觉jiào"},
      {"将官", "将jiàng 官guān"},
      {"节骨眼", "节jiē 骨gu 眼yǎn"},
      {"碌碡", "碌liù 碡zhóu"},
      {"累得慌", "累lèi 得de 慌huāng"},
      {"见不得", "见jiàn 不bù 得dé"},
      {"骂骂咧咧", "骂mà 骂mà 咧liē 咧liē"},
      {"拉手", "拉lā 手shou"},
      {"手拉手", "手shǒu 拉lā 手shǒu"},
      {"大老婆婆", "大dà 老lǎo 婆pó 婆po"},
      {"精神", "精jīng 神shén"},
      {"很精神", "很hěn 精jīng 神shen"},
      {"价钱公道", "价jià 钱qian 公gōng 道dao"},
      {"开通", "开kāi 通tong"},
      {"线开通", "线xiàn 开kāi 通tōng"},
      {"老爷爷", "老lǎo 爷yé 爷ye"},
      {"回回", "回huí 回huí"},
      {"是回回", "是shì 回huí 回hui"},
      {"架不住", "架jià 不bu 住zhù"},
      {"满不在乎", "满mǎn 不bú 在zài 乎hu"},
      {"落不是", "落lào 不bù 是shi"},
      {"不价", "不bù 价jie"},
      // Context rows.
      {"扫地", "扫sǎo 地dì"},
      {"好地", "好hǎo 地de"},
      {"干你什么事", "干gàn 你nǐ 什shén 么me 事shì"},
      {"还得买", "还hái 得děi 买mǎi"},
      {"还得走", "还hái 得de 走zǒu"},
      {"一石米", "一yí 石dàn 米mǐ"},
      {"十斗等于一石", "十shí 斗dǒu 等děng 于yú 一yí 石dàn"},
      {"容易地", "容róng 易yì 地de"},
      {"欢天喜地地下", "欢huān 天tiān 喜xǐ 地dì 地de 下xià"},
      {"几率", "几jǐ 率lǜ"},
      {"几年时", "几jǐ 年nián 时shi"},
      {"。儿时", "|。| 儿ér 时shí"},
      {"“儿", "|“| 儿ér"},
      {"羽扇纶巾", "羽yǔ 扇shàn 纶guān 巾jīn"},
      {"无土不王", "无wú 土tǔ 不bú 王wàng"},
      // 一 before a fourth tone.
      {"一个一次", "一yí 个gè 一yí 次cì"},
      {"一 个", "一yí 个gè"},
      {"一，个", "一yì |，| 个gè"},
      {"一一个", "一yì 一yí 个gè"},
      {"一天", "一yì 天tiān"},
      {"万一", "万wàn 一yì"},
      {"一晃", "一yí 晃huàng"},
      {"一晃就", "一yí 晃huǎng 就jiù"},
      {"一石", "一yì 石shí"},
      {"一大夫", "一yí 大dài 夫fu"},
      {"一骀", "一yì 骀dài"},
      {"一僤", "一yì 僤dàn"},
      {"一侩", "一yí 侩kuài"},
      {"一和", "一yì 和hé"},
      {"一和药", "一yí 和huò 药yào"},
      {"一脉脉", "一yí 脉mò 脉mò"},
      {"一经线", "一yì 经jīng 线xiàn"},
      {"一令", "一yì 令lǐng"},
      {"一络", "一yí 络luò"},
      {"一落", "一yí 落luò"},
      {"一落枕", "一yí 落luò 枕zhěn"},
      {"一落在后", "一yí 落là 在zài 后hòu"},
      {"统一认识", "统tǒng 一yí 认rèn 识shi"},
      {"一宿", "一yì 宿xiǔ"},
      {"一少", "一yì 少shǎo"},
      {"一少年", "一yí 少shào 年nián"},
      {"一塞外", "一yí 塞sài 外wài"},
      {"一似的", "一yí 似shì 的de"},
      {"一绨", "一yí 绨tí"},
      {"一拾级而上", "一yì 拾shè 级jí 而ér 上shàng"},
      {"一域", "一yí 域yù"},
      {"一欲", "一yí 欲yù"},
      // 不 before a fourth tone.
      {"不像", "不bú 像xiàng"},
      {"不一致", "不bù 一yí 致zhì"},
      {"不一而足", "不bú 一yì 而ér 足zú"},
      {"没齿不忘", "没mò 齿chǐ 不bú 忘wàng"},
      {"不遂", "不bù 遂suí"},
      {"又一重", "又yòu 一yì 重chóng"},
      {"得一月", "得děi 一yí 月yuè"},
      {"不与会", "不bú 与yù 会huì"},
      {"不与", "不bù 与yǔ"},
      {"不系鞋", "不bú 系jì 鞋xié"},
      {"不系", "不bú 系xì"},
      {"不写", "不bù 写xiě"},
      {"不赚", "不bú 赚zhuàn"},
      {"一聚", "一yí 聚jù"},
      {"不带", "不bù 带dài"},
      {"不是不是", "不bú 是shì 不bú 是shì"},
      {"对不住", "对duì 不bú 住zhù"},
      {"靠不住", "靠kào 不bu 住zhù"},
      {"不空", "不bù 空kōng"},
      {"不空出", "不bú 空kòng 出chū"},
      {"不落价", "不bú 落lào 价jià"},
      {"不露白", "不bú 露lòu 白bái"},
      {"不率", "不bú 率shuài"},
      {"不拉", "不bù 拉lā"},
      {"不露声色", "不bú 露lù 声shēng 色sè"},
      {"不种地", "不bú 种zhòng 地dì"},
      {"不种在", "不bù 种zhǒng 在zài"},
  };
  testing::ExpectAnnotatedAlike(cases);
}

// How many rows meet their find in a text that holds just their run's
// characters: the others meet a run that lower rows have already rewritten,
// or hold a reading, or an ASCII mark, that the text never has there.
TEST(NeutralContextSandhiRows, RowsThatMeetTheirOwnRun) {
  const struct {
    int first, last, font, field;
  } blocks[] = {
      {28774, 29266, 358, 361},
      {40503, 41000, 432, 432},
  };
  // In the first block the options differ by three, as many as it has rows with an ASCII ! or ?
  // (29082, 29088 and 29089). The second block has no plain marks, and its counts agree: 432 of
  // 498 rows meet their find.
  for (const auto& b : blocks) {
    for (const auto option : {kFont, kField}) {
      int meet = 0;
      for (int position : testing::SetPositions(b.first, b.last)) {
        // The pass stops at position - 1, so the text is what the row itself would be handed.
        // Letting the row run too would replace the very find that is looked for.
        const std::u16string text =
            testing::AnnotationPass(testing::Characters(Table().DicFrom[position]), option,
                                    position - 1);
        meet += text.find(Table().DicFrom[position]) != std::u16string::npos;
      }
      EXPECT_EQ(meet, option == kFont ? b.font : b.field) << b.first;
    }
  }
}

// Row 29082 looks for 唉 followed by |!|, with bars. The font option leaves the ! bare, so 唉 stays
// āi; the field option bars it and the row gives ài.
TEST(NeutralContextSandhiRows, AsciiMarksActOnlyInTheSecondOption) {
  // The last two cases show that the kind of mark must fit as well. A full-width ！ has its bars in
  // both options, yet the rows hold the ASCII one, so 唉 stays āi. Conversely, row 28789 is written
  // with a full-width comma, and an ASCII comma does not set it off even when barred, so 儿 stays
  // er.
  const testing::OptionCase cases[] = {
      {"唉!", "唉āi !", "唉ài |!|"},
      {"!儿", "! 儿er", "|!| 儿ér"},
      {"?儿", "? 儿er", "|?| 儿ér"},
      {"唉！", "唉āi |！|", "唉āi |！|"},
      {"爹,儿有个", "爹diē , 儿er 有yǒu 个gè", "爹diē |,| 儿er 有yǒu 个gè"},
  };
  testing::ExpectAnnotatedPerOption(cases);
}

}  // namespace
}  // namespace quillet
