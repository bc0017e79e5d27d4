// Word correction rows 41001-45000: 不 read bú, the second half of the
// neutral-tone words, and polyphonic characters read by their context,
// among them the rows that also write another character.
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

constexpr auto kFont = OutputOption::PinyinFont;
constexpr auto kField = OutputOption::PhoneticField;

// Both ends are included, so Range(41377, 41381) gives five positions; a first above last gives an
// empty list.
std::vector<int> Range(int first, int last) {
  std::vector<int> positions;
  for (int i = first; i <= last; ++i) positions.push_back(i);
  return positions;
}

// Set and empty positions are read separately, so the count and the list of a block must add up to
// its 500 positions: the first block has 495 rows and 5 gaps. Filling a gap therefore means
// changing the block here, the total of 99, the filler's count and the count of its stretch in the
// two tests that follow.
TEST(WordRows41001To45000, RowsAndEmptyPositionsPerBlock) {
  // EmptyPositions reports in ascending order and the vectors are compared element by element, so
  // this list is built in that order as well: seven single gaps, the 55 positions 44845-44899,
  // then 44914. That makes 63, and 500 - 63 = 437 rows.
  std::vector<int> lastEmpty = {44597, 44601, 44615, 44640, 44714, 44727, 44738};
  for (int i : Range(44845, 44899)) lastEmpty.push_back(i);
  lastEmpty.push_back(44914);
  const struct {
    int first, last, rows;
    std::vector<int> empty;
  } blocks[] = {
      {41001, 41500, 495, {41070, 41089, 41116, 41218, 41454}},
      {41501, 42000, 488, {41514, 41541, 41564, 41565, 41600, 41626, 41645, 41647, 41654, 41689,
                           41728, 41758}},
      {42001, 42500, 494, {42136, 42405, 42406, 42407, 42408, 42454}},
      {42501, 43000, 498, {42927, 42986}},
      {43001, 43500, 496, {43129, 43213, 43319, 43438}},
      {43501, 44000, 494, {43541, 43581, 43636, 43749, 43815, 43869}},
      {44001, 44500, 499, {44029}},
      {44501, 45000, 437, lastEmpty},
  };
  size_t empty = 0;
  for (const auto& b : blocks) {
    EXPECT_EQ(testing::SetPositions(b.first, b.last).size(), static_cast<size_t>(b.rows))
        << b.first;
    EXPECT_EQ(testing::EmptyPositions(b.first, b.last), b.empty) << b.first;
    empty += b.empty.size();
  }
  EXPECT_EQ(empty, 99u);
}

// Each filler runs on a table of its own, so a row stored outside its range shows up even where
// another filler would overwrite it in the full table. The stored rows are also compared with the
// full table, which shows a row that another filler has replaced. The counts are those of the
// 500-position blocks taken in pairs: 495 + 488 = 983 for Dic4Part3 and 499 + 437 = 936 for
// Dic4Part6.
TEST(WordRows41001To45000, EachFillerStoresOnlyItsOwnRange) {
  const testing::FillerRange fillers[] = {
      {Dic4Part3, 41001, 42000, 983},
      {Dic4Part4, 42001, 43000, 992},
      {Dic4Part5, 43001, 44000, 990},
      {Dic4Part6, 44001, 45000, 936},
  };
  testing::ExpectFillersStoreOnlyTheirRanges(fillers);
}

// The stretches follow one another directly except at 44845-44899, which is left out because all
// its positions are empty. A count is the width of the stretch less its empty positions:
// 41036-41500 spans 465, five of them empty, hence 460.
TEST(WordRows41001To45000, GroupsByPosition) {
  // Row counts of the stretches, the rows with a chosen replace included
  // (41161, 41291, 41428; 41535, 41543, 41784; 41837; 42701, 42724; 43875; 44447).
  const struct {
    int first, last, rows;
  } groups[] = {
      {41001, 41035, 35},  {41036, 41500, 460}, {41501, 41836, 324}, {41837, 41854, 18},
      {41855, 42000, 146}, {42001, 42465, 459}, {42466, 42500, 35},  {42501, 42591, 91},
      {42592, 43000, 407}, {43001, 43011, 11},  {43012, 43119, 108}, {43120, 43195, 75},
      {43196, 43198, 3},   {43199, 43227, 28},  {43228, 43230, 3},   {43231, 43383, 152},
      {43384, 43500, 116}, {43501, 43533, 33},  {43534, 43551, 17},  {43552, 43596, 44},
      {43597, 43606, 10},  {43607, 43651, 44},  {43652, 44000, 346}, {44001, 44144, 143},
      {44145, 44156, 12},  {44157, 44284, 128}, {44285, 44374, 90},  {44375, 44414, 40},
      {44415, 44500, 86},  {44501, 44844, 337}, {44900, 45000, 100},
  };
  for (const auto& g : groups) {
    EXPECT_EQ(testing::SetPositions(g.first, g.last).size(), static_cast<size_t>(g.rows))
        << g.first;
  }
  // The unit |^bù#不_| is eight UTF-16 code units long, so substr(0, 8) is the whole first unit and
  // substr(8) is whatever follows it. Rebuilding the replace from the find shows that these rows
  // change the tone of 不 and nothing else. A find shorter than eight code units would make
  // substr(8) throw.
  for (int i : testing::SetPositions(41001, 41035)) {
    EXPECT_EQ(Table().DicFrom[i].substr(0, 8), u"|^bù#不_|") << i;
    EXPECT_EQ(Table().DicTo[i], u"|^bú#不_|" + Table().DicFrom[i].substr(8)) << i;
  }
}

TEST(WordRows41001To45000, RunLengthsChangesAndOtherReadings) {
  // An empty map or -1 leaves that figure unchecked for the block. The key of lengths is the
  // number of units in a find, the key of changes the number of units the replace alters, and both
  // map to a number of rows. In the last block the changes add up to 409 + 24 + 4 = 437, which is
  // all its rows, so none of them has a replace equal to its find.
  const struct {
    int first, last;
    std::map<size_t, int> lengths;
    std::map<int, int> changes;
    int otherReadings;
  } blocks[] = {
      {42001, 42465, {{2, 101}, {3, 233}, {4, 114}, {5, 11}}, {}, -1},
      {42001, 42500, {}, {}, 78},
      {43001, 43500, {}, {}, 93},
      {43501, 44000, {}, {}, 180},
      {44001, 44500, {{2, 117}, {3, 299}, {4, 71}, {5, 11}, {6, 1}}, {}, 154},
      {44501, 45000, {{2, 135}, {3, 245}, {4, 56}, {6, 1}}, {{1, 409}, {2, 24}, {3, 4}}, 107},
  };
  for (const auto& b : blocks) {
    std::map<size_t, int> lengths;
    std::map<int, int> changes;
    int other = 0;
    for (int i : testing::SetPositions(b.first, b.last)) {
      ++lengths[Units(Table().DicFrom[i]).size()];
      ++changes[testing::ChangedUnits(i)];
      // The bool adds at most one per row, however many units of the find differ from their
      // default reading.
      other += testing::HoldsOtherThanDefault(i);
    }
    if (!b.lengths.empty()) EXPECT_EQ(lengths, b.lengths) << b.first;
    if (!b.changes.empty()) EXPECT_EQ(changes, b.changes) << b.first;
    if (b.otherReadings >= 0) EXPECT_EQ(other, b.otherReadings) << b.first;
  }
}

TEST(WordRows41001To45000, CharactersTheRowsSettleMostOften) {
  const struct {
    int first, last;
    size_t characters;  // 0: not counted
    std::map<std::string, int> rows;
  } blocks[] = {
      {42001, 42465, 0, {{"得", 57}, {"地", 50}, {"为", 35}, {"干", 29}, {"还", 22}, {"着", 21},
                         {"只", 20}, {"中", 18}, {"了", 14}, {"一", 14}, {"弟", 12}, {"背", 11}}},
      {44501, 45000, 105, {{"长", 43}, {"地", 35}, {"得", 29}, {"转", 23}, {"着", 19}, {"斗", 16},
                           {"为", 13}, {"种", 13}, {"一", 11}, {"数", 11}, {"了", 10}, {"划", 9},
                           {"只", 9},  {"里", 9},  {"咽", 9}}},
  };
  for (const auto& b : blocks) {
    std::map<std::string, int> rows;
    for (int i : testing::SetPositions(b.first, b.last)) {
      const auto from = Units(Table().DicFrom[i]);
      const auto to = Units(Table().DicTo[i]);
      // The set makes a character count once per row even when several of its units change. Names
      // are taken from the find, so row 44594, which turns 壁 into 璧, counts for 壁.
      std::set<std::string> changed;
      // Using one index for both lists relies on find and replace splitting into equally many
      // units, which RowsGivenInFull asserts for the whole range.
      for (size_t k = 0; k < from.size(); ++k) {
        if (!(from[k] == to[k])) changed.insert(S(from[k].character));
      }
      for (const auto& character : changed) ++rows[character];
    }
    // The size has to be read before the loop below: rows[character] adds an entry of 0 for a
    // character that is missing, which would raise the number of distinct characters.
    if (b.characters) EXPECT_EQ(rows.size(), b.characters) << b.first;
    for (const auto& [character, count] : b.rows) {
      EXPECT_EQ(rows[character], count) << b.first << " " << character;
    }
  }
}

TEST(WordRows41001To45000, MarksInRuns) {
  // The value joins the plain units of a find in run order, so 42302, with a comma and a full
  // stop, gives |，||。|. Where in the run a mark stands is not recorded. Whole maps are compared,
  // so a mark in an unlisted row fails just as a missing one does.
  const std::map<int, std::string> marks = {
      {41985, "|，|"}, {42008, "|，|"}, {42009, "|。|"}, {42010, "|；|"}, {42011, "|!|"},
      {42012, "|?|"}, {42013, "|”|"}, {42014, "|’|"}, {42070, "|，|"}, {42071, "|，|"},
      {42072, "|；|"}, {42073, "|；|"}, {42084, "|“|"}, {42085, "|：|"}, {42252, "|，|"},
      {42253, "|。|"}, {42254, "|!|"}, {42255, "|；|"}, {42256, "|?|"}, {42302, "|，||。|"},
      {42303, "|，||!|"}, {42304, "|!||。|"}, {42305, "|!||!|"}, {42306, "|，|"}, {42450, "|，|"},
      {42451, "|。|"}, {42473, "|，|"}, {42474, "|。|"}, {42656, "|“|"}, {42657, "|‘|"},
      {42782, "|，|"}, {42783, "|。|"}, {42784, "|，|"}, {42785, "|。|"}, {42786, "|，|"},
      {42787, "|。|"}, {42788, "|，|"}, {42789, "|。|"}, {42806, "|，|"}, {42807, "|。|"},
      {42808, "|；|"}, {42909, "|“||”|"}, {43050, "|。|"}, {43052, "|，|"}, {43077, "|；|"},
      {43091, "|!|"}, {43092, "|!|"}, {43093, "|!|"}, {43222, "|，|"}, {43378, "|，|"},
      {43379, "!"}, {43534, "|、||、|"}, {43802, "|，|"}, {43864, "|，|"}, {43894, "|，|"},
      {44016, "|，|"}, {44017, "|，|"}, {44030, "|，|"}, {44037, "|，|"}, {44053, "|，|"},
      {44054, "|，|"}, {44162, "|，|"}, {44163, "|，|"}, {44168, "|!|"}, {44182, "|，|"},
      {44463, "|《|"}, {44577, "|，|"}, {44578, "|。|"}, {44614, "|：|"}, {44619, "|，|"},
      {44958, "|，|"}, {44978, "|、|"}, {44994, "|“||”|"}};
  std::map<int, std::string> found;
  for (int i : testing::SetPositions(41001, 45000)) {
    for (const auto& unit : Units(Table().DicFrom[i])) {
      if (unit.annotated) continue;
      // The bars are kept in the text because they decide in which option a row can act: the bare
      // ! of 43379 is what the first option leaves of an ASCII exclamation mark, while |!| is what
      // the second option makes of it.
      found[i] += unit.barred ? "|" + S(unit.character) + "|" : S(unit.character);
    }
  }
  EXPECT_EQ(found, marks);
}

TEST(WordRows41001To45000, RowsGivenInFull) {
  // A find matches readings literally, so one phrase can need a row for each reading it may arrive
  // with: 43241 takes 干 as gān and 43242 takes it as gàn, and both write |^gàn#干_||^ma#嘛_|. Once
  // either has acted, 么 is gone and the other finds nothing in that run.
  const testing::StoredRow rows[] = {
      {41001, "|^bù#不_||^lòu#漏_|", "|^bú#不_||^lòu#漏_|"},
      {42008, "|^dì#第_||^yì#一_||，|", "|^dì#第_||^yī#一_||，|"},
      {41573, "|^xié#斜_||^lèng#愣_|", "|^xié#斜_||^leng#楞_|"},
      {41726, "|^jiāo#娇_||^róu#揉_||^zào#造_||^zuò#作_|",
       "|^jiǎo#矫_||^róu#揉_||^zào#造_||^zuo#作_|"},
      {43241, "|^gān#干_||^me#么_|", "|^gàn#干_||^ma#嘛_|"},
      {43242, "|^gàn#干_||^me#么_|", "|^gàn#干_||^ma#嘛_|"},
      {43379, "|^hēng#哼_|!", "|^hng#哼_|!"},
      {43742, "|^niǔ#纽_||^kòu#扣_|", "|^niǔ#钮_||^kòu#扣_|"},
      {43961, "|^xīn#心_||^dì#底_||^shàn#善_||^liáng#良_|",
       "|^xīn#心_||^dì#地_||^shàn#善_||^liáng#良_|"},
      {44212, "|^hǎn#喊_||^dào#到_|", "|^hǎn#喊_||^dào#道_|"},
      {44372, "|^zhī#只_||^shì#侍_||^hòu#候_|", "|^zhī#只_||^cì#伺_||^hou#候_|"},
      {44594, "|^shì#氏_||^bì#壁_|", "|^shì#氏_||^pì#璧_|"},
      // Rows whose replace is the run's standard reading.
      {41161, "|^pào#泡_||^shā#纱_|", "|^pào#泡_||^shā#纱_|"},
      {41291, "|^xiā#瞎_||^biān#边_|", "|^xiā#瞎_||^biān#边_|"},
      {41428, "|^jì#计_||^biàn#便_||^yí#宜_|", "|^jì#计_||^pián#便_||^yi#宜_|"},
      {41535, "|^zhèng#正_||^miàn#面_|", "|^zhèng#正_||^miàn#面_|"},
      {41543, "|^shì#是_||^bǎi#摆_|", "|^shì#是_||^bǎi#摆_|"},
      {41784, "|^pī#批_||^bù#不_||^dìng#定_|", "|^pī#批_||^bú#不_||^dìng#定_|"},
      {41837, "|^diē#跌_||^diē#跌_||^shàn#掸_||^shàn#掸_|",
       "|^diē#跌_||^diē#跌_||^dǎn#掸_||^dǎn#掸_|"},
      {42701, "|^cháng#长_||^bái#白_||^máo#毛_|", "|^cháng#长_||^bái#白_||^máo#毛_|"},
      {42724, "|^nù#怒_||^fā#发_|", "|^nù#怒_||^fà#发_|"},
      {43875, "|^cháng#长_||^shì#是_|", "|^cháng#长_||^shì#是_|"},
      {44447, "|^dú#读_||^lùn#论_||^lùn#论_|", "|^dú#读_||^lùn#论_||^lùn#论_|"},
  };
  testing::ExpectStoredRows(rows);
  // Apart from the rows that write another character, every replace keeps
  // the characters of its find, unit for unit.
  const std::vector<int> otherCharacter = {41573, 41726, 43241, 43242, 43742,
                                           43961, 44212, 44372, 44594};
  for (int i : testing::SetPositions(41001, 45000)) {
    const auto from = Units(Table().DicFrom[i]);
    const auto to = Units(Table().DicTo[i]);
    // This has to be an ASSERT: the loop below indexes both lists with the same k, so unequal
    // sizes must end the test before it runs.
    ASSERT_EQ(from.size(), to.size()) << i;
    // The flag covers characters, bars and whether a unit is annotated. Readings are left out,
    // since changing those is the ordinary work of these rows.
    bool same = true;
    for (size_t k = 0; k < from.size(); ++k) {
      same = same && from[k].character == to[k].character && from[k].barred == to[k].barred &&
             from[k].annotated == to[k].annotated;
    }
    // The check works in both directions. Row 44212 writes 道 for 到, so the flag is false and the
    // row must be in the list; a listed row that kept all its characters would fail as well.
    EXPECT_EQ(same, std::find(otherCharacter.begin(), otherCharacter.end(), i) ==
                        otherCharacter.end())
        << i;
  }
}

TEST(WordRows41001To45000, CopiedBlocksAndThinRows) {
  // Rows 43607-43651 repeat 43552-43596, and 44375-44414 repeat 43820-43859, with find and replace
  // alike, so an edit to a row in one copy must be made in the other too. The empty position 43636
  // pairs with the empty 43581. These copies also account for the long ranges in
  // RepeatedFindsOfLowerRows.
  for (int i = 43607; i <= 43651; ++i) {
    EXPECT_EQ(Table().DicFrom[i], Table().DicFrom[i - 55]) << i;
    EXPECT_EQ(Table().DicTo[i], Table().DicTo[i - 55]) << i;
  }
  for (int i = 44375; i <= 44414; ++i) {
    EXPECT_EQ(Table().DicFrom[i], Table().DicFrom[i - 555]) << i;
    EXPECT_EQ(Table().DicTo[i], Table().DicTo[i - 555]) << i;
  }
  // 薄 read báo: four rows, six units.
  std::vector<int> rows;
  int units = 0;
  for (int i : testing::SetPositions(44001, 44144)) {
    const auto from = Units(Table().DicFrom[i]);
    const auto to = Units(Table().DicTo[i]);
    int here = 0;
    for (size_t k = 0; k < from.size(); ++k) {
      // A unit counts only when the row itself brings in báo; a 薄 that already reads báo in the
      // find is equal on both sides and adds nothing. The sum is kept per row, so a row with two
      // such units is listed once but adds two to the total.
      here += from[k].character == u"薄" && to[k].reading == u"báo" && !(from[k] == to[k]);
    }
    if (here > 0) rows.push_back(i);
    units += here;
  }
  EXPECT_EQ(rows, (std::vector<int>{44013, 44044, 44096, 44098}));
  EXPECT_EQ(units, 6);
}

TEST(WordRows41001To45000, RepeatedFindsOfLowerRows) {
  // The positions found come out of a std::map in ascending order, so the joined list is sorted to
  // match. Duplicates are not dropped: a position given in two of the parts would stand twice and
  // fail the comparison.
  auto join = [](std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    std::sort(a.begin(), a.end());
    return a;
  };
  const struct {
    int first, last;
    std::vector<int> positions;
  } blocks[] = {
      {41001, 41500, join(Range(41077, 41082),
                          join(Range(41304, 41307),
                               join(Range(41377, 41381),
                                    {41007, 41008, 41028, 41046, 41061, 41095, 41097, 41145,
                                     41186, 41189, 41192, 41206, 41213, 41223, 41255, 41260,
                                     41283, 41310, 41331, 41333, 41355, 41356, 41375, 41389,
                                     41401, 41408, 41434, 41451, 41463, 41465})))},
      {41501, 42000, {41501, 41530, 41552, 41553, 41585, 41590, 41644, 41665, 41731,
                      41734, 41735, 41736, 41737, 41740, 41751, 41800, 41801, 41816,
                      41822, 41854, 41901, 41957, 41964, 41965, 41974, 41988}},
      {42001, 42500, {42055, 42098, 42112, 42123, 42141, 42142, 42161, 42196, 42206, 42209, 42210,
                      42221, 42224, 42257, 42327, 42354, 42361, 42388, 42390, 42423, 42485}},
      // 42724, whose replace is ours, has the find of the row at 27411.
      {42501, 43000, {42505, 42579, 42589, 42600, 42603, 42634, 42724, 42733, 42758, 42768, 42773,
                      42793, 42835, 42851, 42868, 42890, 42892, 42893, 42894, 42924, 42934}},
      {43001, 43500, {43009, 43074, 43075, 43082, 43116, 43160, 43203, 43220, 43223, 43224,
                      43225, 43226, 43254, 43398, 43416}},
      // 43636 stays empty, as 43581 does.
      {43501, 44000, join(join(Range(43607, 43635), Range(43637, 43651)),
                          {43557, 43560, 43572, 43574, 43677, 43696, 43700, 43748, 43788,
                           43789, 43790, 43791, 43792, 43803, 43819, 43854, 43908, 43918,
                           43938, 43950, 43953, 43968, 43970, 43987, 43992, 43999})},
      // 翘尾巴 (44046) has no lower twin: the table holds no row at 24168.
      {44001, 44500, join(Range(44375, 44414),
                          {44005, 44027, 44028, 44078, 44106, 44174, 44190, 44199, 44209,
                           44213, 44235, 44306, 44373, 44432, 44462, 44473, 44492, 44498,
                           44500})},
      {44501, 45000, {44510, 44551, 44552, 44554, 44555, 44557, 44576, 44591, 44592, 44593, 44618,
                      44643, 44644, 44647, 44662, 44672, 44713, 44726, 44731, 44772, 44773, 44792,
                      44794, 44795, 44796, 44826, 44827, 44844, 44903, 44906, 44919, 44936}},
  };
  for (const auto& b : blocks) {
    std::vector<int> found;
    // The scan starts at 23490, far below the blocks, so a find first stored in a much lower row
    // counts as the earlier one, while only repeats from b.first on are returned. 42724 is
    // reported because 27411 has the same find, and 43607 because 43552 in its own block does.
    for (const auto& [later, earlier] : testing::RepeatedFinds(23490, b.first, b.last)) {
      found.push_back(later);
    }
    EXPECT_EQ(found, b.positions) << b.first;
  }
}

// Each text goes through the symbol pass and the whole annotation pass, not just rows 41001-45000,
// so an edit to rows outside this range can change an expected text here. Several entries form
// pairs that differ only in a neighbour, such as 哼， read hng and 哼。 read hēng: one shows where a
// context row acts, the other where it must not.
TEST(WordRows41001To45000, AnnotationPassCases) {
  const testing::AnnotationCase cases[] = {
      {"不漏", "不bú 漏lòu"},
      {"眉毛", "眉méi 毛mao"},
      {"不漂亮", "不bú 漂piào 亮liang"},
      {"撒呓挣扎", "撒sā 呓yì 挣zheng 扎zhá"},
      {"翘棱", "翘qiáo 棱léng"},
      {"撒呓挣", "撒sā 呓yì 挣zhèng"},
      {"不差分毫", "不bù 差chā 分fēn 毫háo"},
      {"便宜行事", "便biàn 宜yí 行xíng 事shì"},
      {"婆婆妈妈", "婆pó 婆po 妈mā 妈mā"},
      {"思量", "思sī 量liáng"},
      {"妥当", "妥tuǒ 当dàng"},
      {"少不了", "少shǎo 不bu 了liǎo"},
      {"赔不是", "赔péi 不bú 是shì"},
      {"烧饼铺", "烧shāo 饼bing 铺pū"},
      {"扑棱", "扑pū 棱lēng"},
      {"属相", "属shǔ 相xiàng"},
      {"松散", "松sōng 散sǎn"},
      {"体己", "体tī 己ji"},
      {"蒙松雨", "蒙mēng 松sōng 雨yǔ"},
      {"神神叨叨", "神shén 神shén 叨dāo 叨dao"},
      {"没着没落", "没méi 着zhe 没mò 落luò"},
      {"悟性", "悟wù 性xing"},
      {"乌拉草", "乌wù 拉la 草cǎo"},
      {"硬挣扎", "硬yìng 挣zheng 扎zhá"},
      {"硬挣", "硬yìng 挣zhèng"},
      {"外传来", "外wài 传chuán 来lái"},
      {"实为", "实shí 为wéi"},
      {"，儿", "|，| 儿ér"},
      {"斜愣", "斜xié 楞leng"},
      {"占便宜行事", "占zhàn 便pián 宜yi 行xíng 事shì"},
      {"中你的意", "中zhòng 你nǐ 的de 意yì"},
      {"匍匐在地", "匍pú 匐fú 在zài 地dì"},
      {"同为炎黄子孙", "同tóng 为wéi 炎yán 黄huáng 子zǐ 孙sūn"},
      {"打点东西", "打dǎ 点diǎn 东dōng 西xi"},
      {"他们都是三兄弟", "他tā 们men 都dōu 是shì 三sān 兄xiōng 弟dì"},
      {"兄弟", "兄xiōng 弟di"},
      {"其中意思", "其qí 中zhōng 意yì 思si"},
      {"心中意义", "心xīn 中zhōng 意yì 义yì"},
      {"他很中意", "他tā 很hěn 中zhòng 意yì"},
      {"长干曲", "长cháng 干gān 曲qǔ"},
      {"下面是地。", "下xià 面mian 是shì 地dì |。|"},
      {"下面是地", "下xià 面mian 是shì 地de"},
      {"少小离家老大回，乡音无改鬓毛衰。",
       "少shào 小xiǎo 离lí 家jiā 老lǎo 大dà 回huí |，| 乡xiāng 音yīn 无wú 改gǎi 鬓bìn 毛máo 衰cuī "
       "|。|"},
      {"花落知多少", "花huā 落luò 知zhī 多duō 少shǎo"},
      {"明明白白", "明míng 明míng 白bái 白bái"},
      {"都是血，", "都dōu 是shì 血xiě |，|"},
      {"都是血。", "都dōu 是shì 血xiě |。|"},
      {"都是血液", "都dōu 是shì 血xuè 液yè"},
      {"绝地", "绝jué 地dì"},
      {"卓绝地", "卓zhuó 绝jué 地de"},
      {"得了一些", "得dé 了le 一yì 些xiē"},
      {"得了一个", "得dé 了le 一yí 个gè"},
      {"千里江陵一日还", "千qiān 里lǐ 江jiāng 陵líng 一yì 日rì 还huán"},
      {"喊他不应", "喊hǎn 他tā 不bù 应yīng"},
      {"你得到医院去", "你nǐ 得děi 到dào 医yī 院yuàn 去qù"},
      {"你得到了", "你nǐ 得dé 到dào 了le"},
      {"穿着红衣服", "穿chuān 着zhe 红hóng 衣yī 服fu"},
      {"我们得先", "我wǒ 们men 得děi 先xiān"},
      {"同学们得先走", "同tóng 学xué 们men 得děi 先xiān 走zǒu"},
      {"测量", "测cè 量liáng"},
      {"量", "量liàng"},
      {"三个兄弟", "三sān 个gè 兄xiōng 弟dì"},
      {"什么人家", "什shén 么me 人rén 家jia"},
      {"什么人家。", "什shén 么me 人rén 家jiā |。|"},
      {"哼，", "哼hng |，|"},
      {"哼。", "哼hēng |。|"},
      {"干么", "干gàn 嘛ma"},
      {"去干么", "去qù 干gàn 嘛ma"},
      {"山上", "山shān 上shang"},
      {"上山", "上shàng 山shān"},
      {"头发上", "头tóu 发fa 上shang"},
      {"齐、楚、燕", "齐qí |、| 楚chǔ |、| 燕yān"},
      {"齐，楚，燕", "齐qí |，| 楚chǔ |，| 燕yàn"},
      {"说着，就走了", "说shuō 着zhe |，| 就jiù 走zǒu 了le"},
      // The lower row with the same find leaves 了 le; 43953 finds nothing.
      {"吃不了", "吃chī 不bu 了liǎo"},
      {"气温和", "气qì 温wēn 和hé"},
      {"性情温和", "性xìng 情qíng 温wēn 和hé"},
      {"纽扣", "钮niǔ 扣kòu"},
      {"浅草才能没马蹄", "浅qiǎn 草cǎo 才cái 能néng 没mò 马mǎ 蹄tí"},
      {"长得一天比一天高", "长zhǎng 得de 一yì 天tiān 比bǐ 一yì 天tiān 高gāo"},
      {"将它种上", "将jiāng 它tā 种zhòng 上shàng"},
      {"渴又累", "渴kě 又yòu 累lèi"},
      {"森林里", "森sēn 林lín 里li"},
      {"长叶不开花", "长zhǎng 叶yè 不bù 开kāi 花huā"},
      {"长叶不会开花", "长zhǎng 叶yè 不bú 会huì 开kāi 花huā"},
      {"不会上当", "不bú 会huì 上shàng 当dàng"},
      {"往里倒，", "往wǎng 里lǐ 倒dào |，|"},
      {"往里倒。", "往wǎng 里lǐ 倒dǎo |。|"},
      {"往里倒", "往wǎng 里lǐ 倒dǎo"},
      {"胳臂", "胳gē 臂bei"},
      {"东西走", "东dōng 西xī 走zǒu"},
      {"东西南北", "东dōng 西xī 南nán 北běi"},
      {"喊到", "喊hǎn 道dào"},
      {"他上了它的当", "他tā 上shàng 了le 它tā 的dí 当dàng"},
      {"盛不下", "盛chéng 不bú 下xià"},
      {"蔺相如", "蔺lìn 相xiàng 如rú"},
      {"只侍候", "只zhī 伺cì 候hou"},
      {"光溜溜", "光guāng 溜liū 溜liū"},
      {"翘尾巴", "翘qiào 尾wěi 巴ba"},
      {"江南曲", "江jiāng 南nán 曲qǔ"},
      {"在行", "在zài 行háng"},
      {"在行动", "在zài 行xíng 动dòng"},
      {"胡地，", "胡hú 地dì |，|"},
      {"胡地。", "胡hú 地dì |。|"},
      {"胡地人", "胡hú 地de 人rén"},
      {"、结果", "|、| 结jiē 果guǒ"},
      {"结果", "结jié 果guǒ"},
      {"疼得一身", "疼téng 得de 一yì 身shēn"},
      {"疼得一下", "疼téng 得de 一yí 下xià"},
      {"唯一", "唯wéi 一yī"},
      {"士大夫", "士shì 大dà 夫fū"},
      {"咽着饭", "咽yàn 着zhe 饭fàn"},
      {"：一是", "|：| 一yí 是shì"},
      {"和氏璧", "和hé 氏shì 璧bì"},
      {"糖分", "糖táng 分fèn"},
      {"这种植物", "这zhè 种zhǒng 植zhí 物wù"},
      {"麦熟还", "麦mài 熟shú 还huán"},
  };
  // One expected text serves both options, so the list keeps to Chinese characters and full-width
  // marks that come out alike. A text with an ASCII exclamation mark belongs in the per-option
  // test below.
  testing::ExpectAnnotatedAlike(cases);
  // 变得一 keeps dé through these rows (the 得 row here finds nothing); a
  // later word row reads 得 as the particle.
  EXPECT_EQ(Annotate("变得一", kFont, 45000), "变biàn 得dé 一yì");
  // Without a last row given, the pass runs on to kLastAnnotationRow, so the later row for 得 takes
  // part.
  EXPECT_EQ(Annotate("变得一", kFont), "变biàn 得de 一yì");
}

// In the first option 哼! reaches the rows as |^hēng#哼_|!, which 43379 finds and turns into hng. In
// the second option it is |^hēng#哼_||!|, so that find does not match and hēng stays. A find with
// |!| works the other way round, as 你的血! shows. The full-width ！ becomes |！| in both options and
// matches neither form, which is why its cases read the same in both columns.
TEST(WordRows41001To45000, AsciiMarksActOnlyInTheirOption) {
  const testing::OptionCase cases[] = {
      {"哼!", "哼hng !", "哼hēng |!|"},
      {"哼！", "哼hēng |！|", "哼hēng |！|"},
      {"你的血!", "你nǐ 的de 血xuè !", "你nǐ 的de 血xiě |!|"},
      {"啊!竟", "啊a ! 竟jìng", "啊à |!| 竟jìng"},
      {"啊！竟", "啊a |！| 竟jìng", "啊a |！| 竟jìng"},
      {"你呀!真是!", "你nǐ 呀ya ! 真zhēn 是shì !", "你nǐ 呀ya |!| 真zhēn 是shi |!|"},
      {"你呀！真是！", "你nǐ 呀ya |！| 真zhēn 是shì |！|", "你nǐ 呀ya |！| 真zhēn 是shì |！|"},
  };
  testing::ExpectAnnotatedPerOption(cases);
}

// Row 44594 finds |^shì#氏_||^bì#壁_| and writes |^shì#氏_||^pì#璧_|, so the first text ends with
// another character as well as another reading. A 璧 typed by the user arrives as |^bì#璧_|, which
// that find does not match. A later row meant for the corrected phrase must therefore look for 璧
// with pì, and one meant for the typed phrase for 璧 with bì.
TEST(WordRows41001To45000, WrittenCharacterStandsForTheRowsAfter) {
  // Up to the end of these rows 壁 has become 璧 read pì; written as 璧 in
  // the input it keeps its own reading.
  EXPECT_EQ(Annotate("和氏壁", kFont, 45000), "和hé 氏shì 璧pì");
  // Both checks stop at row 45000, so they hold the state that these rows hand on and are not
  // affected by what higher rows do with 璧.
  EXPECT_EQ(Annotate("和氏璧", kField, 45000), "和hé 氏shì 璧bì");
}

}  // namespace
}  // namespace quillet
