/*
 * Checks SegmentedLine against ApplyRow, which works on a plain string: both get the same random
 * replacements and must hold equal text after each one. A replacement takes two calls, FindAll to
 * fill the start positions and ReplaceAll to use them before the line changes again.
 */
#include "app/core/engine/segmented_line.h"

#include <gtest/gtest.h>

#include <random>

#include "app/core/engine/row_application.h"

namespace quillet {
namespace {

std::u16string Text(const SegmentedLine& line) {
  std::u16string out;
  line.AppendTo(out);
  return out;
}

// Long texts over a tiny alphabet put occurrences across segment boundaries,
// back to back and overlapping; the segmented line must agree with the literal
// row application after every row.
TEST(SegmentedLine, AgreesWithLiteralRowApplicationAcrossSegments) {
  std::mt19937 random(7);
  auto word = [&](std::size_t maxLength) {
    std::u16string w;
    const std::size_t n = random() % (maxLength + 1);
    for (std::size_t i = 0; i < n; ++i) w.push_back(static_cast<char16_t>(u'a' + random() % 3));
    return w;
  };
  // Shared by all searches, so FindAll must discard the positions of the search before.
  std::vector<std::size_t> starts;
  for (int trial = 0; trial < 300; ++trial) {
    std::u16string expected = word(1500);
    SegmentedLine line;
    line.Assign(expected);
    for (int step = 0; step < 30; ++step) {
      std::u16string find = word(90);
      // An empty find would make the modulo below divide by zero.
      if (find.empty()) find = u"a";
      const std::u16string replace = word(step % 5 == 0 ? 40 : 6);
      // The key is an index into find, and the result must be the same whichever one is drawn.
      const std::size_t key = random() % find.size();
      expected = ApplyRow(expected, find, replace);
      line.FindAll(find, key, starts);
      if (!starts.empty()) line.ReplaceAll(starts, find.size(), replace);
      ASSERT_EQ(Text(line), expected) << "trial " << trial << " step " << step;
      ASSERT_EQ(line.size(), expected.size());
      // Replacements longer than the find can multiply the text, so a trial stops once it is
      // large.
      if (expected.size() > 20000) break;
    }
  }
}

TEST(SegmentedLine, EmptyAndWholeLineReplacements) {
  SegmentedLine line;
  std::vector<std::size_t> starts;
  line.Assign(u"");
  line.FindAll(u"a", 0, starts);
  EXPECT_TRUE(starts.empty());

  const std::u16string text(500, u'x');
  line.Assign(text);
  line.FindAll(text, 250, starts);
  ASSERT_EQ(starts, std::vector<std::size_t>{0});
  line.ReplaceAll(starts, text.size(), u"");
  EXPECT_EQ(Text(line), u"");
  EXPECT_EQ(line.size(), 0u);
}

}  // namespace
}  // namespace quillet
