// The second option's last rows, applied as a line is written, against the
// rows applied one after another.
#include "app/core/engine/expansion_tail.h"

#include <gtest/gtest.h>

#include "app/core/engine/conversion_steps.h"
#include "tests/support/test_support.h"

namespace quillet {
namespace {

using testing::S;
using testing::U;

TEST(ExpansionTail, WritesWhatTheLastRowsGive) {
  const ExpansionTail none(testing::Table(), OutputOption::PinyinFont);
  EXPECT_EQ(none.FirstRow(), 0);
  const ExpansionTail tail(testing::Table(), OutputOption::PhoneticField);
  ASSERT_EQ(tail.FirstRow(), 167246);
  const ConversionSteps& steps = StepsFor(testing::Table(), OutputOption::PhoneticField);
  const char* lines[] = {
      // A field with a tone letter, a blank one, and a group with an empty reading.
      "jianjianhaozh%ō&ngjinghao\\'d6\\'d0banzikongjianjianhao jinghaoAbanzikong",
      // The paragraph sign after a field, and at the start of a line.
      "jianjianhaojinghao\\'a1\\'e7banzikongjianjianhaojinghao\\'a1\\'e7banzikong",
      "b1beeggiinn\nbb2eeggiinn\nbbe3eggiinn\nbbee4ggiinn\nbbeeg5giinn\nbbeegg6iinn\n"
      "bbeeggi7inn\nbbeeggii8nn\nbbeeggiin9n\nbbeeggiinn10 jianjianhaojinghao\\'a1\\'e7banzikong",
      // Characters to escape, with and without a paragraph field.
      "jianjianhao jinghao們banzikong😀eenndd",
      "jianjianhao jinghao們banzikongjianjianhaojinghao\\'a1\\'e7banzikong|$|",
      "",
  };
  for (const char* line : lines) {
    std::u16string expected = testing::ApplyRange(testing::Table(), U(line), 167246, 167264);
    steps.Finish(expected);
    std::string bytes = "x";
    tail.Write(U(line), steps, bytes);
    EXPECT_EQ(bytes, "x" + S(expected)) << line;
  }
}

}  // namespace
}  // namespace quillet
