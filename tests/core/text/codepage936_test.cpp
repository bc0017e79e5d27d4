/*
 * Checks the code page 936 encoder and decoder against each other, first on fixed pairs, then on
 * the characters of the dictionary table, then on input that has no mapping. The two directions
 * fail differently: decoding puts U+FFFD for bad bytes, while encoding writes an RTF escape in
 * ASCII.
 */
#include "app/core/text/codepage936.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/support/test_support.h"

namespace quillet {
namespace {

using testing::HexBytes;

TEST(CodePage936, MapsTheCodesTheRowsDependOn) {
  const struct {
    char16_t unit;
    const char* code;
  } cases[] = {
      {0x00B7, "A1A4"}, {0x2014, "A1AA"}, {0xE7C7, "A8BC"}, {0xE7C8, "A8BF"},
      {0xE003, "AAA4"}, {0xE004, "AAA5"}, {0xE008, "AAA9"}, {0xE009, "AAAA"},
      {0xE770, "A2FD"}, {0xE810, "D7FA"}, {0xE814, "D7FE"}, {0x20AC, "80"},
      {0x554A, "B0A1"}, {0x9F44, "F7FE"}, {0xFF04, "A1E7"}, {u'a', "61"},
  };
  for (const auto& c : cases) {
    const std::u16string text(1, c.unit);
    EXPECT_EQ(HexBytes(EncodeCp936(text)), c.code) << std::hex << int(c.unit);
    std::string bytes;
    // Two hex digits make one byte: "A1A4" becomes A1 and A4, "80" a single byte.
    for (std::size_t i = 0; i < std::char_traits<char>::length(c.code); i += 2) {
      bytes += static_cast<char>(std::stoi(std::string(c.code + i, 2), nullptr, 16));
    }
    EXPECT_EQ(DecodeCp936(bytes), text) << c.code;
  }
}

TEST(CodePage936, EveryCharacterOfTheTableRoundTrips) {
  const DictionaryTable& table = testing::Table();
  // Units are tested one at a time, so a surrogate pair in the table would fail here: each half
  // alone is unencodable.
  std::set<char16_t> units;
  for (int i = 0; i <= DictionaryTable::kLastPosition; ++i) {
    units.insert(table.DicFrom[i].begin(), table.DicFrom[i].end());
    units.insert(table.DicTo[i].begin(), table.DicTo[i].end());
  }
  for (char16_t unit : units) {
    const std::u16string text(1, unit);
    const std::string bytes = EncodeCp936(text);
    EXPECT_TRUE(IsEncodableCp936(text)) << std::hex << int(unit);
    EXPECT_EQ(DecodeCp936(bytes), text) << std::hex << int(unit);
  }
}

TEST(CodePage936, BadBytesBecomeVisibleReplacementsAndNothingIsLost) {
  // A lead byte with an invalid trail keeps the trail; a truncated end.
  EXPECT_EQ(DecodeCp936(std::string("a\x81 b", 4)), std::u16string(u"a\uFFFD b"));
  // 0D cannot be a trail byte, so only 81 is replaced and the line break survives.
  EXPECT_EQ(DecodeCp936(std::string("a\x81\r\n", 4)), std::u16string(u"a\uFFFD\r\n"));
  EXPECT_EQ(DecodeCp936(std::string("\xB0\xA1\xB0", 3)), std::u16string(u"啊\uFFFD"));
  EXPECT_EQ(DecodeCp936(""), u"");
}

TEST(CodePage936, UnwritableCharactersBecomeRtfUnicodeEscapes) {
  EXPECT_EQ(EncodeCp936(u"a\u00E4b"), "a\\u228?b");           // ä is not in the code page
  // RTF takes the number as signed 16-bit, so units from 0x8000 up have 65536 subtracted: 0xAC00
  // is 44032, giving -21504. The "?" is what a reader without Unicode shows instead.
  EXPECT_EQ(EncodeCp936(u"\uAC00"), "\\u-21504?");            // Hangul, as a signed unit
  EXPECT_EQ(EncodeCp936(u"\U0001F600"), "\\u-10179?\\u-8704?");  // a pair, unit by unit
  EXPECT_EQ(EncodeCp936(std::u16string(1, 0xD800)), "\\u-10240?");  // a lone surrogate
  EXPECT_FALSE(IsEncodableCp936(u"\u00E4"));
  EXPECT_TRUE(IsEncodableCp936(u"中文"));
}

}  // namespace
}  // namespace quillet
