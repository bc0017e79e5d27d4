// Word rows whose readings other rows and known texts rely on: a later row
// or a font-code row looks for what they write, a later row repeats their
// find with the same replace, a text is read through them, or the counts of
// changed readings of their block settle them. Also two extended readings
// whose tones the tone counts of their blocks settle.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "tests/dictionary/word_row_helpers.h"

namespace quillet {
namespace {

using testing::S;
using testing::Table;

TEST(WordRowsReliedOn, Replaces) {
  const struct {
    int position;
    const char* replace;
  } rows[] = {
      {25017, "|^dāng#当_||^rán#然_||^lo#咯_|"},  // the font code of 咯 lo
      {25063, "|^qǔ#曲_||^yuè#乐_|"},
      {25210, "|^pù#铺_||^jia#家_|"},
      {25318, "|^shǔ#数_||^luo#落_|"},
      {25341, "|^lóng#笼_||^tou#头_|"},
      {25423, "|^zhǎng#长_||^xiāng#相_|"},  // 25486 then reads 相 xiàng
      {25466, "|^bú#不_||^jīn#禁_|"},  // 44218 looks for bú jīn
      {25528, "|^mù#穆_||^lēng#棱_|"},  // no row writes 棱 líng
      {25564, "|^pá#扒_||^la#拉_|"},
      {25611, "|^qì#气_||^zhēn#真_||^nìng#拧_|"},  // the font code of 拧 nìng
      {25612, "|^qì#气_||^hěn#很_||^nìng#拧_|"},
      {25613, "|^qì#气_||^nìng#拧_||^de#得_|"},
      {25741, "|^mā#抹_||^da#搭_|"},
      {25822, "|^qiāng#将_||^jìn#进_||^jiǔ#酒_|"},  // the font code of 将 qiāng
      {25889, "|^shàn#单_||^xiàn#县_|"},
      {25890, "|^shàn#单_||^xìng#姓_|"},
      {25891, "|^xìng#姓_||^shàn#单_|"},
      {45534, "|^xìng#姓_||^shàn#单_|"},
      {45691, "|^xìng#姓_||^shàn#单_|"},
      {26034, "|^tài#太_||^chà#差_||^shì#事_|"},
      {26082, "|^xiě#血_||^hú#糊_||^hú#糊_|"},  // no row writes 糊 hū
      {26244, "|^háng#行_||^dao#道_|"},
      {26343, "|^jiàng#强_||^zuǐ#嘴_|"},  // 40716 then reads 不 bú
      {26370, "|^guā#瓜_||^bèng#绷_|"},  // 绷 cracking open; 29337 then reads 一 yí
      {26371, "|^bèng#绷_||^yìng#硬_|"},
      {26372, "|^bèng#绷_||^zhí#直_|"},
      {26373, "|^bèng#绷_||^cuì#脆_|"},
      {26374, "|^bèng#绷_||^liàng#亮_|"},
      {26375, "|^bèng#绷_||^cí#瓷_|"},
      {26376, "|^bèng#绷_||^kāi#开_|"},
      {26438, "|^zhāi#侧_||^leng#棱_|"},
      {26442, "|^lǐ#里_||^pù#堡_|"},  // the font code of 堡 pù
      {26546, "|^yì#一_||^shè#舍_|"},  // 30429 then reads 一 yí
      {26643, "|^bēi#背_||^dōng#东_||^xi#西_|"},  // 27612 and 27669 look for xi
      {26657, "|^féng#缝_||^fèng#缝_||^zi#子_|"},
      {26977, "|^zǐ#子_||^kou#口_|"},
      {27195, "|^děi#得_||^yì#一_||^yuè#月_|"},  // 40018 then reads 一 yí
      {27242, "|^dé#得_||^yòng#用_|"},
      {27296, "|^dé#得_||^yòng#用_|"},
      {27276, "|^miǎn#免_||^bù#不_||^liǎo#了_|"},
      {27385, "|^děi#得_||^huā#花_|"},  // 29161-29164 look for děi
      {27468, "|^yě#也_||^děi#得_||^lái#来_|"},
      {27539, "|^kòng#空_||^dì#地_||^shang#上_|"},
      {27756, "|^yìn#饮_||^shēng#牲_||^kǒu#口_|"},  // 41322 then reads 口 kou
      {45221, "|^tóu#头_||^shàng#上_||^bian#边_|"},
      {45264, "|^dǎ#打_||^cǎi#采_||^de#地_|"},
      {45287, "|^bái#白_||^bai#白_||^jìng#净_||^jìng#净_|"},
      {45347, "|^huā#哗_||^huā#哗_|"},
      {45364, "|^shēn#身_||^shàng#上_||^hái#还_||^zhǎng#长_||^le#了_|"},
      {45379, "|^zhǔ#主_||^ren#人_||^jiā#家_|"},
      {46035, "|^xīng#星_||^wéi#为_||^yè#夜_||^xiù#宿_|"},
      {46192, "|^wū#於_||^qì#缉_|"},
      {46358, "|^wéi#为_||^bì#费_||^zǎi#宰_|"},
      {52847, "^dá#垯_"},
      {62612, "^chì#麶_"},
  };
  for (const auto& r : rows) EXPECT_EQ(S(Table().DicTo[r.position]), r.replace) << r.position;
}

TEST(WordRowsReliedOn, Texts) {
  const testing::AnnotationCase cases[] = {
      {"行道树", "行háng 道dao 树shù"},
      {"人行道", "人rén 行háng 道dao"},
      {"太差事", "太tài 差chāi 事shi"},
      {"一舍", "一yí 舍shè"},
      {"得一月", "得děi 一yí 月yuè"},
      {"长相", "长zhǎng 相xiàng"},
      {"缝缝子", "缝féng 缝fèng 子zi"},
      {"免不了", "免miǎn 不bù 了liǎo"},
      {"饮牲口", "饮yìn 牲shēng 口kou"},
      {"舍得花", "舍shě 得de 花huā"},
      {"不禁停", "不bù 禁jīn 停tíng"},
      {"东西分开", "东dōng 西xi 分fēn 开kāi"},
      {"一单县", "一yí 单shàn 县xiàn"},
      {"不强嘴", "不bú 强jiàng 嘴zuǐ"},
      {"一绷硬", "一yí 绷bèng 硬yìng"},
      {"西瓜绷了一道缝儿", "西xī 瓜guā 绷bèng 了le 一yí 道dào 缝fèng 儿er"},
      {"一绷开", "一yí 绷bèng 开kāi"},
      {"十里堡", "十shí 里lǐ 堡pù"},
      {"哗哗", "哗huā 哗huā"},
  };
  testing::ExpectAnnotatedAlike(cases);
  // No font-code row holds 缉 in qì: the first option keeps its group as text
  // (its characters in Unicode escapes).
  const std::string document = testing::Converted("begin於缉end", OutputOption::PinyinFont);
  EXPECT_NE(document.find("\\f1\\fs48\\u26044?^q\\u236?#\\u32521?_"), std::string::npos)
      << document;
}

// A font-code row of the third and fourth readings meets a character only in
// a reading that some row of the annotation pass writes (its replace holds
// the group more often than its find); no row writes these ten.
TEST(WordRowsReliedOn, ThirdAndFourthReadingsSomeRowWrites) {
  const auto occurrences = [](std::u16string_view text, std::u16string_view group) {
    int n = 0;
    for (size_t at = text.find(group); at != std::u16string_view::npos;
         at = text.find(group, at + group.size())) {
      ++n;
    }
    return n;
  };
  // An earlier font-code row with the same find takes these first.
  const std::set<int> taken_earlier = {78263, 78266, 78304, 78325};
  std::set<int> unwritten;
  for (int p = 78255; p <= 78339; ++p) {
    const std::u16string& group = Table().DicFrom[p];
    if (taken_earlier.count(p) || group.empty() || group.front() != u'^') continue;
    bool written = false;
    for (int q = 10002; q <= testing::kLastAnnotationRow && !written; ++q) {
      written = occurrences(Table().DicTo[q], group) > occurrences(Table().DicFrom[q], group);
    }
    if (!written) unwritten.insert(p);
  }
  const std::set<int> expected = {78274, 78276, 78277, 78288, 78289,
                                  78295, 78303, 78316, 78318, 78326};
  EXPECT_EQ(unwritten, expected);
}

}  // namespace
}  // namespace quillet
