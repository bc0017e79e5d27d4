// Word correction rows 45001-46734 (locatives in the neutral tone, 长 and
// 地 by their words, phrases of classical texts) and the letter
// normalisation rows 46735-46737 that turn the look-alike letters some of
// them write back into plain letters.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dictionary/fillers.h"
#include "tests/dictionary/word_row_helpers.h"

namespace quillet {
namespace {

using testing::ApplyRange;
using testing::S;
using testing::SymbolPass;
using testing::Table;
using testing::Through;
using testing::U;
using testing::Units;

// The two output options the annotation tests run. Here they differ in ASCII marks: kFont leaves a
// typed "!" bare, as in "!|^zhe#着_|", while kField gives it bars of its own, as in
// "|!||^zháo#着_|". A find that holds "|!|" can therefore be met only under kField.
constexpr auto kFont = OutputOption::PinyinFont;
constexpr auto kField = OutputOption::PhoneticField;

// Readings of unit k before and after a row, when the row keeps its character.
struct Change {
  // The readings are kept as the row spells them and compared exactly, so a look-alike letter
  // alone makes a change: dai to dɑi counts just as lǐ to li does.
  std::u16string character, from, to;
};

// Pairs the units of find and replace by index and keeps the pairs whose reading differs. For
// 45877, 弟于长, it returns dì to tì and cháng to zhǎng, while 于 keeps yú and is left out. A context
// mark is the same on both sides, so it adds nothing.
std::vector<Change> Changes(int position) {
  const auto find = Units(Table().DicFrom[position]);
  const auto replace = Units(Table().DicTo[position]);
  std::vector<Change> changes;
  // Both sizes bound the loop because a replace may be shorter than its find: 45236 has four
  // units, 喷喷香香, and writes back three, 喷喷香.
  for (size_t k = 0; k < find.size() && k < replace.size(); ++k) {
    // A unit whose character changes is left out even if its reading changes too. Row 45790 turns
    // 哈hā into 蛤há and so yields no Change; the rows that write other characters are pinned by
    // RowsThatChangeNothingAndRowsThatChangeCharacters.
    if (find[k].character == replace[k].character && find[k].reading != replace[k].reading) {
      changes.push_back({find[k].character, find[k].reading, replace[k].reading});
    }
  }
  return changes;
}

// Counts the filled positions block by block, then names the single hole. The blocks hold 500 +
// 499 + 400 + 334 + 3 = 1736 rows for 1737 positions, so one position is empty, and it falls in
// 45501-46000.
TEST(WordRows45001To46737, RowsPerBlockAndTheEmptyPosition) {
  const struct {
    int first, last;
    size_t rows;
  } blocks[] = {
      {45001, 45500, 500}, {45501, 46000, 499}, {46001, 46400, 400},
      {46401, 46734, 334}, {46735, 46737, 3},
  };
  for (const auto& b : blocks) {
    // The first position of the block is printed on failure, which tells the blocks apart, since
    // they all share this one check.
    EXPECT_EQ(testing::SetPositions(b.first, b.last).size(), b.rows) << b.first;
  }
  // The counts above would still hold if the gap moved within its block. Comparing the list of
  // empty positions fixes it at 45675, where other rows, if shifted by one, would no longer match
  // the positions used in this file.
  EXPECT_EQ(testing::EmptyPositions(45001, 46737), std::vector<int>{45675});
}

TEST(WordRows45001To46737, EachFillerStoresOnlyItsOwnRange) {
  // Each entry gives the filler, its first and last position, and the number of rows it stores.
  // The first covers 1000 positions but stores 999 because 45675 stays empty; the second fills all
  // of its 737, the three letter rows included.
  const testing::FillerRange fillers[] = {
      {Dic4Part7, 45001, 46000, 999},
      {Dic4Part8, 46001, 46737, 737},
  };
  testing::ExpectFillersStoreOnlyTheirRanges(fillers);
}

// Takes a census of the finds: how many have each length in units, how many rows hold a context
// mark, and how often each mark occurs. A row added, dropped or retyped with another mark shifts
// at least one of the totals, even if no other test names that row.
TEST(WordRows45001To46737, UnitsAndContextMarksPerBlock) {
  const struct {
    int first, last;
    // Maps the number of units in a find to the number of rows of that length. Marks count as
    // units, so 45036, "，极地", is a find of three. The counts add up to the rows of the block: 133
    // + 315 + 50 + 2 = 500 for the first.
    std::map<size_t, int> lengths;
    // Counts a row once however many marks it has, so it can be lower than the sum of the marks.
    // In 45501-46000 the marks add up to 35 over 34 rows, because 45967, 《两都》, holds two.
    int rowsWithMarks;
    // ASCII and full-width marks are separate keys. In the first block "!" comes from 45176 alone,
    // while the three "，" come from 45036, 45166 and 45175.
    std::map<std::string, int> marks;
  } blocks[] = {
      {45001, 45500, {{2, 133}, {3, 315}, {4, 50}, {5, 2}}, 5, {{"，", 3}, {"!", 1}, {"、", 1}}},
      {45501,
       46000,
       {{2, 181}, {3, 259}, {4, 50}, {5, 9}},
       34,
       {{"，", 18}, {"。", 12}, {"、", 1}, {"！", 1}, {"；", 1}, {"《", 1}, {"》", 1}}},
      {46001,
       46400,
       {{2, 20}, {3, 257}, {4, 107}, {5, 11}, {6, 4}, {7, 1}},
       57,
       {{"，", 39}, {"。", 11}, {"；", 4}, {"《", 2}, {"》", 2}, {"！", 1}, {"、", 1}, {"：", 1}}},
      {46401,
       46734,
       {{2, 15}, {3, 169}, {4, 129}, {5, 15}, {6, 5}, {7, 1}},
       74,
       {{"，", 31}, {"。", 16}, {"？", 17}, {"！", 4}, {"、", 5}, {"；", 1}, {"：", 3}, {"“", 6},
        {"《", 2}, {"》", 1}}},
  };
  for (const auto& b : blocks) {
    std::map<size_t, int> lengths;
    std::map<std::string, int> marks;
    int rowsWithMarks = 0;
    for (int i : testing::SetPositions(b.first, b.last)) {
      const auto find = Units(Table().DicFrom[i]);
      const auto replace = Units(Table().DicTo[i]);
      ++lengths[find.size()];
      bool marked = false;
      for (size_t k = 0; k < find.size(); ++k) {
        // Units with a reading are characters to be corrected, not context. What is left after
        // this line is the marks that only limit where a row may act.
        if (find[k].annotated) continue;
        // A context mark stands unchanged in the same place on both sides.
        EXPECT_TRUE(find[k].barred) << i;
        // Stops the test here if the replace is too short, since the next line indexes it with k
        // and would read past its end.
        ASSERT_LT(k, replace.size()) << i;
        EXPECT_EQ(find[k], replace[k]) << i;
        ++marks[S(find[k].character)];
        marked = true;
      }
      // Adds one for a row with any number of marks, as the flag converts to 0 or 1.
      rowsWithMarks += marked;
    }
    // The maps are compared whole, so a length or mark that is not listed for the block fails the
    // test just as a wrong count does.
    EXPECT_EQ(lengths, b.lengths) << b.first;
    EXPECT_EQ(rowsWithMarks, b.rowsWithMarks) << b.first;
    EXPECT_EQ(marks, b.marks) << b.first;
  }
}

TEST(WordRows45001To46737, RowsGivenInFull) {
  // Position, find and replace of sample rows, written out exactly. Several replaces between 45434
  // and 45511 contain ɑ or the full-width ｉ, which look almost like plain letters in an editor;
  // retyping them with a plain a or i breaks the match. Row 45512 lies among them and really has
  // the plain li. The last entry, 46738, is outside the range of the two fillers and has the same
  // text on both sides.
  const testing::StoredRow rows[] = {
      {45002, "|^yào#要_||^cháng#长_||^liǎng#两_|",
       "|^yào#要_||^zhǎng#长_||^liǎng#两_|"},
      {45004, "|^yào#要_||^cháng#长_||^yí#一_|",
       "|^yào#要_||^zhǎng#长_||^yí#一_|"},
      {45014, "|^xiào#笑_||^bù#不_||^le#了_|",
       "|^xiào#笑_||^bù#不_||^liǎo#了_|"},
      {45015, "|^tiào#跳_||^děi#得_||^tè#特_|",
       "|^tiào#跳_||^de#得_||^tè#特_|"},
      {45022, "|^pù#曝_||^shài#晒_|",
       "|^bào#曝_||^shài#晒_|"},
      {45033, "|^shēn#深_||^chǔ#处_|",
       "|^shēn#深_||^chù#处_|"},
      {45036, "|，||^jí#极_||^de#地_|",
       "|，||^jí#极_||^dì#地_|"},
      {45040, "|^tiān#天_||^zhǎng#长_||^de#得_|",
       "|^tiān#天_||^cháng#长_||^de#得_|"},
      {45045, "|^yí#一_||^dòng#动_||^bu#不_||^dòng#动_|",
       "|^yí#一_||^dòng#动_||^bù#不_||^dòng#动_|"},
      {45051, "|^qǐ#起_||^zhōng#中_||^dú#毒_|",
       "|^qǐ#起_||^zhòng#中_||^dú#毒_|"},
      {45058, "|^jìng#镜_||^zǐ#子_||^shí#时_|",
       "|^jìng#镜_||^zi#子_||^shí#时_|"},
      {45070, "|^hé#河_||^lǐ#里_|",
       "|^hé#河_||^li#里_|"},
      {45095, "|^diàn#电_||^shì#视_||^shàng#上_|",
       "|^diàn#电_||^shì#视_||^shang#上_|"},
      {45128, "|^wěn#稳_||^wen#稳_||^dàng#当_||^dàng#当_|",
       "|^wěn#稳_||^wen#稳_||^dāng#当_||^dāng#当_|"},
      {45129, "|^shī#师_||^xiōng#兄_||^di#弟_|",
       "|^shī#师_||^xiōng#兄_||^dì#弟_|"},
      {45130, "|^lǎo#老_||^fāng#方_||^zhàng#丈_|",
       "|^lǎo#老_||^fāng#方_||^zhang#丈_|"},
      {45135, "|^cōng#聪_||^míng#明_||^liǎo#了_|",
       "|^cōng#聪_||^míng#明_||^le#了_|"},
      {45148, "|^shào#少_||^lín#邻_|",
       "|^shǎo#少_||^lín#邻_|"},
      {45149, "|^shào#少_||^nián#年_||^shi#时_|",
       "|^shào#少_||^nián#年_||^shí#时_|"},
      {45150, "|^zhǎng#长_||^duō#多_||^mù#暮_|",
       "|^cháng#长_||^duō#多_||^mù#暮_|"},
      {45157, "|^yù#御_||^liǔ#柳_||^xié#斜_|",
       "|^yù#御_||^liǔ#柳_||^xiá#斜_|"},
      {45161, "|^jiàn#见_||^mǎn#满_||^de#地_|",
       "|^jiàn#见_||^mǎn#满_||^dì#地_|"},
      {45163, "|^hèn#恨_||^bù#不_||^děi#得_||^bǎ#把_|",
       "|^hèn#恨_||^bù#不_||^de#得_||^bǎ#把_|"},
      {45166, "|，||^dàn#弹_||^zài#在_|",
       "|，||^tán#弹_||^zài#在_|"},
      {45170, "|^bǐ#比_||^yì#一_||^chǎng#场_|",
       "|^bǐ#比_||^yì#一_||^cháng#场_|"},
      {45175, "|，||^zhe#着_||^dǎ#打_|",
       "|，||^zháo#着_||^dǎ#打_|"},
      {45176, "|!||^zhe#着_||^dǎ#打_|",
       "|!||^zháo#着_||^dǎ#打_|"},
      {45187, "|^pù#铺_||^mǎn#满_||^de#地_|",
       "|^pù#铺_||^mǎn#满_||^dì#地_|"},
      {45189, "|^pāi#拍_||^pāi#拍_||^shǒu#手_|",
       "|^pāi#拍_||^pai#拍_||^shǒu#手_|"},
      {45218, "|^dù#肚_||^zi#子_||^shang#上_||^mian#面_|",
       "|^dù#肚_||^zi#子_||^shàng#上_||^mian#面_|"},
      {45235, "|^yǔ#雨_||^lǐ#里_||^cháng#长_|",
       "|^yǔ#雨_||^li#里_||^zhǎng#长_|"},
      {45236, "|^pèn#喷_||^pèn#喷_||^xiāng#香_||^xiāng#香_|",
       "|^pèn#喷_||^pèn#喷_||^xiāng#香_|"},
      {45239, "|^gàn#干_||^chī#吃_|",
       "|^gān#干_||^chī#吃_|"},
      {45250, "|^tiān#天_||^de#地_||^shang#上_|",
       "|^tiān#天_||^dì#地_||^shang#上_|"},
      {45256, "|^gè#个_||^dōng#东_||^xī#西_|",
       "|^gè#个_||^dōng#东_||^xi#西_|"},
      {45261, "|^jié#结_||^jié#结_||^bā#巴_||^bā#巴_|",
       "|^jiē#结_||^jie#结_||^bā#巴_||^bā#巴_|"},
      {45265, "|^dǎ#打_||^cài#采_|",
       "|^dǎ#打_||^cǎi#采_|"},
      {45267, "|^yǒng#勇_||^gǎn#敢_||^dì#地_||^shang#上_|",
       "|^yǒng#勇_||^gǎn#敢_||^de#地_||^shàng#上_|"},
      {45270, "|^yì#一_||^yè#夜_|",
       "|^yí#一_||^yè#夜_|"},
      {45273, "|^bēi#背_||^zhuó#着_||^chóng#重_||^chóng#重_|",
       "|^bēi#背_||^zhe#着_||^zhòng#重_||^zhòng#重_|"},
      {45275, "|、||^yì#一_|",
       "|、||^yī#一_|"},
      {45276, "|^bù#不_||^luàn#乱_|",
       "|^bú#不_||^luàn#乱_|"},
      {45284, "|^gāo#高_||^liáng#梁_|",
       "|^gāo#高_||^liang#粱_|"},
      {45285, "|^yì#一_||^pǎi#排_||^pǎi#排_|",
       "|^yì#一_||^pái#排_||^pái#排_|"},
      {45286, "|^yì#一_||^pǎi#排_||^yì#一_||^pǎi#排_|",
       "|^yì#一_||^pái#排_||^yì#一_||^pái#排_|"},
      {45288, "|^shèng#盛_||^tāng#汤_|",
       "|^chéng#盛_||^tāng#汤_|"},
      {45290, "|^pái#排_||^chéng#成_||^xíng#行_|",
       "|^pái#排_||^chéng#成_||^háng#行_|"},
      {45294, "|^bā#八_||^gē#哥_||^er#儿_|",
       "|^bā#八_||^gē#哥_||^er#儿_|"},
      {45298, "|^hèng#横_||^xíng#行_||^bà#霸_||^dao#道_|",
       "|^héng#横_||^xíng#行_||^bà#霸_||^dào#道_|"},
      {45299, "|^hèng#横_||^xíng#行_|",
       "|^héng#横_||^xíng#行_|"},
      {45300, "|^hé#荷_||^jiān#尖_||^shàng#上_|",
       "|^hé#荷_||^jiān#尖_||^shang#上_|"},
      {45308, "|^sān#三_||^èr#二_||^yì#一_|",
       "|^sān#三_||^èr#二_||^yī#一_|"},
      {45318, "|^zi#子_||^li#里_||^miàn#面_|",
       "|^zi#子_||^lǐ#里_||^miàn#面_|"},
      {45320, "|^nà#那_||^li#里_||^bian#边_|",
       "|^nà#那_||^lǐ#里_||^bian#边_|"},
      {45322, "|^shén#神_||^jīng#经_||^zhuǎn#传_|",
       "|^shén#神_||^jīng#经_||^zhuǎn#传_|"},
      {45325, "|^yán#严_||^shi#实_||^dì#地_|",
       "|^yán#严_||^shi#实_||^de#地_|"},
      {45338, "|^dòng#动_||^bù#不_||^dòng#动_|",
       "|^dòng#动_||^bú#不_||^dòng#动_|"},
      {45342, "|^gè#个_||^zhèng#正_||^zhe#着_|",
       "|^gè#个_||^zhèng#正_||^zháo#着_|"},
      {45356, "|^jiāo#教_||^yù#育_|",
       "|^jiào#教_||^yù#育_|"},
      {45373, "|^dōu#都_||^yì#一_||^yí#一_|",
       "|^dōu#都_||^yī#一_||^yī#一_|"},
      {45374, "|^xiāng#香_||^pēn#喷_||^pēn#喷_||^xiāng#香_|",
       "|^xiāng#香_||^pēn#喷_||^pēn#喷_|"},
      {45383, "|^wàng#忘_||^dé#得_|",
       "|^wàng#忘_||^de#得_|"},
      {45384, "|^liù#溜_||^xià#下_|",
       "|^liū#溜_||^xià#下_|"},
      {45385, "|^yǒng#勇_||^gǎn#敢_||^dì#地_|",
       "|^yǒng#勇_||^gǎn#敢_||^de#地_|"},
      {45392, "|^shé#舌_||^tou#头_||^yí#一_||^juàn#卷_|",
       "|^shé#舌_||^tou#头_||^yì#一_||^juǎn#卷_|"},
      {45405, "|^shì#氏_||^pì#璧_|",
       "|^shì#氏_||^bì#璧_|"},
      {45422, "|^jīng#惊_||^qí#奇_||^dì#地_||^shàng#上_|",
       "|^jīng#惊_||^qí#奇_||^de#地_||^shàng#上_|"},
      {45425, "|^wéi#为_||^wú#吴_||^wáng#王_|",
       "|^wèi#为_||^wú#吴_||^wáng#王_|"},
      {45434, "|^dào#到_||^lǘ#驴_||^bèi#背_||^shàng#上_|",
       "|^dào#到_||^lǘ#驴_||^bèi#背_||^shɑng#上_|"},
      {45436, "|^zhī#只_||^bèi#背_||^shàng#上_||^zā#扎_|",
       "|^zhī#只_||^bèi#背_||^shɑng#上_||^zā#扎_|"},
      {45438, "|^nǎo#脑_||^dai#袋_||^shàng#上_|",
       "|^nǎo#脑_||^dɑi#袋_||^shɑng#上_|"},
      {45444, "|^dà#大_||^mén#门_||^shàng#上_|",
       "|^dà#大_||^mén#门_||^shɑng#上_|"},
      {45453, "|^de#的_||^xīn#心_||^shàng#上_|",
       "|^de#的_||^xīn#心_||^shɑng#上_|"},
      {45465, "|^bèi#背_||^shàng#上_||^yǒu#有_|",
       "|^bèi#背_||^shɑng#上_||^yǒu#有_|"},
      {45471, "|^shū#书_||^shàng#上_|",
       "|^shū#书_||^shɑng#上_|"},
      {45472, "|^cái#裁_||^feng#缝_||^pù#铺_||^lǐ#里_|",
       "|^cái#裁_||^feng#缝_||^pù#铺_||^lｉ#里_|"},
      {45483, "|^tóu#头_||^fa#发_||^lǐ#里_|",
       "|^tóu#头_||^fɑ#发_||^lｉ#里_|"},
      {45500, "|^gēng#耕_||^dì#地_||^lǐ#里_|",
       "|^gēng#耕_||^dì#地_||^lｉ#里_|"},
      {45501, "|^xīn#心_||^dǐ#底_||^lǐ#里_|",
       "|^xīn#心_||^dǐ#底_||^lｉ#里_|"},
      {45511, "|^huī#灰_||^lǐ#里_|",
       "|^huī#灰_||^lｉ#里_|"},
      {45512, "|^wū#屋_||^lǐ#里_|",
       "|^wū#屋_||^li#里_|"},
      {45520, "|^xiǎn#显_||^děi#得_|",
       "|^xiǎn#显_||^de#得_|"},
      {45521, "|^wèi#为_||^shī#师_||^fu#父_||，|",
       "|^wéi#为_||^shī#师_||^fu#父_||，|"},
      {45523, "|^wèi#为_||^shī#师_||，|",
       "|^wéi#为_||^shī#师_||，|"},
      {45526, "|^shang#上_||^biān#边_|",
       "|^shàng#上_||^bian#边_|"},
      {45539, "|^qiáo#瞧_||^qiáo#瞧_|",
       "|^qiáo#瞧_||^qiao#瞧_|"},
      {45541, "|^xiào#笑_||^xiào#笑_||^shuō#说_|",
       "|^xiào#笑_||^xiao#笑_||^shuō#说_|"},
      {45545, "|^dà#大_||^dà#大_||^fang#方_||^fāng#方_|",
       "|^dà#大_||^da#大_||^fāng#方_||^fāng#方_|"},
      {45546, "|^wèi#为_||^rén#人_||^fēi#非_||^cháng#常_|",
       "|^wéi#为_||^rén#人_||^fēi#非_||^cháng#常_|"},
      {45550, "|^bù#不_||^le#了_||，|",
       "|^bù#不_||^liǎo#了_||，|"},
      {45558, "|^lǎo#老_||^lǎo#老_||^shi#实_||^shí#实_|",
       "|^lǎo#老_||^lao#老_||^shí#实_||^shí#实_|"},
      {45559, "|^jìng#竟_||^chōng#冲_||^mèi#妹_|",
       "|^jìng#竟_||^chòng#冲_||^mèi#妹_|"},
      {45587, "|^jiù#就_||^de#地_||^biàn#变_|",
       "|^jiù#就_||^dì#地_||^biàn#变_|"},
      {45591, "|^nǚ#女_||^zǐ#子_||^cháng#长_||^de#得_|",
       "|^nǚ#女_||^zǐ#子_||^zhǎng#长_||^de#得_|"},
      {45594, "|^shang#上_||^cháng#长_||^le#了_|",
       "|^shang#上_||^zhǎng#长_||^le#了_|"},
      {45599, "|^shang#上_||^miàn#面_|",
       "|^shàng#上_||^miàn#面_|"},
      {45600, "|^li#里_||^miàn#面_|",
       "|^lǐ#里_||^miàn#面_|"},
      {45601, "|^qù#趣_||^er#儿_|",
       "|^qù#趣_||^er#儿_|"},
      {45603, "|^qǔ#曲_||^er#儿_|",
       "|^qǔ#曲_||^er#儿_|"},
      {45674, "|^mó#模_||^tè#特_||^er#儿_|",
       "|^mó#模_||^tè#特_||^er#儿_|"},
      {45676, "|^gā#旮_||^lá#旯_||^er#儿_|",
       "|^gā#旮_||^lá#旯_||^er#儿_|"},
      {45755, "|^cháo#朝_||^tíng#庭_|",
       "|^cháo#朝_||^tíng#廷_|"},
      {45772, "|^wéi#为_||^xiǎo#小_||^shì#事_|",
       "|^wèi#为_||^xiǎo#小_||^shì#事_|"},
      {45778, "|^lǎo#老_||^zǐ#子_||，||^zhuāng#庄_||^zi#子_|",
       "|^lǎo#老_||^zǐ#子_||，||^zhuāng#庄_||^zǐ#子_|"},
      {45779, "|^lǎo#老_||^zǐ#子_||、||^zhuāng#庄_||^zi#子_|",
       "|^lǎo#老_||^zǐ#子_||、||^zhuāng#庄_||^zǐ#子_|"},
      {45789, "|^rán#燃_||^shāo#烧_||^zháo#着_|",
       "|^rán#燃_||^shāo#烧_||^zhe#着_|"},
      {45790, "|^lài#癞_||^hā#哈_||^má#蟆_|",
       "|^lài#癞_||^há#蛤_||^má#蟆_|"},
      {45795, "|^tiān#天_||^nǎ#哪_||！|",
       "|^tiān#天_||^na#哪_||！|"},
      {45797, "|^xīn#心_||^dǐ#底_||^shàn#善_|",
       "|^xīn#心_||^dì#地_||^shàn#善_|"},
      {45800, "|^yāo#吆_||^hè#喝_|",
       "|^yāo#吆_||^he#喝_|"},
      {45802, "|^suàn#算_||^zhàng#帐_|",
       "|^suàn#算_||^zhàng#账_|"},
      {45805, "|^lè#勒_||^zhù#住_|",
       "|^lēi#勒_||^zhù#住_|"},
      {45806, "|^shang#上_||^lè#勒_||^de#的_|",
       "|^shang#上_||^lēi#勒_||^de#的_|"},
      {45816, "|^chī#吃_||^bù#不_||^le#了_|",
       "|^chī#吃_||^bù#不_||^liǎo#了_|"},
      {45818, "|^zi#子_||^yuē#曰_|",
       "|^zǐ#子_||^yuē#曰_|"},
      {45856, "|^shǒu#首_||^xiào#孝_||^dì#弟_|",
       "|^shǒu#首_||^xiào#孝_||^tì#弟_|"},
      {45862, "|^cháo#朝_||^qǐ#起_||^zǎo#早_|",
       "|^zhāo#朝_||^qǐ#起_||^zǎo#早_|"},
      {45877, "|^dì#弟_||^yú#于_||^cháng#长_|",
       "|^tì#弟_||^yú#于_||^zhǎng#长_|"},
      {45883, "|^míng#明_||^jù#句_||^dú#读_|",
       "|^míng#明_||^jù#句_||^dòu#读_|"},
      {45887, "|^sān#三_||^chuán#传_||^zhě#者_|",
       "|^sān#三_||^zhuàn#传_||^zhě#者_|"},
      {45918, "|^shuō#说_||^gǎn#感_||^wǔ#武_|",
       "|^yuè#说_||^gǎn#感_||^wǔ#武_|"},
      {45950, "|^shòu#寿_||^yáng#阳_||^er#儿_|",
       "|^shòu#寿_||^yáng#阳_||^ér#儿_|"},
      {45961, "|^wèi#为_||^rì#日_||^yuè#月_||；|",
       "|^wéi#为_||^rì#日_||^yuè#月_||；|"},
      {45967, "|《||^liǎng#两_||^dōu#都_||》|",
       "|《||^liǎng#两_||^dū#都_||》|"},
      {45976, "|^huì#桧_||^duì#对_||^kǎi#楷_|",
       "|^guì#桧_||^duì#对_||^jiē#楷_|"},
      {45997, "|^wèi#为_||^yí#一_||^dài#代_||，|",
       "|^wéi#为_||^yí#一_||^dài#代_||，|"},
      {46001, "|^jūn#君_||^duì#对_||^xiāng#相_|",
       "|^jūn#君_||^duì#对_||^xiàng#相_|"},
      {46010, "|^zhōng#终_||^de#得_||^yuè#跃_|",
       "|^zhōng#终_||^dé#得_||^yuè#跃_|"},
      {46012, "|^sū#苏_||^zi#子_||^yuè#月_|",
       "|^sū#苏_||^zǐ#子_||^yuè#月_|"},
      {46021, "|^qīng#清_||^xīng#兴_||，|",
       "|^qīng#清_||^xìng#兴_||，|"},
      {46059, "|，||^sāi#塞_||^yuè#月_|",
       "|，||^sài#塞_||^yuè#月_|"},
      {46066, "|^lín#临_||^chūn#春_||^lè#乐_|",
       "|^lín#临_||^chūn#春_||^yuè#乐_|"},
      {46070, "|^dé#得_||^yí#一_||^duì#对_||^hán#函_|",
       "|^dé#得_||^yī#一_||^duì#对_||^hán#函_|"},
      {46089, "|^nìng#宁_||^kě#可_|",
       "|^níng#宁_||^kě#可_|"},
      {46093, "|^zhù#住_||^nán#难_||^wei#为_||^rén#人_||。|",
       "|^zhù#住_||^nán#难_||^wéi#为_||^rén#人_||。|"},
      {46108, "|^mò#莫_||^wèi#为_|",
       "|^mò#莫_||^wéi#为_|"},
      {46143, "|^bú#不_||^wèi#为_||，|",
       "|^bù#不_||^wéi#为_||，|"},
      {46147, "|^wèi#为_||^rén#人_||^wèi#为_||^zi#子_|",
       "|^wéi#为_||^rén#人_||^wéi#为_||^zǐ#子_|"},
      {46150, "|^chī#吃_||^děi#得_||^kuī#亏_|",
       "|^chī#吃_||^dé#得_||^kuī#亏_|"},
      {46175, "|^chū#出_||^jiāng#将_||^rù#入_||^xiàng#相_|",
       "|^chū#出_||^jiàng#将_||^rù#入_||^xiàng#相_|"},
      {46176, "|^rén#人_||^suǒ#所_||^hǎo#好_|",
       "|^rén#人_||^suǒ#所_||^hào#好_|"},
      {46185, "|^rú#如_||^è#恶_||^è#恶_||^chòu#臭_|",
       "|^rú#如_||^wù#恶_||^è#恶_||^xiù#臭_|"},
      {46186, "|^rú#如_||^hǎo#好_||^hào#好_||^sè#色_|",
       "|^rú#如_||^hào#好_||^hǎo#好_||^sè#色_|"},
      {46190, "|^dà#大_||^jiǎ#甲_||^yuē#曰_|",
       "|^tài#大_||^jiǎ#甲_||^yuē#曰_|"},
      {46191, "|《||^dà#大_||^jiǎ#甲_||》||^yuē#曰_|",
       "|《||^tài#大_||^jiǎ#甲_||》||^yuē#曰_|"},
      {46207, "|^suī#虽_||^bù#不_||^zhōng#中_|",
       "|^suī#虽_||^bú#不_||^zhòng#中_|"},
      {46221, "|^yǐ#以_||^è#恶_||^zhī#之_|",
       "|^yǐ#以_||^wù#恶_||^zhī#之_|"},
      {46241, "|^zhī#之_||^jiāo#教_||^yǐ#以_|",
       "|^zhī#之_||^jiào#教_||^yǐ#以_|"},
      {46248, "|^yǒu#有_||^zhēng#争_||^zǐ#子_|",
       "|^yǒu#有_||^zhèng#争_||^zǐ#子_|"},
      {46281, "|^nǚ#女_||^zhī#知_||^zhī#之_|",
       "|^rǔ#女_||^zhī#知_||^zhī#之_|"},
      {46290, "|^jiàn#见_||^yì#义_||^bú#不_||^wèi#为_|",
       "|^jiàn#见_||^yì#义_||^bù#不_||^wéi#为_|"},
      {46299, "|^zi#子_||^yǔ#语_||^lǔ#鲁_||^dà#大_||^shī#师_||^lè#乐_|",
       "|^zǐ#子_||^yǔ#语_||^lǔ#鲁_||^tài#大_||^shī#师_||^yuè#乐_|"},
      {46314, "|^bú#不_||^chù#处_||^yě#也_||。|",
       "|^bú#不_||^chǔ#处_||^yě#也_||。|"},
      {46368, "|^zi#子_||^jiàn#见_||^nán#南_||^zi#子_||、|",
       "|^zǐ#子_||^jiàn#见_||^nán#南_||^zǐ#子_||、|"},
      {46376, "|^zi#子_||^háng#行_||^sān#三_||^jūn#军_|",
       "|^zǐ#子_||^háng#行_||^sān#三_||^jūn#军_|"},
      {46380, "|^zi#子_||^zhī#之_||^suǒ#所_||^shèn#慎_||：||^qí#齐_|",
       "|^zǐ#子_||^zhī#之_||^suǒ#所_||^shèn#慎_||：||^zhāi#齐_|"},
      {46401, "|^zé#则_||^bù#不_||^sūn#孙_|",
       "|^zé#则_||^bú#不_||^xùn#孙_|"},
      {46403, "|^níng#宁_||^gù#固_||。|",
       "|^nìng#宁_||^gù#固_||。|"},
      {46404, "|^zi#子_||^wēn#温_||^ér#而_|",
       "|^zǐ#子_||^wēn#温_||^ér#而_|"},
      {46405, "|^wú#无_||^de#得_||^ér#而_|",
       "|^wú#无_||^dé#得_||^ér#而_|"},
      {46411, "|^wèi#为_||^jū#居_||^yě#也_|",
       "|^wéi#为_||^jū#居_||^yě#也_|"},
      {46420, "|^shèng#圣_||^zhě#者_||^yǔ#与_||？|",
       "|^shèng#圣_||^zhě#者_||^yú#与_||？|"},
      {46424, "|^yī#衣_||^shang#裳_||^zhě#者_|",
       "|^yī#衣_||^sháng#裳_||^zhě#者_|"},
      {46430, "|^bú#不_||^wèi#为_||^jiǔ#酒_||^kùn#困_|",
       "|^bù#不_||^wéi#为_||^jiǔ#酒_||^kùn#困_|"},
      {46440, "|^yǔ#与_||^yǔ#与_||^rú#如_||^yě#也_|",
       "|^yú#与_||^yú#与_||^rú#如_||^yě#也_|"},
      {46442, "|。||^qù#去_||^sàng#丧_||，|",
       "|。||^qù#去_||^sāng#丧_||，|"},
      {46449, "|^zi#子_||^yóu#游_||、||^zǐ#子_||^xià#夏_|",
       "|^zǐ#子_||^yóu#游_||、||^zǐ#子_||^xià#夏_|"},
      {46491, "|^fù#父_||^fù#父_||，||^zi#子_||^zi#子_||。|",
       "|^fù#父_||^fù#父_||，||^zǐ#子_||^zǐ#子_||。|"},
      {46492, "|，||^zi#子_||^bù#不_||^zi#子_|",
       "|，||^zǐ#子_||^bù#不_||^zǐ#子_|"},
      {46526, "|^bú#不_||^wèi#为_||^yě#也_|",
       "|^bú#不_||^wéi#为_||^yě#也_|"},
      {46527, "|^bú#不_||^zhàn#占_||^ér#而_||^yǐ#已_|",
       "|^bú#不_||^zhān#占_||^ér#而_||^yǐ#已_|"},
      {46539, "|^yuē#曰_||^bú#不_||^yào#要_||^jūn#君_|",
       "|^yuē#曰_||^bù#不_||^yāo#要_||^jūn#君_|"},
      {46562, "|^gāo#高_||^zōng#宗_||^liàng#谅_||^yīn#阴_|",
       "|^gāo#高_||^zōng#宗_||^liáng#谅_||^ān#阴_|"},
      {46563, "|^ér#而_||^bù#不_||^sūn#孙_||^dì#弟_|",
       "|^ér#而_||^bú#不_||^xùn#孙_||^tì#弟_|"},
      {46615, "|^wú#吾_||^yǔ#语_||^nǚ#女_|",
       "|^wú#吾_||^yǔ#语_||^rǔ#女_|"},
      {46625, "|《||^zhāo#召_||^nán#南_||》|",
       "|《||^shào#召_||^nán#南_||》|"},
      {46640, "|^nǚ#女_||^ān#安_||^zé#则_||^wèi#为_|",
       "|^rǔ#女_||^ān#安_||^zé#则_||^wéi#为_|"},
      {46689, "|^bú#不_||^wèi#为_||^yě#也_||。|",
       "|^bù#不_||^wéi#为_||^yě#也_||。|"},
      {46708, "|^zhòng#重_||：||^mín#民_||、||^shí#食_||、||^sàng#丧_|",
       "|^zhòng#重_||：||^mín#民_||、||^shí#食_||、||^sāng#丧_|"},
      {46711, "|^wū#於_||^hū#乎_||^bù#不_||^xiǎn#显_|",
       "|^wū#於_||^hū#乎_||^pī#不_||^xiǎn#显_|"},
      {46712, "|^shi#时_||^jiān#间_||^di#地_|",
       "|^shí#时_||^jiān#间_||^de#地_|"},
      {46720, "|^bèi#背_||^zhuó#着_||^chóng#重_||^chóng#重_|",
       "|^bēi#背_||^zhe#着_||^zhòng#重_||^zhòng#重_|"},
      {46721, "|^xīn#心_||^yú#俞_|",
       "|^xīn#心_||^shù#俞_|"},
      {46728, "|^zán#咱_||^men#们_||^dé#得_||^yì#一_|",
       "|^zán#咱_||^men#们_||^děi#得_||^yì#一_|"},
      {46731, "|^bù#不_||^de#得_||^liǎo#了_||^liǎo#了_|",
       "|^bù#不_||^de#得_||^liǎo#了_||^le#了_|"},
      {46733, "|^zhōng#中_||^shǔ#暑_|",
       "|^zhòng#中_||^shǔ#暑_|"},
      {46734, "|^guā#瓜_||^yí#一_||^qiè#切_|",
       "|^guā#瓜_||^yí#一_||^qiē#切_|"},
      {46738, "***传统文化繁体用字部分GBK***",
       "***传统文化繁体用字部分GBK***"},
  };
  testing::ExpectStoredRows(rows);
  // Rows that never act, given by their find alone.
  const struct {
    int position;
    // The find as stored, with readings that the text no longer or not yet has when the row's turn
    // comes. Row 45531 looks for 种 read zhǒng, but 道士种梨 comes out with zhòng; 45578 looks for 里
    // read li, but 衣缝里 keeps lǐ.
    const char* find;
  } findsOnly[] = {
      {45531, "|^dào#道_||^shi#士_||^zhǒng#种_||^lí#梨_|"},
      {45532, "|^zhǒng#种_||^lí#梨_||^de#的_|"},
      {45533, "|，||^zhī#只_||^kěn#肯_|"},
      {45578, "|^yī#衣_||^féng#缝_||^li#里_|"},
      {45582, "|，||^zi#子_||^fú#服_|"},
      {45583, "|。||^zi#子_||^fú#服_|"},
      {45796, "|^zhuāng#装_||^shang#上_||^mian#面_||^fěn#粉_|"},
      {46062, "|^xiào#校_||^zhǔn#准_||^shéng#绳_|"},
      {46121, "|^tiān#天_||^kuān#宽_||^de#地_||^kuò#阔_|"},
      {46144, "|^bù#不_||^wèi#为_||，|"},
      {46227, "|^wèi#为_||^zhī#之_||^zhě#者_|"},
      {46256, "|^qí#其_||^wèi#为_||^rén#人_|"},
      {46260, "|^qí#其_||^wèi#为_||^rén#仁_|"},
      {46289, "|^qí#其_||^wèi#为_||^wèi#为_||^zhèng#政_|"},
      {46295, "|。||^zi#子_||^wèi#谓_|"},
      {46318, "|，||^qí#其_||^wèi#为_|"},
      {46345, "|^zi#子_||^wén#闻_||^zhī#之_||，|"},
      {46374, "|。||^zi#子_||^yú#于_||^shì#是_|"},
      {46385, "|^qí#其_||^wèi#为_||^rén#人_||^yě#也_|"},
  };
  // Only the find is compared, because the replace of a row whose find is not met has no effect on
  // the output. The twelve positions from 46062 to 46385 are the same ones that
  // ClassicalPhraseRowsChanges leaves out of its count.
  for (const auto& r : findsOnly) EXPECT_EQ(S(Table().DicFrom[r.position]), r.find) << r.position;
}

// These three rows have to follow all the word rows. The first two search for a bare letter
// without bars or character, so they act inside any reading and on typed text as well. Run
// earlier, they would turn shɑng into shang too soon, and 45594 would then find 上长了 in 到驴背上长了 and
// change cháng to zhǎng.
TEST(WordRows45001To46737, LetterNormalisationRows) {
  EXPECT_EQ(Table().DicFrom[46735], u"\u0251");
  EXPECT_EQ(Table().DicTo[46735], u"a");
  EXPECT_EQ(Table().DicFrom[46736], u"\uFF49");
  EXPECT_EQ(Table().DicTo[46736], u"i");
  // This find still spells the syllable with the full-width ｉ, which 46736 has just replaced
  // everywhere. In table order there is nothing left for it to match, as
  // LookAlikeUnitsLastUntilTheLetterRows confirms.
  EXPECT_EQ(Table().DicFrom[46737], u"|^l\uFF49#里_");
  EXPECT_EQ(Table().DicTo[46737], u"|^li#里_");
}

// Pins which word rows write ɑ or ｉ and in which syllables. The two letters keep a corrected unit
// out of reach of later word rows that search for the plain spelling, so adding or removing one
// changes how rows interact, not just how a reading is spelt.
TEST(WordRows45001To46737, LookAlikeLettersOnlyWhereTheRowsWriteThem) {
  std::vector<int> alpha, wideI;
  std::map<int, std::vector<std::string>> units;
  for (int i : testing::SetPositions(45001, 46734)) {
    // No find from 45001 to 46734 contains either letter, so a unit written with one of them is
    // not matched again within these rows. It stays as it is until 46735 and 46736.
    EXPECT_EQ(Table().DicFrom[i].find_first_of(u"\u0251\uFF49"), std::u16string::npos) << i;
    // The whole replace text is searched here, while the loop over units below looks at the
    // readings only. Together they show both that a row has the letter and which character carries
    // it.
    const std::u16string& to = Table().DicTo[i];
    if (to.find(u'\u0251') != std::u16string::npos) alpha.push_back(i);
    if (to.find(u'\uFF49') != std::u16string::npos) wideI.push_back(i);
    for (const auto& unit : Units(to)) {
      if (unit.reading.find_first_of(u"\u0251\uFF49") != std::u16string::npos) {
        // Stores the character followed by its reading, such as 上shɑng, in unit order. A row with
        // two look-alike syllables therefore gives two entries, in the order they are read.
        units[i].push_back(S(unit.character) + S(unit.reading));
      }
    }
  }
  // The expected positions are built in ascending order because the collected ones come from a
  // walk up the table and the vectors are compared element by element. ɑ stands in 45434-45471 and
  // 45483, which makes 39 rows.
  std::vector<int> wantAlpha, wantI;
  for (int i = 45434; i <= 45471; ++i) wantAlpha.push_back(i);
  wantAlpha.push_back(45483);
  for (int i = 45472; i <= 45519; ++i) {
    // Row 45512, 屋里, is the one gap in the run: it writes the plain li. That leaves 48 - 1 = 47
    // rows, 29 of them up to 45500 and 18 after it, the same figures as in ReadingChangesByKind.
    if (i != 45512) wantI.push_back(i);
  }
  EXPECT_EQ(alpha, wantAlpha);
  EXPECT_EQ(wideI, wantI);
  EXPECT_EQ(wideI.size(), 47u);
  // The look-alike syllables themselves.
  for (int i = 45434; i <= 45471; ++i) {
    std::vector<std::string> want = {"上sh\u0251ng"};
    // 脑袋上 is the only row of this run with two look-alike syllables. Its 袋 had the plain dai in
    // the find and gets the ɑ along with 上.
    if (i == 45438) want = {"袋d\u0251i", "上sh\u0251ng"};
    // Indexing the map gives an empty list for a row that was not collected, so such a row shows
    // up as a failed comparison.
    EXPECT_EQ(units[i], want) << i;
  }
  for (int i : wantI) {
    std::vector<std::string> want = {"里l\uFF49"};
    // 头发里 carries both letters, ɑ in 发 and ｉ in 里, which is why 45483 is expected in both position
    // lists above.
    if (i == 45483) want = {"发f\u0251", "里l\uFF49"};
    EXPECT_EQ(units[i], want) << i;
  }
}

// Separates two unusual kinds of row: those whose replace equals the find, and those that write
// different characters instead of only different readings.
TEST(WordRows45001To46737, RowsThatChangeNothingAndRowsThatChangeCharacters) {
  // A row with equal sides leaves the text as it was wherever it matches, but it still takes up
  // its position, and positions are what the other tests and the order of the pass depend on.
  for (int i : {45024, 45030, 45192, 45198, 45202, 45203, 45216, 45223, 45225, 45227, 45231, 45243,
                45251, 45254, 45255, 45294, 45322, 45353, 45354}) {
    EXPECT_EQ(Table().DicFrom[i], Table().DicTo[i]) << i;
  }
  // The block of 儿 words, such as 曲儿 and 模特儿, has the same text on both sides throughout. Walking
  // the set positions steps over the hole at 45675.
  for (int i : testing::SetPositions(45601, 45676)) {
    EXPECT_EQ(Table().DicFrom[i], Table().DicTo[i]) << i;
  }
  std::vector<int> written;
  for (int i : testing::SetPositions(45001, 46734)) {
    std::u16string from, to;
    // Joins the characters and drops the readings, so a pure change of tone compares equal here
    // and only a changed, added or missing character is collected.
    for (const auto& u : Units(Table().DicFrom[i])) from += u.character;
    for (const auto& u : Units(Table().DicTo[i])) to += u.character;
    if (from != to) written.push_back(i);
  }
  // Two of the seven rows drop a repeated 香: 45236 and 45374. The other five swap one character: 梁
  // to 粱, 庭 to 廷, 哈 to 蛤, 底 to 地 and 帐 to 账. Any other row that alters a character, for instance
  // through a typing slip in its replace, lengthens this list.
  EXPECT_EQ(written, (std::vector<int>{45236, 45284, 45374, 45755, 45790, 45797, 45802}));
}

// Pairs a row with an earlier one that has the same find and the same replace. Once the twin has
// rewritten its words, the repeat finds something only if a row between the two has written the
// old reading back. Editing one row of a pair fails this test, a reminder that the other holds the
// same text.
TEST(WordRows45001To46737, ExactRepeatsEqualTheirTwins) {
  std::vector<std::pair<int, int>> twins = {
      {45037, 44760}, {45046, 44806}, {45062, 43474}, {45078, 43482}, {45138, 44133},
      {45139, 44132}, {45144, 43554}, {45147, 29749}, {45149, 29155}, {45156, 43569},
      {45262, 45064}, {45272, 23526}, {45278, 24556}, {45290, 45234}, {45295, 23526},
      {45296, 45181}, {45314, 45270}, {45316, 42685}, {45319, 45091}, {45363, 45340},
      {45369, 45329}, {45376, 45345}, {45382, 45266}, {45393, 45276}, {45482, 45480},
      {45504, 45489}, {45534, 25891}, {45598, 41609}, {45808, 42310}, {45809, 28851},
      {46406, 46360}, {46416, 46298}, {46548, 46298}, {46453, 46354}, {46466, 46418},
      {46515, 46447}, {46612, 46187}, {46626, 46494}, {46638, 46419}, {46656, 46401},
      {46680, 46598}, {46685, 46285}, {46686, 42084}, {46695, 46660}, {46696, 46263},
  };
  // A whole block is repeated at a fixed distance: 45677 equals 45520, and 45753 equals 45596.
  // That adds 77 pairs to the list above.
  for (int i = 45677; i <= 45753; ++i) twins.push_back({i, i - 157});
  for (const auto& [row, twin] : twins) {
    // Without this check an unset twin and an unset row would compare equal as two empty texts and
    // the pair would pass with no content.
    ASSERT_TRUE(Table().IsSet(twin)) << row;
    EXPECT_EQ(Table().DicFrom[row], Table().DicFrom[twin]) << row;
    EXPECT_EQ(Table().DicTo[row], Table().DicTo[twin]) << row;
  }
  // 45139 holds the whole key 撒了一泡, as its twin does.
  EXPECT_EQ(testing::Compact(Table().DicFrom[45139]), "撒sǎ 了le 一yí 泡pào");
}

// Every find is its key typed alone as the rows below it leave it, but for the
// rows that act only in longer text, never act, or repeat an earlier row.
TEST(WordRows45001To46737, FindsAreTheKeyAsTheLowerRowsLeaveIt) {
  // The positions where the typed key does not turn into the find. Row 45037 is here as a repeat
  // of 44760, and 45531 because its zhǒng does not occur. Row 46689, 不为也。, is here because 46526
  // has already changed 为 to wéi in 不为也, while 46689 still looks for wèi.
  std::vector<int> want = {
      45004, 45015, 45033, 45037, 45046, 45051, 45062, 45078, 45128, 45130, 45135, 45138, 45139,
      45144, 45147, 45148, 45150, 45156, 45170, 45187, 45236, 45239, 45250, 45256, 45261, 45262,
      45265, 45267, 45272, 45273, 45278, 45285, 45290, 45294, 45295, 45296, 45298, 45299, 45314,
      45316, 45318, 45319, 45320, 45322, 45338, 45356, 45363, 45369, 45373, 45374, 45376, 45382,
      45383, 45384, 45385, 45393, 45405, 45422, 45425, 45436, 45444, 45453, 45482, 45504, 45520,
      45526, 45531, 45532, 45533, 45534, 45565, 45566, 45567, 45568, 45575, 45578, 45582, 45583,
      45591, 45594, 45598, 45599, 45600, 45772, 45789, 45794, 45796, 45800, 45806, 45808, 45809,
      45816, 45841, 46062, 46121, 46144, 46227, 46256, 46260, 46289, 46295, 46318, 46345, 46374,
      46385, 46406, 46416, 46452, 46453, 46466, 46468, 46491, 46492, 46515, 46548, 46559, 46600,
      46612, 46626, 46638, 46640, 46656, 46680, 46685, 46686, 46689, 46695, 46696, 46697, 46701,
      46709, 46712, 46716, 46730, 46731,
  };
  // The copied block repeats 45520-45596, whose rows have already rewritten their words.
  for (int i = 45677; i <= 45753; ++i) want.push_back(i);
  // The copied block is appended after higher positions such as 46731, whereas the collected
  // positions ascend, so the list is sorted before the two are compared.
  std::sort(want.begin(), want.end());
  std::vector<int> got;
  for (int i : testing::SetPositions(45001, 46734)) {
    std::u16string key;
    // The key is the bare text a user would type: characters and context marks in order, without
    // readings or bars.
    for (const auto& u : Units(Table().DicFrom[i])) key += u.character;
    // ASCII marks get their bars only under kField, so a find like that of 45176,
    // "|!||^zhe#着_||^dǎ#打_|", can be reproduced only with that option. Keys without such marks are
    // run with kFont.
    const bool ascii = key.find_first_of(u"!,?") != std::u16string::npos;
    const std::u16string typed = SymbolPass(key, ascii ? kField : kFont);
    // Runs only the rows below i, so the text is in the state that row i meets. The comparison
    // asks for the whole text to equal the find, not merely to contain it. A new or changed lower
    // row that alters one of these words therefore shows up here under the position of the row it
    // disturbs.
    if (ApplyRange(Table(), typed, 10002, i - 1) != Table().DicFrom[i]) got.push_back(i);
  }
  EXPECT_EQ(got, want);
}

// Counts the rows of a block that make one particular change of reading, which catches a wrong
// tone in a row that no other test spells out.
TEST(WordRows45001To46737, ReadingChangesByKind) {
  const struct {
    int first, last;
    // Character, old reading and new reading must all agree, so one character may have several
    // entries. In 45001-45500 上 goes from shàng to the plain shang in 57 rows and to the
    // look-alike shɑng in 38, and the two are counted apart. The escapes make the difference
    // visible in the source.
    const char* character;
    const char* from;
    const char* to;
    int rows;
  } kinds[] = {
      {45001, 45500, "里", "lǐ", "li", 74},
      {45001, 45500, "上", "shàng", "shang", 57},
      {45001, 45500, "上", "shàng", "sh\u0251ng", 38},
      {45001, 45500, "里", "lǐ", "l\uFF49", 29},
      {45001, 45500, "斜", "xié", "xiá", 4},
      {45501, 46000, "里", "lǐ", "l\uFF49", 18},
      {46401, 46734, "为", "wèi", "wéi", 61},
      {46401, 46734, "与", "yǔ", "yú", 27},
      {46401, 46734, "不", "bù", "bú", 18},
      {46401, 46734, "好", "hǎo", "hào", 14},
      {46401, 46734, "得", "de", "dé", 12},
      {46401, 46734, "丧", "sàng", "sāng", 8},
      {46401, 46734, "女", "nǚ", "rǔ", 8},
      {46401, 46734, "孙", "sūn", "xùn", 7},
      {46401, 46734, "乐", "lè", "yuè", 7},
      {46401, 46734, "亡", "wáng", "wú", 7},
      {46401, 46734, "不", "bú", "bù", 6},
      {46401, 46734, "中", "zhōng", "zhòng", 6},
      {46401, 46734, "相", "xiāng", "xiàng", 6},
      {46401, 46734, "少", "shǎo", "shào", 5},
      {46401, 46734, "说", "shuō", "yuè", 5},
      {46401, 46734, "俞", "yú", "shù", 5},
      {46401, 46734, "地", "de", "dì", 4},
      {46401, 46734, "见", "jiàn", "xiàn", 3},
      {46401, 46734, "没", "méi", "mò", 3},
      {46401, 46734, "费", "fèi", "bì", 3},
      {46401, 46734, "长", "cháng", "zhǎng", 3},
      {46401, 46734, "知", "zhī", "zhì", 7},
      {46401, 46734, "识", "shí", "zhì", 3},
      {46401, 46734, "数", "shù", "shuò", 3},
      {46401, 46734, "齐", "qí", "zhāi", 2},
      {46401, 46734, "辟", "bì", "pì", 2},
      {46401, 46734, "弟", "dì", "tì", 2},
      {46401, 46734, "适", "shì", "kuò", 2},
      {46401, 46734, "参", "cān", "shēn", 2},
      {46401, 46734, "便", "biàn", "pián", 2},
  };
  for (const auto& k : kinds) {
    int rows = 0;
    for (int i : testing::SetPositions(k.first, k.last)) {
      for (const Change& c : Changes(i)) {
        if (S(c.character) == k.character && S(c.from) == k.from && S(c.to) == k.to) {
          ++rows;
          // Counts rows rather than occurrences: 46440, 与与如也, changes 与 from yǔ to yú twice but
          // adds one to the total.
          break;
        }
      }
    }
    EXPECT_EQ(rows, k.rows) << k.first << " " << k.character << " " << k.to;
  }
  // 不 before a fourth tone in the replace texts of the last block, but for
  // the rows that leave it at bú before wéi and zhān, and 46711 (pī).
  for (int i : testing::SetPositions(46401, 46734)) {
    const auto units = Units(Table().DicTo[i]);
    // Stops one unit early because each step looks at the unit after 不; a 不 that ends the replace
    // has no following tone to check. Adding to k instead of subtracting from the size also keeps
    // an empty list from wrapping round.
    for (size_t k = 0; k + 1 < units.size(); ++k) {
      // A context mark after 不 has no reading and so says nothing about its tone; such units are
      // passed over.
      if (units[k].character != u"不" || !units[k + 1].annotated) continue;
      if (i == 46526 || i == 46527 || i == 46711) continue;
      const std::u16string& next = units[k + 1].reading;
      // The grave accent on the vowel marks the fourth tone. In 46401, 则不孙, the next reading is
      // xùn, so 不 must be bú; in 46539, 曰不要君, it is yāo, so 不 must be bù. Any reading without one
      // of these letters asks for bù.
      const bool fourth = next.find_first_of(u"àèìòùǜ") != std::u16string::npos;
      EXPECT_EQ(units[k].reading, fourth ? u"bú" : u"bù") << i;
    }
  }
}

// The classical phrases of 46001-46400: readings changed per row, and 为 read
// wéi by the rows that can meet their find (the twelve others never do).
TEST(WordRows45001To46737, ClassicalPhraseRowsChanges) {
  // The last slot collects rows with three or more changes. RowsThatChangeSeveralReadings names
  // five rows of this block with exactly three: 46147, 46287, 46299, 46361 and 46369.
  int by_changes[4] = {};
  // Walks the plain numbers, since this block has no empty position. The size is capped at 3 to
  // stay inside the array, and 368 + 27 + 5 accounts for all 400 rows.
  for (int i = 46001; i <= 46400; ++i) ++by_changes[std::min<size_t>(Changes(i).size(), 3)];
  EXPECT_EQ(by_changes[0], 0);
  EXPECT_EQ(by_changes[1], 368);
  EXPECT_EQ(by_changes[2], 27);
  EXPECT_EQ(by_changes[3], 5);
  // Rows whose find does not turn up in the text. Not all of them concern 为, but those that do
  // would raise the count without correcting anything. A row whose find becomes reachable after a
  // change further up belongs in the count and no longer in this set.
  const std::set<int> never = {46062, 46121, 46144, 46227, 46256, 46260,
                               46289, 46295, 46318, 46345, 46374, 46385};
  int wei = 0;
  for (int i = 46001; i <= 46400; ++i) {
    if (never.count(i)) continue;
    for (const Change& c : Changes(i)) {
      if (c.character == u"为" && c.from == u"wèi" && c.to == u"wéi") {
        ++wei;
        // One per row again: 46147, 为人为子, corrects both of its 为 but counts once.
        break;
      }
    }
  }
  EXPECT_EQ(wei, 67);
}

// Fixes the number of changes for rows that correct more than one unit at a time. In 46299,
// 子语鲁大师乐, 子 becomes zǐ, 大 becomes tài and 乐 becomes yuè, which makes three.
TEST(WordRows45001To46737, RowsThatChangeSeveralReadings) {
  const struct {
    int position;
    // Counts spelling changes as well as changes of tone. Row 45438 has two because dai becomes
    // dɑi beside shàng to shɑng, although the letter rows later give 袋 its plain dai back.
    size_t changes;
  } rows[] = {
      {45438, 2}, {45483, 2}, {45526, 2}, {45545, 2}, {45558, 2}, {45781, 2}, {45801, 2},
      {45877, 2}, {45923, 2}, {45972, 2}, {45976, 2}, {46147, 3}, {46287, 3}, {46299, 3},
      {46361, 3}, {46369, 3},
  };
  for (const auto& r : rows) EXPECT_EQ(Changes(r.position).size(), r.changes) << r.position;
  // Apart from the 儿 rows, the block that changes nothing, every row from
  // 45501 on changes at least one reading or character.
  for (int i : testing::SetPositions(45501, 46734)) {
    if (i >= 45601 && i <= 45676) continue;
    EXPECT_NE(Table().DicFrom[i], Table().DicTo[i]) << i;
  }
}

// Tells which output option a case holds for. Texts with an ASCII mark need one case per option,
// since the bars round the mark appear only under kField.
enum Options { kBoth, kFontOnly, kFieldOnly };

// Runs typed text through the symbol pass and the rows up to the letter rows and compares the
// finished annotation. Unlike the stored-row tests it shows the joint effect of all rows, so a
// failure here may come from a row far below 45001.
TEST(WordRows45001To46737, AnnotationPassCases) {
  // Many cases come in pairs that show what a context mark does. Row 45175 reads 着 as zháo only
  // after "，", so 着打 alone keeps zhe. 清兴 with the full-width "，" gets xìng from 46021, while
  // without a mark, or with an ASCII comma, it keeps xīng. 不为， becomes bù wéi, but 不为。 stays bú
  // wèi.
  const struct {
    const char* text;
    // The result after all the rows, which need not be what the row for that phrase writes. 父父，子子。
    // ends with 子 read zi, though 46491 would write zǐ, and 不得了了 keeps liǎo twice because its 得 is
    // dé where 46731 looks for de. Such cases record what the table does now, so reordering rows
    // can change them.
    const char* expected;
    Options options;
  } cases[] = {
      {"脱发", "|^tuō#脱_||^fà#发_|", kBoth},
      {"河里", "|^hé#河_||^li#里_|", kBoth},
      {"在河里游泳", "|^zài#在_||^hé#河_||^li#里_||^yóu#游_||^yǒng#泳_|", kBoth},
      {"十一点", "|^shí#十_||^yī#一_||^diǎn#点_|", kBoth},
      {"一", "|^yì#一_|", kBoth},
      {"书上", "|^shū#书_||^shang#上_|", kBoth},
      {"帽子里面", "|^mào#帽_||^zi#子_||^li#里_||^miàn#面_|", kBoth},
      {"屋子里面", "|^wū#屋_||^zi#子_||^lǐ#里_||^miàn#面_|", kBoth},
      {"喷喷香", "|^pèn#喷_||^pèn#喷_||^xiāng#香_|", kBoth},
      {"香喷喷", "|^xiāng#香_||^pēn#喷_||^pēn#喷_|", kBoth},
      {"高梁", "|^gāo#高_||^liang#粱_|", kBoth},
      {"高粱", "|^gāo#高_||^liang#粱_|", kBoth},
      {"和氏壁", "|^hé#和_||^shì#氏_||^bì#璧_|", kBoth},
      {"氏璧", "|^shì#氏_||^bì#璧_|", kBoth},
      {"一动不动", "|^yí#一_||^dòng#动_||^bú#不_||^dòng#动_|", kBoth},
      {"一排一排成行", "|^yì#一_||^pái#排_||^yì#一_||^pái#排_||^chéng#成_||^háng#行_|", kBoth},
      {"一夜", "|^yí#一_||^yè#夜_|", kBoth},
      {"稳稳当当", "|^wěn#稳_||^wěn#稳_||^dàng#当_||^dàng#当_|", kBoth},
      {"头发里", "|^tóu#头_||^fa#发_||^li#里_|", kBoth},
      {"脑袋上", "|^nǎo#脑_||^dai#袋_||^shang#上_|", kBoth},
      {"曲儿", "|^qǔ#曲_||^er#儿_|", kBoth},
      {"，着打", "|，||^zháo#着_||^dǎ#打_|", kBoth},
      {"着打", "|^zhe#着_||^dǎ#打_|", kBoth},
      {"!着打", "!|^zhe#着_||^dǎ#打_|", kFontOnly},
      {"!着打", "|!||^zháo#着_||^dǎ#打_|", kFieldOnly},
      {"！着打", "|！||^zhe#着_||^dǎ#打_|", kBoth},
      {"、一", "|、||^yī#一_|", kBoth},
      {"，极地", "|，||^jí#极_||^dì#地_|", kBoth},
      {"极地", "|^jí#极_||^de#地_|", kBoth},
      {"深处", "|^shēn#深_||^chù#处_|", kBoth},
      {"深处理", "|^shēn#深_||^chù#处_||^lǐ#理_|", kBoth},
      {"要长两斤", "|^yào#要_||^zhǎng#长_||^liǎng#两_||^jīn#斤_|", kBoth},
      {"长两", "|^cháng#长_||^liǎng#两_|", kBoth},
      {"少年时", "|^shào#少_||^nián#年_||^shí#时_|", kBoth},
      {"北风卷地白草折", "|^běi#北_||^fēng#风_||^juǎn#卷_||^dì#地_||^bái#白_||^cǎo#草_||^shé#折_|", kBoth},
      {"故事里", "|^gù#故_||^shi#事_||^li#里_|", kBoth},
      {"面包里", "|^miàn#面_||^bāo#包_||^li#里_|", kBoth},
      {"背个包", "|^bēi#背_||^gè#个_||^bāo#包_|", kBoth},
      {"被褥上", "|^bèi#被_||^rù#褥_||^shang#上_|", kBoth},
      {"心底里", "|^xīn#心_||^dǐ#底_||^li#里_|", kBoth},
      {"盘子里面", "|^pán#盘_||^zi#子_||^li#里_||^miàn#面_|", kBoth},
      {"屋里面", "|^wū#屋_||^lǐ#里_||^miàn#面_|", kBoth},
      {"这里面", "|^zhè#这_||^lǐ#里_||^miàn#面_|", kBoth},
      {"为师，", "|^wéi#为_||^shī#师_||，|", kBoth},
      {"为师", "|^wèi#为_||^shī#师_|", kBoth},
      {"老子，庄子", "|^lǎo#老_||^zǐ#子_||，||^zhuāng#庄_||^zǐ#子_|", kBoth},
      {"老子庄子", "|^lǎo#老_||^zǐ#子_||^zhuāng#庄_||^zi#子_|", kBoth},
      {"《两都》", "|《||^liǎng#两_||^dū#都_||》|", kBoth},
      {"两都", "|^liǎng#两_||^dōu#都_|", kBoth},
      {"天哪！", "|^tiān#天_||^na#哪_||！|", kBoth},
      {"天哪", "|^tiān#天_||^nǎ#哪_|", kBoth},
      {"朝庭", "|^cháo#朝_||^tíng#廷_|", kBoth},
      {"癞哈蟆", "|^lài#癞_||^há#蛤_||^má#蟆_|", kBoth},
      {"算帐", "|^suàn#算_||^zhàng#账_|", kBoth},
      {"心底善良", "|^xīn#心_||^dì#地_||^shàn#善_||^liáng#良_|", kBoth},
      {"心底", "|^xīn#心_||^dǐ#底_|", kBoth},
      {"背地里", "|^bèi#背_||^dì#地_||^li#里_|", kBoth},
      {"杞子", "|^qǐ#杞_||^zǐ#子_|", kBoth},
      {"席卷三秦", "|^xí#席_||^juǎn#卷_||^sān#三_||^qín#秦_|", kBoth},
      {"当不了，", "|^dāng#当_||^bù#不_||^liǎo#了_||，|", kBoth},
      {"吃不了当时", "|^chī#吃_||^bù#不_||^liǎo#了_||^dāng#当_||^shí#时_|", kBoth},
      {"竟冲我", "|^jìng#竟_||^chòng#冲_||^wǒ#我_|", kBoth},
      {"竟冲它", "|^jìng#竟_||^chòng#冲_||^tā#它_|", kBoth},
      {"道士种梨", "|^dào#道_||^shi#士_||^zhòng#种_||^lí#梨_|", kBoth},
      {"显得", "|^xiǎn#显_||^de#得_|", kBoth},
      {"显得多少", "|^xiǎn#显_||^de#得_||^duō#多_||^shao#少_|", kBoth},
      {"地上边", "|^dì#地_||^shàng#上_||^bian#边_|", kBoth},
      {"地上长了", "|^dì#地_||^shang#上_||^zhǎng#长_||^le#了_|", kBoth},
      {"敢为小事", "|^gǎn#敢_||^wèi#为_||^xiǎo#小_||^shì#事_|", kBoth},
      {"为小事", "|^wèi#为_||^xiǎo#小_||^shì#事_|", kBoth},
      {"吆喝问", "|^yāo#吆_||^he#喝_||^wèn#问_|", kBoth},
      {"女子长得十分", "|^nǚ#女_||^zǐ#子_||^zhǎng#长_||^de#得_||^shí#十_||^fēn#分_|", kBoth},
      {"等不了了", "|^děng#等_||^bù#不_||^liǎo#了_||^le#了_|", kBoth},
      {"召南", "|^zhāo#召_||^nán#南_|", kBoth},
      {"《召南》", "|《||^shào#召_||^nán#南_||》|", kBoth},
      {"有争子", "|^yǒu#有_||^zhèng#争_||^zǐ#子_|", kBoth},
      {"衣缝里", "|^yī#衣_||^féng#缝_||^lǐ#里_|", kBoth},
      {"装上面粉", "|^zhuāng#装_||^shàng#上_||^mian#面_||^fěn#粉_|", kBoth},
      {"嫉妒", "|^jí#嫉_||^dù#妒_|", kBoth},
      {"，子服", "|，||^zǐ#子_||^fú#服_|", kBoth},
      {"子服", "|^zi#子_||^fú#服_|", kBoth},
      {"鱼儿", "|^yú#鱼_||^er#儿_|", kBoth},
      {"解闷儿", "|^jiě#解_||^mèn#闷_||^er#儿_|", kBoth},
      {"清兴，", "|^qīng#清_||^xìng#兴_||，|", kBoth},
      {"清兴", "|^qīng#清_||^xīng#兴_|", kBoth},
      {"清兴,", "|^qīng#清_||^xīng#兴_|,", kFontOnly},
      {"清兴,", "|^qīng#清_||^xīng#兴_||,|", kFieldOnly},
      {"，塞月", "|，||^sài#塞_||^yuè#月_|", kBoth},
      {"塞月", "|^sāi#塞_||^yuè#月_|", kBoth},
      {"子见南子、", "|^zǐ#子_||^jiàn#见_||^nán#南_||^zǐ#子_||、|", kBoth},
      {"子见南子", "|^zi#子_||^jiàn#见_||^nán#南_||^zi#子_|", kBoth},
      {"子之所慎：齐", "|^zǐ#子_||^zhī#之_||^suǒ#所_||^shèn#慎_||：||^zhāi#齐_|", kBoth},
      {"子之所慎齐", "|^zi#子_||^zhī#之_||^suǒ#所_||^shèn#慎_||^qí#齐_|", kBoth},
      {"子路不说。", "|^zǐ#子_||^lù#路_||^bú#不_||^yuè#说_||。|", kBoth},
      {"子路不说", "|^zi#子_||^lù#路_||^bù#不_||^shuō#说_|", kBoth},
      {"上长长，", "|^shàng#上_||^zhǎng#长_||^zhǎng#长_||，|", kBoth},
      {"上长长", "|^shàng#上_||^cháng#长_||^cháng#长_|", kBoth},
      {"如恶恶臭，如好好色", "|^rú#如_||^wù#恶_||^è#恶_||^xiù#臭_||，||^rú#如_||^hào#好_||^hǎo#好_||^sè#色_|", kBoth},
      {"不为，", "|^bù#不_||^wéi#为_||，|", kBoth},
      {"不为。", "|^bú#不_||^wèi#为_||。|", kBoth},
      {"不处也。", "|^bú#不_||^chǔ#处_||^yě#也_||。|", kBoth},
      {"其为为政", "|^qí#其_||^wéi#为_||^wèi#为_||^zhèng#政_|", kBoth},
      {"宁可", "|^níng#宁_||^kě#可_|", kBoth},
      {"教以孝", "|^jiào#教_||^yǐ#以_||^xiào#孝_|", kBoth},
      {"教以", "|^jiāo#教_||^yǐ#以_|", kBoth},
      {"饰高粱", "|^shì#饰_||^gāo#高_||^liáng#粱_|", kBoth},
      {"认真还自在", "|^rèn#认_||^zhēn#真_||^huán#还_||^zì#自_||^zài#在_|", kBoth},
      {"则不孙", "|^zé#则_||^bú#不_||^xùn#孙_|", kBoth},
      {"而不孙弟", "|^ér#而_||^bú#不_||^xùn#孙_||^tì#弟_|", kBoth},
      {"咱们得一起", "|^zán#咱_||^men#们_||^děi#得_||^yì#一_||^qǐ#起_|", kBoth},
      {"不为也。", "|^bú#不_||^wéi#为_||^yě#也_||。|", kBoth},
      {"不为也", "|^bú#不_||^wéi#为_||^yě#也_|", kBoth},
      {"父父，子子。", "|^fù#父_||^fù#父_||，||^zǐ#子_||^zi#子_||。|", kBoth},
      {"女安则为", "|^nǚ#女_||^ān#安_||^zé#则_||^wéi#为_|", kBoth},
      {"不得了了", "|^bù#不_||^dé#得_||^liǎo#了_||^liǎo#了_|", kBoth},
      {"衣裳者", "|^yī#衣_||^sháng#裳_||^zhě#者_|", kBoth},
      {"时间地", "|^shí#时_||^jiān#间_||^de#地_|", kBoth},
      {"睡一大觉", "|^shuì#睡_||^yí#一_||^dà#大_||^jiào#觉_|", kBoth},
      {"。去丧，", "|。||^qù#去_||^sāng#丧_||，|", kBoth},
      {"去丧", "|^qù#去_||^sàng#丧_|", kBoth},
      {"。去丧,", "|。||^qù#去_||^sàng#丧_|,", kFontOnly},
      {"。去丧,", "|。||^qù#去_||^sàng#丧_||,|", kFieldOnly},
      {"圣者与？", "|^shèng#圣_||^zhě#者_||^yú#与_||？|", kBoth},
      {"圣者与", "|^shèng#圣_||^zhě#者_||^yǔ#与_|", kBoth},
      {"圣者与?", "|^shèng#圣_||^zhě#者_||^yǔ#与_|?", kFontOnly},
      {"圣者与?", "|^shèng#圣_||^zhě#者_||^yǔ#与_||?|", kFieldOnly},
      {"与与如也", "|^yú#与_||^yú#与_||^rú#如_||^yě#也_|", kBoth},
      {"心俞", "|^xīn#心_||^shù#俞_|", kBoth},
      {"屋子上", "|^wū#屋_||^zi#子_||^shang#上_|", kBoth},
      {"田地里", "|^tián#田_||^dì#地_||^li#里_|", kBoth},
      {"到驴背上长了", "|^dào#到_||^lǘ#驴_||^bèi#背_||^shang#上_||^cháng#长_||^le#了_|", kBoth},
      {"裁缝铺里面", "|^cái#裁_||^feng#缝_||^pù#铺_||^li#里_||^miàn#面_|", kBoth},
      {"ｉ", "|i|", kBoth},
  };
  for (const auto& c : cases) {
    // A kBoth case passes both conditions and must give the same text under either option; the
    // other two values switch one of the runs off.
    if (c.options != kFieldOnly) EXPECT_EQ(Through(c.text, kFont), c.expected) << c.text;
    if (c.options != kFontOnly) EXPECT_EQ(Through(c.text, kField), c.expected) << c.text;
  }
}

// Shows the look-alike units at work by stopping the pass part way. Up to 46734 they are still in
// the text, where they hide a syllable from the rows after it; two rows later they are gone.
TEST(WordRows45001To46737, LookAlikeUnitsLastUntilTheLetterRows) {
  const struct {
    const char* text;
    // The text as the last word row leaves it, before any letter is made plain. In 到驴背上长了 the 上 is
    // shɑng, so 45594, which looks for shang, does not match and 长 keeps cháng. In 地上长了, where 上
    // is the plain shang, the same row gives zhǎng.
    const char* atLastWordRow;
  } cases[] = {
      {"屋子上", "|^wū#屋_||^zi#子_||^sh\u0251ng#上_|"},
      {"心底里", "|^xīn#心_||^dǐ#底_||^l\uFF49#里_|"},
      {"脑袋上", "|^nǎo#脑_||^d\u0251i#袋_||^sh\u0251ng#上_|"},
      // 45600 passes over the look-alike 里, so 面 does not give it its tone.
      {"裁缝铺里面", "|^cái#裁_||^feng#缝_||^pù#铺_||^l\uFF49#里_||^miàn#面_|"},
      {"到驴背上长了", "|^dào#到_||^lǘ#驴_||^bèi#背_||^sh\u0251ng#上_||^cháng#长_||^le#了_|"},
  };
  for (const auto& c : cases) {
    for (auto option : {kFont, kField}) {
      // The third argument is the last row to run, so this stops just short of the letter rows.
      EXPECT_EQ(Through(c.text, option, 46734), c.atLastWordRow) << c.text;
      // Stops after the two single-letter rows and before 46737, so that the last row can be tried
      // on its own below.
      const std::u16string plain = U(Through(c.text, option, 46736));
      EXPECT_EQ(plain.find_first_of(u"\u0251\uFF49"), std::u16string::npos) << c.text;
      // 46737 finds nothing once the plain letters are back.
      EXPECT_EQ(S(ApplyRange(Table(), plain, 46737, 46737)), S(plain)) << c.text;
    }
  }
}

// After the letter rows every such group has a font-code row again.
TEST(WordRows45001To46737, NormalisedUnitsBecomeFontCodes) {
  // The texts cover shang, dai, fa and li, the syllables that rows 45434-45519 write with
  // look-alike letters.
  for (const char* text : {"屋子上", "田地里", "头发里", "脑袋上", "心底里"}) {
    // The third pass range of this option is the step that turns annotated units into font codes.
    // It has to be given the finished annotation, not text cut off before the letter rows.
    const auto document = PassRanges(kFont)[2];
    const std::u16string annotated = U(Through(text, kFont));
    const std::u16string coded =
        ApplyRange(Table(), annotated, document.first, document.last);
    // A unit opens with ^ before its reading, so a caret left in the result means that some unit
    // had no font-code row.
    EXPECT_EQ(coded.find(u'^'), std::u16string::npos) << text;
    // The missing caret alone would also be true of an empty result, so this makes sure codes were
    // really written.
    EXPECT_NE(coded.find(u"\\fs48\\u"), std::u16string::npos) << text;
  }
}

// The letter rows act on text the user typed as well as on readings, because their finds are
// single letters without any unit around them.
TEST(WordRows45001To46737, TypedLookAlikeLetters) {
  // The first option's symbol pass has already made ɑ a plain a; in the
  // second the letter row turns it into a where the symbol pass left it.
  EXPECT_EQ(Through("\u0251", kFont), "a");
  // The expected text is derived from the symbol pass instead of being written out: whatever that
  // pass puts around the letter is kept, and only the letter itself is exchanged.
  std::u16string field = SymbolPass(u"\u0251", kField);
  // Makes sure the letter is there before its position is used as an index; without a match the
  // next line would write far outside the string.
  ASSERT_NE(field.find(u'\u0251'), std::u16string::npos);
  field[field.find(u'\u0251')] = u'a';
  EXPECT_EQ(Through("\u0251", kField), S(field));
  // ɡ is no look-alike letter of these rows.
  EXPECT_EQ(S(ApplyRange(Table(), u"\u0261", 46735, 46737)), "\u0261");
  // The check above runs the three letter rows alone; this one runs the whole pass, so no earlier
  // row may touch ɡ either.
  EXPECT_EQ(Through("\u0261", kField), "\u0261");
}

}  // namespace
}  // namespace quillet
