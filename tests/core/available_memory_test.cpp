// Reading how much memory the machine can give, and the rule for a copy.
#include "app/core/available_memory.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

TEST(AvailableMemory, ReadsMemAvailableInBytes) {
  const struct {
    const char* meminfo;
    std::optional<std::uint64_t> bytes;
  } cases[] = {
      {"MemTotal:       24576000 kB\nMemFree:         1000 kB\nMemAvailable:   12000000 kB\n",
       std::uint64_t{12000000} * 1024},
      {"MemAvailable: 0 kB", 0},
      {"MemTotal:       24576000 kB\n", std::nullopt},  // older kernels
      {"MemAvailable:   lots\n", std::nullopt},
      {"MemAvailable:   12 MB\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(MemAvailableIn(c.meminfo), c.bytes) << c.meminfo;
  EXPECT_TRUE(AvailableMemory().has_value());
}

TEST(AvailableMemory, ACopyNeedsThreeTimesTheDocumentAndAMargin) {
  constexpr std::uint64_t kMiB = 1 << 20;
  EXPECT_TRUE(ClipboardCopyFits(0, kClipboardMargin));
  EXPECT_FALSE(ClipboardCopyFits(0, kClipboardMargin - 1));
  EXPECT_TRUE(ClipboardCopyFits(673 * kMiB, 3 * 673 * kMiB + kClipboardMargin));
  EXPECT_FALSE(ClipboardCopyFits(673 * kMiB, 3 * 673 * kMiB + kClipboardMargin - 1));
  EXPECT_FALSE(ClipboardCopyFits(UINT64_MAX / 3 + 1, UINT64_MAX));  // no wrap-around
  // The second option's document of 32 MB of text on a machine of 24 GB.
  EXPECT_FALSE(ClipboardCopyFits(std::uint64_t{11} << 30, std::uint64_t{23} << 30));
}

}  // namespace
}  // namespace quillet
