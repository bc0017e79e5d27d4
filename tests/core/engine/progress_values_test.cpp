// The progress value from how much of the text is converted.
#include "app/core/engine/progress_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace quillet {
namespace {

TEST(ProgressValues, WalksThePassValuesEvenlyAndNeverBack) {
  const struct {
    OutputOption option;
    int symbolEnd, annotationEnd, documentStart, last;
  } cases[] = {
      {OutputOption::PinyinFont, 352, 62751, 70000, 93354},
      {OutputOption::PhoneticField, 275, 62751, 101201, 167265},
  };
  for (const auto& c : cases) {
    const ProgressValues values(c.option);
    EXPECT_EQ(values.At(0, 1000), 1);
    EXPECT_EQ(values.At(1000, 1000), c.last);
    EXPECT_EQ(values.Last(), c.last);
    EXPECT_EQ(values.At(0, 0), c.last);  // an empty text is done at once
    // With far more units than values every value of the walk is reached,
    // one after another, but for the jumps to the passes' first positions.
    std::vector<int> walk;
    for (std::uint64_t u = 0;; ++u) {
      const int v = values.At(u, 1u << 20);
      if (!walk.empty() && v == walk.back()) continue;
      walk.push_back(v);
      if (v == c.last) break;
    }
    std::vector<int> jumps;
    for (std::size_t i = 1; i < walk.size(); ++i) {
      ASSERT_GT(walk[i], walk[i - 1]);
      if (walk[i] != walk[i - 1] + 1) jumps.push_back(walk[i]);
    }
    EXPECT_EQ(jumps, (std::vector<int>{10002, c.documentStart}));
    EXPECT_EQ(walk[c.symbolEnd - 1], c.symbolEnd);
    // Halfway through the text is halfway through the walk.
    const int half = values.At(1, 2);
    const auto index = std::find(walk.begin(), walk.end(), half) - walk.begin();
    EXPECT_NEAR(static_cast<double>(index) / static_cast<double>(walk.size() - 1), 0.5, 0.001);
  }
}

}  // namespace
}  // namespace quillet
