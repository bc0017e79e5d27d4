// Word correction rows 23489-28000: the section marker, the word groups of
// 喋 to 哗 written as explicit runs, and the rows 25001-28000 that read each
// word by its neighbours.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/core/engine/row_application.h"
#include "dictionary/fillers.h"
#include "tests/dictionary/word_row_helpers.h"

namespace quillet {
namespace {

using testing::Annotate;
using testing::Characters;
using testing::S;
using testing::Table;
using testing::U;
using testing::Units;

// ASCII marks leave the symbol pass differently: 吓, keeps a bare comma under kFont and gets |,|
// under kField. A find that holds |,| therefore meets a plainly typed comma under kField but not
// under kFont.
constexpr auto kFont = OutputOption::PinyinFont;
constexpr auto kField = OutputOption::PhoneticField;
constexpr int kEnd = 62750;

// The units of a run as written, "|……|" counting as one.
std::vector<std::u16string> UnitTexts(const std::u16string& text) {
  // Bars are paired from the left: a unit runs from one bar through the next and keeps both, so
  // |，| has length 3 and |……| length 4. Text between two units is skipped, and an opening bar
  // without a partner ends the scan.
  std::vector<std::u16string> units;
  size_t start = text.find(u'|');
  while (start != std::u16string::npos) {
    const size_t end = text.find(u'|', start + 1);
    if (end == std::u16string::npos) break;
    units.push_back(text.substr(start, end - start + 1));
    // The search resumes after the closing bar. Resuming on it would pair it with the next opening
    // bar, and the seam || between two units would count as a unit of its own.
    start = text.find(u'|', end + 1);
  }
  return units;
}

// For each block the set rows and the listed holes add up to the whole span: 23490 to 23875 is 386
// positions, 337 set and 49 empty. The holes are compared as a list, so a row moved to another
// position fails even though the count stays the same.
TEST(FirstWordRows, SetRowsAndEmptyPositionsPerBlock) {
  const struct {
    int first, last, rows;
    std::vector<int> empty;
  } blocks[] = {
      {23490, 23875, 337, {23490, 23495, 23504, 23507, 23509, 23511, 23555, 23558, 23583, 23595,
                           23603, 23609, 23613, 23616, 23622, 23626, 23631, 23635, 23638, 23640,
                           23642, 23643, 23659, 23667, 23669, 23676, 23683, 23689, 23702, 23713,
                           23726, 23761, 23793, 23794, 23795, 23797, 23824, 23829, 23832, 23846,
                           23848, 23852, 23862, 23863, 23865, 23866, 23868, 23872, 23873}},
      {23876, 24243, 339, {23888, 23936, 23941, 23968, 23976, 23982, 23996, 24018, 24020, 24035,
                           24051, 24101, 24140, 24141, 24149, 24150, 24151, 24152, 24153, 24154,
                           24155, 24168, 24197, 24198, 24199, 24200, 24201, 24202, 24203}},
      {24244, 24614, 359, {24245, 24256, 24289, 24321, 24353, 24399, 24402, 24439, 24520, 24549,
                           24567, 24572}},
      {24615, 25000, 367, {24617, 24618, 24630, 24650, 24662, 24675, 24689, 24691, 24735, 24738,
                           24764, 24769, 24822, 24831, 24832, 24892, 24936, 24948, 24976}},
      {25001, 28000, 3000, {}},
  };
  for (const auto& b : blocks) {
    EXPECT_EQ(testing::SetPositions(b.first, b.last).size(), static_cast<size_t>(b.rows))
        << b.first;
    EXPECT_EQ(testing::EmptyPositions(b.first, b.last), b.empty) << b.first;
  }
  EXPECT_EQ(S(Table().DicFrom[23489]), "***以下是文件体开始校正拼音***");
  EXPECT_EQ(Table().DicTo[23489], Table().DicFrom[23489]);
}

// The spans abut without overlap: 24000 belongs to Dic3Part4 and 24001 to Dic3Part5. A row moved
// across such a seam has to be stored by the other filler too, whatever the finished table looks
// like.
TEST(FirstWordRows, EachFillerStoresOnlyItsOwnThousand) {
  const struct {
    void (*fill)(DictionaryTable&);
    int first, last;
  } fillers[] = {
      {Dic3Part4, 23001, 24000}, {Dic3Part5, 24001, 25000}, {Dic3Part6, 25001, 26000},
      {Dic3Part7, 26001, 27000}, {Dic3Part8, 27001, 28000},
  };
  for (const auto& f : fillers) testing::StoredAlone(f.fill, f.first, f.last);
}

// The counts in each map add up to the set rows of the same block in the first test, for example
// 269 + 67 + 1 = 337, so no set row there has a find of fewer than two units. A one-unit find
// would rewrite its character wherever it stands, not just in a word.
TEST(FirstWordRows, UnitsPerFind) {
  const struct {
    int first, last;
    std::map<size_t, int> lengths;
  } blocks[] = {
      {23490, 23875, {{2, 269}, {3, 67}, {4, 1}}},
      {24244, 24614, {{2, 318}, {3, 41}}},
      {25001, 28000, {{2, 2116}, {3, 746}, {4, 135}, {5, 3}}},
  };
  for (const auto& b : blocks) {
    std::map<size_t, int> lengths;
    for (int i : testing::SetPositions(b.first, b.last)) {
      ++lengths[UnitTexts(Table().DicFrom[i]).size()];
    }
    EXPECT_EQ(lengths, b.lengths) << b.first;
  }
  EXPECT_EQ(UnitTexts(Table().DicFrom[23843]).size(), 4u);
}

// Rows keep their characters; the exceptions are data: 麽 written 么, a 香
// added, ASCII marks turned full-width, and five rows stored with other
// characters on the two sides.
TEST(FirstWordRows, OnlyTheListedRowsChangeCharacters) {
  std::vector<int> changing;
  for (int i : testing::SetPositions(23490, 28000)) {
    // A row that only corrects a reading does not count here. The comparison keeps the order of
    // the characters: 25336 turns 小包笼 into 小笼包 and is listed although both sides hold the same
    // three.
    if (Characters(Table().DicFrom[i]) != Characters(Table().DicTo[i])) changing.push_back(i);
  }
  EXPECT_EQ(changing, (std::vector<int>{24324, 24325, 24720, 24815, 24866, 24868, 24886, 24888,
                                        24894, 24896, 24898, 24900, 24902, 24904, 24906, 24908,
                                        24930, 24978, 25019, 25021, 25023, 25025, 25027, 25029,
                                        25031, 25032, 25336, 26953, 27583, 27785, 27795}));
  const testing::StoredRow rows[] = {
      {23494, "|^gā#伽_||^lán#蓝_|", "|^qié#伽_||^lán#蓝_|"},
      {23574, "|^xià#吓_||，|", "|^hè#吓_||，|"},
      {24120, "|^xiāng#相_||^qiè#切_|", "|^xiāng#相_||^qiē#切_|"},
      {24324, "|^gān#干_||^shén#什_||^mó#麽_|", "|^gàn#干_||^shén#什_||^me#么_|"},
      {24930, "|^pēn#喷_||^pēn#喷_|", "|^pèn#喷_||^pèn#喷_||^xiāng#香_|"},
      {24815, "|^xū#吁_||!||^xū#吁_||!|", "|^yū#吁_||！||^yū#吁_||！|"},
      {25019, "|^é#哦_||,||^tā#他_||^yě#也_|", "|^ó#哦_||，||^tā#他_||^yě#也_|"},
      {25336, "|^xiǎo#小_||^bāo#包_||^lǒng#笼_|", "|^xiǎo#小_||^lóng#笼_||^bāo#包_|"},
      {26953, "|^suàn#算_||^bèi#备_||^zi#子_|", "|^suàn#算_||^pán#盘_||^zǐ#子_|"},
      {27562, "|^dà#大_||……||^rén#人_||^lái#来_||^le#了_|",
       "|^dà#大_||……||^ren#人_||^lái#来_||^le#了_|"},
      {27583, "|^kāi#开_||^tiān#天_||^bì#避_||^de#地_|", "|^kāi#开_||^tiān#天_||^pì#辟_||^dì#地_|"},
      {27785, "|^bā#八_||^lā#拉_|", "|^bā#扒_||^la#拉_|"},
      {27795, "|^bái#白_||^bù#不_||^bǐ#吡_||^lie#咧_|", "|^bái#白_||^bu#不_||^cī#呲_||^liè#咧_|"},
      {26626, "|^jǐ#脊_||^bèi#背_|", "|^jǐ#脊_||^bēi#背_|"},
  };
  testing::ExpectStoredRows(rows);
}

TEST(FirstWordRows, UnchangedAndVariantRowsFrom25001) {
  int unchanged = 0;
  int variant = 0;
  for (int i = 25001; i <= 28000; ++i) {
    // Adds 1 when find and replace are identical. Such a row leaves the text alone and turns up
    // again in the next test, among the 44 rows with zero corrections.
    unchanged += Table().DicFrom[i] == Table().DicTo[i];
    variant += testing::HoldsOtherThanDefault(i);
  }
  EXPECT_EQ(unchanged, 44);
  EXPECT_EQ(variant, 113);
}

// How many readings each row corrects. The five rows stored with other
// characters on the two sides have no unit-by-unit count.
TEST(FirstWordRows, ReadingsCorrectedPerRowFrom25001) {
  // Drops units without a reading, such as marks, so a row like 25019, which also turns |,| into
  // |，|, is still compared hanzi by hanzi and counts one correction, é to ó.
  const auto annotated = [](const std::u16string& run) {
    std::vector<testing::RunUnit> units;
    for (const auto& unit : Units(run)) {
      if (unit.annotated) units.push_back(unit);
    }
    return units;
  };
  std::map<int, int> rows_by_count;
  for (int i = 25001; i <= 28000; ++i) {
    const auto from = annotated(Table().DicFrom[i]);
    const auto to = annotated(Table().DicTo[i]);
    // Different lengths rule a row out before any indexing, and the loop below stops at the first
    // differing character.
    bool same_characters = from.size() == to.size();
    int corrected = 0;
    for (size_t k = 0; same_characters && k < from.size(); ++k) {
      same_characters = from[k].character == to[k].character;
      corrected += from[k].reading != to[k].reading;
    }
    // Rows with other characters on the two sides are left out, which is why 44 + 2697 + 247 + 7
    // gives 2995, five short of the 3000 positions.
    if (same_characters) ++rows_by_count[corrected];
  }
  EXPECT_EQ(rows_by_count, (std::map<int, int>{{0, 44}, {1, 2697}, {2, 247}, {3, 7}}));
}

// A row is shadowed when its word, typed alone, no longer holds its find by
// the time the row runs, in either output option.
TEST(FirstWordRows, ShadowedRowsFrom25001) {
  int shadowed = 0;
  int sameFind = 0;
  std::set<std::u16string> earlierFinds;
  // Finds from the blocks before 25001 count as earlier too. IsSet keeps the holes out, whose
  // empty find would otherwise enter the set.
  for (int i = 23490; i < 25001; ++i) {
    if (Table().IsSet(i)) earlierFinds.insert(Table().DicFrom[i]);
  }
  for (int i = 25001; i <= 28000; ++i) {
    const std::u16string& find = Table().DicFrom[i];
    const bool variant = testing::HoldsOtherThanDefault(i);
    // Looked up before the row's own find is inserted, or each row would count as its own repeat.
    // A repeated find is one way to be shadowed, since the earlier row may already have rewritten
    // the word.
    if (!variant && earlierFinds.count(find)) ++sameFind;
    earlierFinds.insert(find);
    // Skipped rows have already entered earlierFinds. A find with |……| cannot match in a word
    // typed alone, because the symbol pass puts each … between bars of its own.
    if (variant || find.find(u"……") != std::u16string::npos) continue;
    bool holds = false;
    for (auto option : {kFont, kField}) {
      // The limit i - 1 stops the pass just before the row, so the text is what row i would meet.
      // One option in which the find survives is enough to keep the row out of the count.
      const std::u16string text = testing::AnnotationPass(Characters(find), option, i - 1);
      holds = holds || text.find(find) != std::u16string::npos;
    }
    shadowed += !holds;
  }
  EXPECT_EQ(shadowed, 158);
  EXPECT_EQ(sameFind, 65);
}

// Every reading these rows write has a font-code row, except in the rows
// listed here; without one the annotation group stays in the pinyin-font
// document as text.
TEST(FirstWordRows, ReadingsWithoutFontCode) {
  std::set<std::u16string> fontFinds;
  for (int i = 70001; i < 78340; ++i) fontFinds.insert(Table().DicFrom[i]);
  std::vector<int> rows;
  std::set<std::u16string> readings, characters;
  for (int i = 25001; i <= 28000; ++i) {
    const auto from = Units(Table().DicFrom[i]);
    const auto to = Units(Table().DicTo[i]);
    bool missing = false;
    for (size_t k = 0; k < to.size(); ++k) {
      // Only units the row writes itself matter. A unit equal to the one at the same place in the
      // find was there before, while a unit past the end of the find counts as written.
      if (!to[k].annotated || (k < from.size() && from[k] == to[k])) continue;
      // The group is rebuilt without its bars because the font-code finds are stored that way, as
      // in ^de#地_; with bars the lookup would miss.
      const std::u16string group = u"^" + to[k].reading + u"#" + to[k].character + u"_";
      if (fontFinds.count(group)) continue;
      missing = true;
      readings.insert(group);
      characters.insert(to[k].character);
    }
    if (missing) rows.push_back(i);
  }
  EXPECT_EQ(rows,
            (std::vector<int>{25018, 25023, 25024, 25025, 25026, 25027, 25028, 25029, 25030, 25031,
                              25032, 25033, 25481, 25482, 25565, 25635, 25637, 25638, 25639, 25640,
                              25758, 25759, 25760, 25761, 25762, 25763, 25764, 25765, 25766, 25767,
                              25768, 25769, 26053, 26167, 26266, 26267, 26268, 26269, 26270, 26873,
                              26918, 26922, 27441, 27442, 27443, 27444, 27445, 27446, 27447, 27546,
                              27752, 27754, 27756, 27757, 27758, 27759, 27760, 27761, 27762, 27767,
                              27768, 27769, 27789, 27795, 27805, 27866, 27867, 27888, 27928, 27929,
                              27930}));
  // 26 groups spread over 25 characters means that exactly one character lacks a font code in two
  // of its readings.
  EXPECT_EQ(readings.size(), 26u);
  EXPECT_EQ(characters.size(), 25u);
}

// The characters whose default reading the rows 25001-28000 correct, counted
// by the stretch of the reading section that gives them that reading.
TEST(FirstWordRows, CorrectedCharactersByReadingStretch) {
  std::set<std::u16string> corrected;
  for (int i = 25001; i <= 28000; ++i) {
    const auto from = Units(Table().DicFrom[i]);
    const auto to = Units(Table().DicTo[i]);
    // Stops at the shorter side and passes over units whose characters differ, so rows that swap
    // or replace characters contribute only where both sides still line up.
    for (size_t k = 0; k < from.size() && k < to.size(); ++k) {
      if (from[k].annotated && from[k].character == to[k].character &&
          from[k].reading != to[k].reading) {
        corrected.insert(from[k].character);
      }
    }
  }
  int stretch[3] = {0, 0, 0};
  for (const auto& c : corrected) {
    // The position of the character's reading row sorts it: up to 19000, 19001 to 22000, or above.
    // A character corrected by many rows is in the set once, so the counts below are characters,
    // 411 in total.
    const int row = testing::ReadingRows().at(c).position;
    ++stretch[row <= 19000 ? 0 : row <= 22000 ? 1 : 2];
  }
  EXPECT_EQ(stretch[0], 88);
  EXPECT_EQ(stretch[1], 57);
  EXPECT_EQ(stretch[2], 266);
}

// Inert rows: a unit of the find that neither the option's symbol pass nor the
// replace of an earlier row that is not inert itself writes.
// ("|……|" is one unit here: the symbol pass sets off each "…" alone.)
// 倒背 (26484) is not among them: 23521 reads 背纤 bēi qiàn from the default
// readings, so 背 holds bēi before it.
TEST(FirstWordRows, InertRowsPerOption) {
  const struct {
    OutputOption option;
    int inert;
  } options[] = {{kFont, 38}, {kField, 26}};
  for (const auto& o : options) {
    // Starts with what a text can hold before the word rows, the default readings and the marks
    // set off by the symbol pass, and grows by what each row that can fire writes. Row order
    // matters: a unit written by a later row is no help to an earlier one.
    std::set<std::u16string> written;
    for (const auto& [character, reading] : testing::DefaultReadings()) {
      written.insert(u"|^" + reading + u"#" + character + u"_|");
    }
    const PassRange symbols = PassRanges(o.option)[0];
    for (int i = symbols.first; i <= symbols.last; ++i) {
      for (const auto& unit : UnitTexts(Table().DicTo[i])) {
        // Length 3 is one character between two bars. A |……| unit has length 4 and stays out, in
        // line with the note above about the symbol pass.
        if (unit.size() == 3) written.insert(unit);
      }
    }
    int inert = 0;
    // The walk begins before 25001 so that readings written by the earlier blocks are known; rows
    // are counted from 25001 on.
    for (int i : testing::SetPositions(23490, 28000)) {
      bool held = true;
      for (const auto& unit : UnitTexts(Table().DicFrom[i])) held = held && written.count(unit);
      if (i >= 25001) inert += !held;
      // An inert row never fires, so its replace must not feed the set; otherwise rows that depend
      // on it would look alive.
      if (!held) continue;
      // Marks are set off by the symbol pass alone; a row only passes them on.
      for (const auto& unit : UnitTexts(Table().DicTo[i])) {
        if (unit.size() > 1 && unit[1] == u'^') written.insert(unit);
      }
    }
    EXPECT_EQ(inert, o.inert) << static_cast<int>(o.option);
  }
}

// Expected texts give a character followed by its reading, units parted by spaces, and marks with
// the bars they were given. Near-identical texts show how a neighbour decides: 少年 reads shào but
// 多少年 shǎo, 我得出 dé but 我得去 děi. After changing a row, check the longer words that contain its word
// as well.
TEST(FirstWordRows, WordsThroughTheAnnotationPass) {
  enum Options { kBoth, kFontOnly, kFieldOnly };
  const struct {
    const char* text;
    // Last row applied. The same text may appear with two limits: 大地 reads dài dì after 24243 and
    // dà dì at kEnd, because a later row rewrites it.
    int last;
    // A text with ASCII marks may need one case per option: 哦,他也 gives é and a bare comma under
    // kFont, but ó and |，| under kField, where the find of 25019 meets its |,|.
    Options options;
    const char* expected;
  } cases[] = {
      {"伽蓝香", 23875, kBoth, "伽qié 蓝lán 香xiāng"},
      {"荨麻疹", 23875, kBoth, "荨xún 麻má 疹zhěn"},
      {"住一宿", 23875, kBoth, "住zhù 一yì 宿xiǔ"},
      {"了不得", 23875, kBoth, "了liǎo 不bu 得dé"},
      {"了得", 23875, kBoth, "了liǎo 得de"},
      {"了得知", 23875, kBoth, "了liǎo 得de 知zhī"},
      {"了不得知", 23875, kBoth, "了liǎo 不bu 得dé 知zhī"},
      {"非得", 23875, kBoth, "非fēi 得děi"},
      {"明了，", 23875, kBoth, "明míng 了liǎo |，|"},
      {"天明了，", 23875, kBoth, "天tiān 明míng 了liǎo |，|"},
      {"的确良", 23875, kBoth, "的dí 确què 良liáng"},
      {"的的确确", 23875, kBoth, "的de 的dí 确què 确què"},
      {"吓，", 23875, kBoth, "吓hè |，|"},
      {"吓,", 23875, kFontOnly, "吓xià ,"},
      {"吓,", 23875, kFieldOnly, "吓xià |,|"},
      {"中鹄的", 23875, kBoth, "中zhōng 鹄gǔ 的dì"},
      {"我的士兵", 23875, kBoth, "我wǒ 的dí 士shì 兵bīng"},
      {"估衣铺", 24243, kBoth, "估gù 衣yi 铺pù"},
      {"成都", 24243, kBoth, "成chéng 都dōu"},
      {"燕国都", 24243, kBoth, "燕yān 国guó 都dū"},
      {"齐都城", 24243, kBoth, "齐qí 都dū 城chéng"},
      {"大地", 24243, kBoth, "大dài 地dì"},
      {"大地", kEnd, kBoth, "大dà 地dì"},
      {"很难处", 24243, kBoth, "很hěn 难nán 处chǔ"},
      {"的难处", 24243, kBoth, "的de 难nán 处chu"},
      {"难处", 24243, kBoth, "难nán 处chù"},
      {"一翘", 24243, kBoth, "一yí 翘qiào"},
      {"一翘起", 24243, kBoth, "一yì 翘qiào 起qǐ"},
      {"一翘起", kEnd, kBoth, "一yí 翘qiào 起qǐ"},
      {"相切", 24243, kBoth, "相xiāng 切qiē"},
      {"阿!", 24614, kFieldOnly, "阿a |!|"},
      {"阿!", 24614, kFontOnly, "阿ā !"},
      {"干什麽", 24614, kBoth, "干gàn 什shén 么me"},
      {"树干什麽", 24614, kBoth, "树shù 干gàn 什shén 么me"},
      {"好事情", 24614, kBoth, "好hǎo 事shì 情qing"},
      {"个好事", 24614, kBoth, "个gè 好hǎo 事shì"},
      {"量地壳", 24614, kBoth, "量liáng 地dì 壳qiào"},
      {"壳斗笠", 24614, kBoth, "壳qiào 斗dǒu 笠lì"},
      {"力干将", 24614, kBoth, "力lì 干gàn 将jiàng"},
      {"高高兴兴", 25000, kBoth, "高gāo 高gāo 兴xìng 兴xīng"},
      {"少年", 25000, kBoth, "少shào 年nián"},
      {"多少年", 25000, kBoth, "多duō 少shǎo 年nián"},
      {"要得当", 25000, kBoth, "要yào 得dé 当dàng"},
      {"啊呀!下雪", 25000, kFontOnly, "啊ā 呀yā ! 下xià 雪xuě"},
      {"啊呀!下雪", 25000, kFieldOnly, "啊ā 呀yā |!| 下xià 雪xuě"},
      {"哎,不是", 25000, kFontOnly, "哎āi , 不bù 是shì"},
      {"哎,不是", 25000, kFieldOnly, "哎ǎi |，| 不bù 是shì"},
      {"哎，不是", 25000, kBoth, "哎ǎi |，| 不bù 是shì"},
      {"哎，", 25000, kBoth, "哎āi |，|"},
      {"喷喷香", 25000, kBoth, "喷pèn 喷pèn 香xiāng 香xiāng"},
      {"香喷喷", 25000, kBoth, "香xiāng 喷pèn 喷pèn 香xiāng"},
      {"喷香", 25000, kBoth, "喷pèn 香xiāng"},
      {"要吗有吗", 25000, kBoth, "要yào 吗má 有yǒu 吗ma"},
      {"唠唠叨叨", 25000, kBoth, "唠láo 唠láo 叨dao 叨dāo"},
      {"晕头转向", 25000, kBoth, "晕yūn 头tóu 转zhuàn 向xiàng"},
      {"吁!吁!", 25000, kFontOnly, "吁xū ! 吁xū !"},
      {"吁!吁!", 25000, kFieldOnly, "吁yū |！| 吁yū |！|"},
      {"船只当时", 25000, kBoth, "船chuán 只zhǐ 当dàng 时shí"},
      {"只当做", 25000, kBoth, "只zhī 当dàng 做zuò"},
      {"哗啦", kEnd, kBoth, "哗huā 啦lā"},
      {"副校长", kEnd, kBoth, "副fù 校xiào 长zhǎng"},
      {"重重困", kEnd, kBoth, "重chóng 重chóng 困kùn"},
      {"一担柴", kEnd, kBoth, "一yí 担dàn 柴chái"},
      {"哦，他也", kEnd, kBoth, "哦ó |，| 他tā 也yě"},
      {"哦,他也", kEnd, kFieldOnly, "哦ó |，| 他tā 也yě"},
      {"哦,他也", kEnd, kFontOnly, "哦é , 他tā 也yě"},
      {"兄弟二人", kEnd, kBoth, "兄xiōng 弟dì 二èr 人rén"},
      {"第一卷", 25972, kBoth, "第dì 一yí 卷juàn"},
      {"第一卷", kEnd, kBoth, "第dì 一yī 卷juàn"},
      {"来么?", kEnd, kFieldOnly, "来lái 么ma |?|"},
      {"来么?", kEnd, kFontOnly, "来lái 么me ?"},
      {"事么，", kEnd, kBoth, "事shì 么ma |，|"},
      {"曲高和寡", kEnd, kBoth, "曲qū 高gāo 和hè 寡guǎ"},
      {"刨刨根", kEnd, kBoth, "刨bào 刨páo 根gēn"},
      {"字帖", kEnd, kBoth, "字zì 帖tiě"},
      {"乐曲目", kEnd, kBoth, "乐yuè 曲qǔ 目mù"},
      {"馏馒头", kEnd, kBoth, "馏liú 馒mán 头tou"},
      {"数不胜数", kEnd, kBoth, "数shǔ 不bú 胜shèng 数shǔ"},
      {"长相", kEnd, kBoth, "长zhǎng 相xiàng"},
      {"挣扎", kEnd, kBoth, "挣zhēng 扎zhá"},
      {"扎挣", kEnd, kBoth, "扎zhā 挣zhèng"},
      {"扒地壳", kEnd, kBoth, "扒pá 地dì 壳qiào"},
      {"可以看书", kEnd, kBoth, "可kě 以yǐ 看kān 书shū"},
      {"穿着漂亮", kEnd, kBoth, "穿chuān 着zhuó 漂piào 亮liang"},
      {"着哇!", kEnd, kFieldOnly, "着zhāo 哇wā |!|"},
      {"着哇!", kEnd, kFontOnly, "着zhe 哇wā !"},
      {"房间隔", kEnd, kBoth, "房fáng 间jiàn 隔gé"},
      {"着三不着四", kEnd, kBoth, "着zháo 三sān 不bù 着zháo 四sì"},
      {"太差事", kEnd, kBoth, "太tài 差chāi 事shi"},
      {"重重地", kEnd, kBoth, "重chóng 重chóng 地dì"},
      {"干一行", kEnd, kBoth, "干gān 一yì 行háng"},
      {"树行子", kEnd, kBoth, "树shù 行háng 子zi"},
      {"很好处", kEnd, kBoth, "很hěn 好hǎo 处chǔ"},
      {"好处", kEnd, kBoth, "好hǎo 处chu"},
      {"便宜行", kEnd, kBoth, "便pián 宜yi 行xíng"},
      {"倔强使", kEnd, kBoth, "倔jué 强jiàng 使shǐ"},
      {"咱俩", kEnd, kBoth, "咱zán 俩liǎ"},
      {"倒背", kEnd, kBoth, "倒dào 背bèi"},
      {"好嘞，走嘞", kEnd, kBoth, "好hǎo 嘞lei |，| 走zǒu 嘞lei"},
      {"一扇门", kEnd, kBoth, "一yí 扇shàn 门mén"},
      {"两扇门", kEnd, kBoth, "两liǎng 扇shàn 门mén"},
      {"倒转来", kEnd, kBoth, "倒dǎo 转zhuàn 来lái"},
      {"呃!", kEnd, kFieldOnly, "呃e |!|"},
      {"呃!", kEnd, kFontOnly, "呃è !"},
      {"大子儿", kEnd, kBoth, "大dà 子zǐ 儿er"},
      {"目的地", kEnd, kBoth, "目mù 的dì 地dì"},
      {"得一天", kEnd, kBoth, "得děi 一yì 天tiān"},
      {"得一月", kEnd, kBoth, "得děi 一yí 月yuè"},
      {"得，就", kEnd, kBoth, "得dé |，| 就jiù"},
      {"得,就", kEnd, kFontOnly, "得de , 就jiù"},
      {"得,就", kEnd, kFieldOnly, "得de |,| 就jiù"},
      {"得了，别", kEnd, kBoth, "得dé 了le |，| 别bié"},
      {"成都", kEnd, kBoth, "成chéng 都dū"},
      {"地道：", kEnd, kBoth, "地de 道dào |：|"},
      {"庄子的《", kEnd, kBoth, "庄zhuāng 子zǐ 的de |《|"},
      {"大……人来了", kEnd, kBoth, "大dà |…| |…| 人rén 来lái 了le"},
      {"虚应故事", kEnd, kBoth, "虚xū 应yìng 故gù 事shi"},
      {"我得出", kEnd, kBoth, "我wǒ 得dé 出chū"},
      {"我得去", kEnd, kBoth, "我wǒ 得děi 去qù"},
      {"东西分开", kEnd, kBoth, "东dōng 西xi 分fēn 开kāi"},
      {"作为儿子", kEnd, kBoth, "作zuò 为wèi 儿ér 子zi"},
      {"兄弟", kEnd, kBoth, "兄xiōng 弟di"},
      {"高地俯视", kEnd, kBoth, "高gāo 地de 俯fǔ 视shì"},
      {"玻璃钢", kEnd, kBoth, "玻bō 璃lí 钢gāng"},
      {"差使", kEnd, kBoth, "差chāi 使shǐ"},
      {"一老一少", kEnd, kBoth, "一yì 老lǎo 一yí 少shào"},
      {"爸爸", kEnd, kBoth, "爸bà 爸ba"},
      {"饮牲口", kEnd, kBoth, "饮yìn 牲shēng 口kou"},
      {"累不累", kEnd, kBoth, "累lěi 不bú 累lèi"},
      {"教他们", kEnd, kBoth, "教jiāo 他tā 们men"},
      {"好罢,", 25000, kFontOnly, "好hǎo 罢bà ,"},
      {"好罢,", 25000, kFieldOnly, "好hǎo 罢ba |,|"},
  };
  for (const auto& c : cases) {
    // Tested by exclusion, so that kBoth enters both branches and the same expected text has to
    // hold for the two options.
    if (c.options != kFieldOnly) {
      EXPECT_EQ(Annotate(c.text, kFont, c.last), c.expected) << c.text << " " << c.last;
    }
    if (c.options != kFontOnly) {
      EXPECT_EQ(Annotate(c.text, kField, c.last), c.expected) << c.text << " " << c.last;
    }
  }
}

}  // namespace
}  // namespace quillet
