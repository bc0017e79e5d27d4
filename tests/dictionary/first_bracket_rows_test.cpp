/*
 * Checks that each of the rows 10002 to 13000 finds one hanzi and writes it back between two bars.
 * Fixed anchors tie positions to characters, a walk over the range proves the form and the rising
 * code order, and sample texts run through ApplyRange show the effect on whole strings.
 */
#include <gtest/gtest.h>

#include "app/core/text/codepage936.h"
#include "tests/support/test_support.h"

namespace quillet {
namespace {

using testing::S;
using testing::Table;
using testing::U;

TEST(FirstBracketRows, AnchorsAtTheProcedureBoundaries) {
  const struct {
    int position;
    const char* hanzi;
  } anchors[] = {{10002, "啊"}, {11000, "痕"}, {11001, "很"}, {12000, "殴"},
                 {12001, "藕"}, {13000, "硝"}};
  for (const auto& a : anchors) {
    EXPECT_EQ(S(Table().DicFrom[a.position]), a.hanzi) << a.position;
    EXPECT_EQ(S(Table().DicTo[a.position]), std::string("|") + a.hanzi + "|") << a.position;
  }
}

TEST(FirstBracketRows, FollowGb2312CodeOrderOneHanziEach) {
  // Empty sorts below any code, so the first row passes the comparison.
  std::string previous;
  for (int i = 10002; i <= 13000; ++i) {
    const std::u16string& find = Table().DicFrom[i];
    ASSERT_EQ(find.size(), 1u) << i;
    EXPECT_EQ(Table().DicTo[i], u"|" + find + u"|") << i;
    const std::string code = EncodeCp936(find);
    ASSERT_EQ(code.size(), 2u) << i;
    EXPECT_LT(previous, code) << i;  // strictly ascending, so no repeats
    previous = code;
  }
}

TEST(FirstBracketRows, SetCharactersOffIndependentlyOfOrder) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"啊啊", "|啊||啊|"},
      {"硝霄", "|硝|霄"},  // 霄 waits for the next volume
      {"啊 阿", "|啊| |阿|"},
      {"|啊|", "||啊||"},
      {"僜門", "僜門"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(S(testing::ApplyRange(Table(), U(c.text), 10002, 13000)), c.expected) << c.text;
  }
  std::u16string reversed = U("哀痛啊硝");
  // Runs the rows singly from last to first. No row's output contains another row's hanzi, so the
  // direction cannot change the result.
  for (int i = 13000; i >= 10002; --i) {
    reversed = testing::ApplyRange(Table(), reversed, i, i);
  }
  EXPECT_EQ(S(reversed), "|哀||痛||啊||硝|");
}

}  // namespace
}  // namespace quillet
