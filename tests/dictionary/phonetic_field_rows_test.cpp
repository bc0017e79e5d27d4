// The second option's document-pass rows as they stand in the table: the head
// and markup rows, every hex escape row, the places that stay empty.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/core/product_settings.h"
#include "app/core/text/codepage936.h"
#include "tests/support/test_support.h"

namespace quillet {
namespace {

using testing::S;
using testing::Table;
using testing::U;

// These two helpers read the same position of the table, one from the find side and one from the
// replace side, so a test can compare both halves of a row with plain string literals.
std::string Find(int position) { return S(Table().DicFrom[position]); }
std::string Replace(int position) { return S(Table().DicTo[position]); }

// The hex escape the rows must write for a text: its code page 936 bytes.
std::string HexEscapeOf(std::u16string_view text) {
  // The digits are lower case because the rows are compared as exact strings. The byte 0xb0 has
  // high half 11 and low half 0, which gives \'b0; an upper-case table would fail on every escape
  // that contains a letter.
  static const char kDigits[] = "0123456789abcdef";
  std::string escapes;
  // The loop variable must be unsigned. Bytes from 0x80 up could be negative in a plain char, and
  // the shift would then index outside the digit table.
  for (unsigned char byte : EncodeCp936(text)) {
    escapes += "\\'";
    escapes += kDigits[byte >> 4];
    escapes += kDigits[byte & 0x0f];
  }
  return escapes;
}

// The order is part of the test: the letter at index i belongs to row 101201 + i and to code
// 0xA8A1 + i. For instance ɑ is at index 26, so its row is 101227 and its second byte is 0xBB.
// Moving or inserting a letter shifts all those after it. The two private-use characters hold
// indexes 27 and 30.
const std::u16string kPinyinLetters = u"āáǎàēéěèīíǐìōóǒòūúǔùǖǘǚǜüêɑ\uE7C7ńň\uE7C8";

TEST(PhoneticFieldHeadRows, PinyinLettersAreWrappedInCodeOrder) {
  // The count is asserted before the loop, which indexes the string with a fixed limit of 31.
  ASSERT_EQ(kPinyinLetters.size(), 31u);
  for (int i = 0; i < 31; ++i) {
    const std::u16string letter(1, kPinyinLetters[i]);
    EXPECT_EQ(Table().DicFrom[101201 + i], letter) << i;
    // The wrappers % and & mark each pinyin letter on its own, so two neighbours come out as two
    // pairs: the reading of 略 becomes l%ü&%è&.
    EXPECT_EQ(Table().DicTo[101201 + i], u"%" + letter + u"&") << i;
    const std::string code = EncodeCp936(letter);
    EXPECT_EQ(static_cast<unsigned char>(code[0]), 0xA8) << i;
    EXPECT_EQ(static_cast<unsigned char>(code[1]), 0xA1 + i) << i;
  }
  EXPECT_EQ(Find(101232), "***待插入begin.TXT***");
  // A heading row replaces its text by the same text, so it changes nothing even if the text were
  // found.
  EXPECT_EQ(Replace(101232), Find(101232));
  EXPECT_EQ(Find(101239), "***从此处把拼音字符串与标点符号的控制符分开***");
  EXPECT_EQ(Replace(101239), Find(101239));
}

// The start word arrives with bars around each letter, hence the doubled bars in the keys. Only
// all-lower and all-upper spellings have a row; "Begin" in mixed case falls through to the
// single-letter rows and becomes five ordinary groups.
TEST(PhoneticFieldHeadRows, BeginRowsWriteTheTenPlaceholdersOnTenLines) {
  const char* words[] = {"|b||e||g||i||n|", "|b||e||g||a||n|", "|B||E||G||I||N|",
                         "|B||E||G||A||N|"};
  const std::string block =
      "b1beeggiinn\nbb2eeggiinn\nbbe3eggiinn\nbbee4ggiinn\nbbeeg5giinn\n"
      "bbeegg6iinn\nbbeeggi7inn\nbbeeggii8nn\nbbeeggiin9n\nbbeeggiinn10 ";
  // The first nine lines have 11 characters and a line feed, 9 * 12 = 108. The tenth has 12
  // characters and ends in a blank instead of a line feed, which adds 13 and makes 121. The number
  // moves one place to the right per line, so the ten placeholders all differ.
  EXPECT_EQ(block.size(), 121u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Find(101233 + i), words[i]);
    EXPECT_EQ(Replace(101233 + i), block);
  }
}

TEST(PhoneticFieldHeadRows, EndRowsWriteTheSignatureWithInvertedWordCase) {
  EXPECT_EQ(Find(101237), "|e||n||d|");
  EXPECT_EQ(Find(101238), "|E||N||D|");
  const std::string lower = Replace(101237), upper = Replace(101238);
  // These checks are fatal because the substr calls below cut 11 characters off the front, the
  // length of ^Word#WORD_, and would throw on a shorter string.
  ASSERT_EQ(lower.rfind("^Word#WORD_", 0), 0u);
  ASSERT_EQ(upper.rfind("^word#WORD_", 0), 0u);
  EXPECT_EQ(lower.substr(11), upper.substr(11));
  // The placeholder stands here as bare letters. The same six letters typed by a user each become
  // a group of their own, as a case further down shows, so they do not turn into this placeholder.
  EXPECT_EQ(lower.substr(lower.size() - 6), "eenndd");

  // Three name groups: a two-hanzi GB2312 base, a capitalised reading of ASCII
  // and pinyin letters; no bar, blank or line feed anywhere.
  std::u16string names = U(lower.substr(11, lower.size() - 17));
  EXPECT_EQ(names.find_first_of(u"| \n\r"), std::u16string::npos);
  int groups = 0;
  // The walk expects the groups back to back: each must open with ^ exactly where the previous one
  // closed, so a stray character between two groups fails the first check in the loop.
  for (std::size_t at = 0; at < names.size(); ++groups) {
    ASSERT_EQ(names[at], u'^');
    const std::size_t hash = names.find(u'#', at), end = names.find(u'_', at);
    ASSERT_NE(end, std::u16string::npos);
    const std::u16string reading = names.substr(at + 1, hash - at - 1);
    const std::u16string base = names.substr(hash + 1, end - hash - 1);
    ASSERT_EQ(base.size(), 2u);
    for (char16_t c : base) {
      const std::string code = EncodeCp936(std::u16string(1, c));
      // Lead bytes 0xB0 to 0xF7 are the hanzi area of GB2312. A symbol or an extended GBK
      // character below that area fails the lower bound.
      EXPECT_GE(static_cast<unsigned char>(code[0]), 0xB0) << S(base);
      EXPECT_LE(static_cast<unsigned char>(code[0]), 0xF7) << S(base);
    }
    ASSERT_FALSE(reading.empty());
    EXPECT_TRUE(reading[0] >= u'A' && reading[0] <= u'Z') << S(reading);
    for (char16_t c : reading.substr(1))
      EXPECT_TRUE((c >= u'a' && c <= u'z') || kPinyinLetters.find(c) != std::u16string::npos)
          << S(reading);
    // This step relies on the fatal check that _ was found. With npos, adding one would wrap to 0
    // and the walk would start again without end.
    at = end + 1;
  }
  EXPECT_EQ(groups, 3);
}

TEST(PhoneticFieldMarkupRows, BlankReadingsPlaceholdersAndBarRemoval) {
  // Bases that are themselves markup signs are stored full width: # becomes ＃, _ becomes ＿ and ^
  // becomes ＾. Left as they are, rows 130266 to 130268 would expand them to marker words. Those
  // three rows therefore come after the group rows, and the bar removal comes last because the
  // keys before it still need the bars. ＄ alone among these samples has no blank before #, which
  // keeps it apart from characters with a blank reading.
  const testing::StoredRow rows[] = {
      {130001, "|ａ|", "^ #ａ_"},   {130052, "|Ｚ|", "^ #Ｚ_"},
      {130054, "|囗|", "^ #囗_"},   {130055, "|￥|", "^ #￥_"},
      {130056, "|＄|", "^#＄_"},    {130060, "|!|", "^ #!_"},
      {130075, "|．|", "^ #．_"},   {130084, "|&|", "^ #&_"},
      {130085, "|%|", "^ #%_"},     {130087, "|#|", "^ #＃_"},
      {130088, "|@|", "^ #@_"},     {130089, "|1|", "^ #1_"},
      {130098, "|0|", "^ #0_"},     {130099, "|１|", "^ #１_"},
      {130108, "|０|", "^ #０_"},   {130109, "|(|", "^ #（_"},
      {130110, "|)|", "^ #）_"},    {130113, "|℃|", "^ #℃_"},
      {130117, "|;|", "^ #;_"},     {130118, "|\uE008|", "^ #\uE008_"},
      {130120, "|/|", "^ #／_"},    {130121, "|\\|", "^ #＼_"},
      {130124, "|_|", "^ #＿_"},    {130125, "|^|", "^ #＾_"},
      {130128, "|}|", "^ #｝_"},    {130130, "|①|", "^ #①_"},
      {130151, "|Ⅻ|", "^ #Ⅻ_"},     {130152, "|\uE770|", "^ #\uE770_"},
      {130161, "|｜|", "^ #｜_"},   {130163, "|～|", "^ #～_"},
      {130210, "|〓|", "^ #〓_"},   {130212, "|\uE004|", "^ #\uE004_"},
      {130213, "|a|", "^ #a_"},     {130264, "|Z|", "^ #Z_"},
      {130266, "^", "jianjianhao"}, {130267, "#", "jinghao"},
      {130268, "_", "banzikong"},   {130269, "|", ""},
  };
  testing::ExpectStoredRows(rows);
  // The replacement of this row is empty on purpose, so the table must still report it as set;
  // otherwise the bars would stay in the text.
  EXPECT_TRUE(Table().IsSet(130269));
  EXPECT_EQ(Find(130053), "***这是转换成西文半角拼音字体入口***");
  EXPECT_EQ(Find(130265), "***把拼音汉字标点字符串^#_分别换成jianjianhao jinghao banzikong***");
  EXPECT_EQ(Replace(130265), Find(130265));
  EXPECT_FALSE(Table().IsSet(130086));
  EXPECT_FALSE(Table().IsSet(130129));
  // The range spans 269 positions, and the two empty ones checked above leave 267.
  EXPECT_EQ(testing::CountSetRows(130001, 130269), 267);
}

// Texts as the hex escape rows receive them: symbol and annotation passes,
// then the head and markup rows of the document pass.
TEST(PhoneticFieldMarkupRows, TextsAfterTheMarkupSection) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // The expected texts show three outcomes: a group with a reading, a group with a blank or empty
  // reading, and text that stays outside any group, such as ７, ＃＆' and 丨. Digits show the
  // difference: 7 becomes a group with a full-width base, while ７ passes unchanged.
  const Case cases[] = {
      {"a", "jianjianhao jinghaoabanzikong"},
      {"Ｚ", "jianjianhao jinghaoＺbanzikong"},
      {"ｉ", "jianjianhao jinghaoibanzikong"},
      {"7", "jianjianhao jinghao７banzikong"},
      {"７", "７"},
      {"-", "jianjianhao jinghao￣banzikong"},
      {"/", "jianjianhao jinghao／banzikong"},
      {"(）", "jianjianhao jinghao（banzikongjianjianhao jinghao）banzikong"},
      {"x|y",
       "jianjianhao jinghaoxbanzikongjianjianhao jinghao｜banzikong"
       "jianjianhao jinghaoybanzikong"},
      {"$＄", "jianjianhaojinghao＄banzikongjianjianhaojinghao＄banzikong"},
      {"#&'", "＃＆'"},
      {"囗丨", "jianjianhao jinghao囗banzikong丨"},
      {"中", "jianjianhaozh%ō&ngjinghao中banzikong"},
      {"略", "jianjianhaol%ü&%è&jinghao略banzikong"},
      {"斏", "jianjianhaojinghao斏banzikong"},
      {"ā", "%ā&"},
      {"ń", "jianjianhao jinghao｜banzikong%ń&jianjianhao jinghao｜banzikong"},
      {"ɑ",
       "jianjianhao jinghao｜banzikongjianjianhao jinghaoabanzikong"
       "jianjianhao jinghao｜banzikong"},
      {"Begin",
       "jianjianhao jinghaoBbanzikongjianjianhao jinghaoebanzikong"
       "jianjianhao jinghaogbanzikongjianjianhao jinghaoibanzikong"
       "jianjianhao jinghaonbanzikong"},
      {"eenndd",
       "jianjianhao jinghaoebanzikongjianjianhao jinghaoebanzikong"
       "jianjianhao jinghaonbanzikongjianjianhao jinghaonbanzikong"
       "jianjianhao jinghaodbanzikongjianjianhao jinghaodbanzikong"},
      {"begin\r\nfriend",
       "b1beeggiinn\nbb2eeggiinn\nbbe3eggiinn\nbbee4ggiinn\nbbeeg5giinn\nbbeegg6iinn\n"
       "bbeeggi7inn\nbbeeggii8nn\nbbeeggiin9n\nbbeeggiinn10 \r\n"
       "jianjianhao jinghaofbanzikongjianjianhao jinghaorbanzikongjianjianhao jinghaoibanzikong"
       "jianjianhaoWordjinghaoWORDbanzikongjianjianhaoYǔbǐjinghao羽笔banzikong"
       "jianjianhaoZhùyīnjinghao注音banzikongjianjianhaoPáibǎnjinghao排版banzikongeenndd"},
  };
  // ｉ and ɑ reach the section as i and a once the letter normalisation rows
  // of the annotation pass are in place.
  const bool letterRows = Table().IsSet(46735);
  for (const Case& c : cases) {
    // Only the two cases that depend on letter normalisation are passed over; the others run
    // whether or not those rows are loaded.
    if (!letterRows && (std::string(c.text) == "ｉ" || std::string(c.text) == "ɑ")) continue;
    const std::u16string text = testing::AnnotationPass(U(c.text), OutputOption::PhoneticField);
    // The range ends at 130269, just before the hex escape section, so the characters are still
    // readable in the result.
    EXPECT_EQ(S(testing::ApplyRange(Table(), text, 101201, 130269)), c.expected) << c.text;
  }
}

TEST(PhoneticFieldHexRows, SetAndEmptyStretches) {
  struct Stretch {
    int first, last, set;
  };
  // Both ends of a stretch are included. The entry for 134331 lies inside the stretch before it
  // and names the one position that makes its count 999 instead of 1000.
  const Stretch stretches[] = {
      {101201, 101239, 39},  {101240, 130000, 0},   {130270, 133000, 2731}, {133001, 134000, 1000},
      {134001, 135000, 999}, {134331, 134331, 0},   {135001, 136000, 1000}, {136001, 137000, 1000},
      {137001, 137035, 35},  {137036, 141657, 0},   {141658, 142000, 343},  {142001, 146000, 4000},
      {146001, 146586, 586}, {146587, 146635, 0},   {146636, 149000, 2365}, {149001, 152799, 3799},
      {152800, 167035, 0},   {167036, 167264, 229}, {167265, 170000, 0},
  };
  for (const Stretch& s : stretches)
    EXPECT_EQ(testing::CountSetRows(s.first, s.last), s.set) << s.first << "-" << s.last;
}

// Every hex escape row: one unit found, its two code page 936 bytes written as
// two lower-case escapes, also where a byte is a backslash, brace or bar.
TEST(PhoneticFieldHexRows, EveryRowWritesTheCodePageBytes) {
  std::set<std::u16string> seen;
  int rows = 0;
  for (int i = 130271; i <= 167244; ++i) {
    // Empty positions are passed over here, so a lost row is noticed only by the total after the
    // loop. Position 137035 is a heading, not a character.
    if (!Table().IsSet(i) || i == 137035) continue;
    const std::u16string& find = Table().DicFrom[i];
    ASSERT_EQ(find.size(), 1u) << i;
    const std::string escape = HexEscapeOf(find);
    // Two bytes give two escapes of four characters each, so any other length means the character
    // did not encode to exactly two bytes.
    ASSERT_EQ(escape.size(), 8u) << i;
    EXPECT_EQ(Replace(i), escape) << i;
    // No character has two rows but ＊, which the sign rows hold twice.
    if (!seen.insert(find).second) EXPECT_EQ(i, 167161);
    ++rows;
  }
  // The terms follow the three blocks of rows: 130271 to 137034 without the empty 134331 gives
  // 6763, 141658 to 152799 without its 49 empty positions gives 11093, and 167036 to 167244 gives
  // 209.
  EXPECT_EQ(rows, 6763 + 11093 + 209);
  EXPECT_EQ(Find(130270), "***以下是把GB汉字转换成内码***");
  EXPECT_EQ(Find(137035), "***以下是把GBK汉字和标点符号转换成内码***");
  EXPECT_EQ(Replace(137035), Find(137035));
}

TEST(PhoneticFieldHexRows, TellingRows) {
  // The samples sit at block edges and at awkward codes. Around the empty position 134331 the
  // codes run on from db b7 to db b8, so position and code cannot be converted by one fixed
  // offset. Second bytes 5c, 7b, 7c and 7d are the backslash, braces and bar, which must appear as
  // hex digits and not as raw characters. Rows 145110 and 152672 stand out of code order.
  const testing::StoredRow rows[] = {
      {130271, "啊", R"(\'b0\'a1)"},     {130364, "剥", R"(\'b0\'fe)"},
      {130365, "薄", R"(\'b1\'a1)"},     {131000, "疯", R"(\'b7\'e8)"},
      {131285, "弘", R"(\'ba\'eb)"},     {132997, "汀", R"(\'cd\'a1)"},
      {133000, "亭", R"(\'cd\'a4)"},     {133001, "庭", R"(\'cd\'a5)"},
      {133004, "通", R"(\'cd\'a8)"},     {134025, "座", R"(\'d7\'f9)"},
      {134026, "亍", R"(\'d8\'a1)"},     {134330, "鄯", R"(\'db\'b7)"},
      {134332, "鄹", R"(\'db\'b8)"},     {134038, "丨", R"(\'d8\'ad)"},
      {134855, "囗", R"(\'e0\'ed)"},     {136000, "忐", R"(\'ec\'fe)"},
      {136001, "怼", R"(\'ed\'a1)"},     {136017, "肀", R"(\'ed\'b1)"},
      {136095, "睢", R"(\'ee\'a1)"},     {137000, "鬈", R"(\'f7\'dc)"},
      {137001, "鬏", R"(\'f7\'dd)"},     {137034, "齄", R"(\'f7\'fe)"},
      {141658, "丂", R"(\'81\'40)"},     {141659, "丏", R"(\'81\'44)"},
      {142000, "僜", R"(\'83\'5c)"},     {142001, "僝", R"(\'83\'5d)"},
      {142127, "凘", R"(\'84\'40)"},     {142184, "剙", R"(\'84\'80)"},
      {143000, "墛", R"(\'89\'8a)"},     {143001, "墝", R"(\'89\'8c)"},
      {143096, "夽", R"(\'8a\'40)"},     {143956, "廥", R"(\'8f\'58)"},
      {144000, "弸", R"(\'8f\'8b)"},     {144012, "彉", R"(\'8f\'98)"},
      {144135, "怽", R"(\'90\'5c)"},     {145000, "暊", R"(\'95\'a0)"},
      {145107, "朶", R"(\'96\'5c)"},     {145108, "朷", R"(\'96\'5d)"},
      {145109, "曒", R"(\'95\'dd)"},     {145110, "櫈", R"(\'99\'9e)"},
      {145239, "殌", R"(\'9a\'80)"},     {146000, "烞", R"(\'9f\'42)"},
      {146001, "烠", R"(\'9f\'43)"},     {146012, "烶", R"(\'9f\'50)"},
      {146586, "瑹", R"(\'ac\'9f)"},     {146636, "瑺", R"(\'ac\'a0)"},
      {147001, "眔", R"(\'b1\'6f)"},     {147012, "眤", R"(\'b1\'7a)"},
      {148012, "絵", R"(\'bd\'7d)"},     {149000, "蔖", R"(\'ca\'50)"},
      {149001, "蔘", R"(\'ca\'51)"},     {149064, "薂", R"(\'cb\'40)"},
      {149194, "虁", R"(\'cc\'80)"},     {150000, "譨", R"(\'d7\'61)"},
      {150018, "讃", R"(\'d7\'7b)"},     {150020, "讅", R"(\'d7\'7d)"},
      {150654, "郳", R"(\'e0\'5c)"},     {151001, "錹", R"(\'e5\'6f)"},
      {151453, "霡", R"(\'ec\'40)"},     {152000, "髐", R"(\'f3\'75)"},
      {152001, "髗", R"(\'f3\'7a)"},     {152003, "髚", R"(\'f3\'7c)"},
      {152063, "鬨", R"(\'f4\'5c)"},     {152671, "黇", R"(\'fc\'56)"},
      {152672, "鹥", R"(\'fb\'70)"},     {152673, "黈", R"(\'fc\'57)"},
      {152799, "龥", R"(\'fd\'9b)"},     {167036, "，", R"(\'a3\'ac)"},
      {167056, "＊", R"(\'a3\'aa)"},     {167057, "＄", R"(\'a1\'e7)"},
      {167058, "￥", R"(\'a3\'a4)"},     {167059, "１", R"(\'a3\'b1)"},
      {167068, "０", R"(\'a3\'b0)"},     {167071, "℃", R"(\'a1\'e6)"},
      {167094, "\uE770", R"(\'a2\'fd)"}, {167096, "＼", R"(\'a3\'dc)"},
      {167153, "\uE003", R"(\'aa\'a4)"}, {167154, "\uE004", R"(\'aa\'a5)"},
      {167155, "〈", R"(\'a1\'b4)"},     {167160, "％", R"(\'a3\'a5)"},
      {167161, "＊", R"(\'a3\'aa)"},     {167162, "ā", R"(\'a8\'a1)"},
      {167188, "ɑ", R"(\'a8\'bb)"},      {167189, "\uE7C7", R"(\'a8\'bc)"},
      {167192, "\uE7C8", R"(\'a8\'bf)"}, {167193, "Ａ", R"(\'a3\'c1)"},
      {167227, "ｉ", R"(\'a3\'e9)"},     {167244, "ｚ", R"(\'a3\'fa)"},
  };
  testing::ExpectStoredRows(rows);
}

// Codes that the code page has but the rows leave out: no row anywhere holds
// their characters, so they pass every pass as they are.
TEST(PhoneticFieldHexRows, CodesWithoutARowAppearNowhere) {
  const std::u16string absent = U("丄僞墜墮彈朸櫇暢烪蔞譯這錢鍀魚鳥龍龜");
  // Both sides of every position are searched, so no row can find one of these characters or bring
  // one into the text.
  for (int i = 0; i <= DictionaryTable::kLastPosition; ++i) {
    ASSERT_EQ(Table().DicFrom[i].find_first_of(absent), std::u16string::npos) << i;
    ASSERT_EQ(Table().DicTo[i].find_first_of(absent), std::u16string::npos) << i;
  }
  EXPECT_EQ(EncodeCp936(absent).size(), 2 * absent.size());  // the code page has them all
}

// The extended hex escape rows list the characters of the extended reading
// rows in the same order, 90000 and (after the empty stretch) 90049 positions on.
TEST(PhoneticFieldHexRows, ExtendedRowsFollowTheReadingRows) {
  // The two positions are the first and last reading rows the loop will touch: 141658 - 90000 =
  // 51658 and 152799 - 90049 = 62750.
  if (!Table().IsSet(51658) || !Table().IsSet(62750))
    GTEST_SKIP() << "extended reading rows not loaded yet";
  for (int i = 141658; i <= 152799; ++i) {
    if (i >= 146587 && i <= 146635) continue;
    // The reading rows have no counterpart to the 49 empty positions, so the offset grows by 49
    // after them: 146586 maps to 56586 and 146636 to 56587, the very next row.
    const int reading = i - (i < 146587 ? 90000 : 90049);
    const std::u16string& group = Table().DicTo[reading];
    ASSERT_GE(group.size(), 3u) << reading;
    // The group ends with its base character and one closing mark, so the base is the second unit
    // from the end; the size check above keeps the subtraction from wrapping.
    EXPECT_EQ(Table().DicFrom[i], group.substr(group.size() - 2, 1)) << i;
  }
}

}  // namespace
}  // namespace quillet
