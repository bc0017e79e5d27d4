// Reading how much memory the machine can give, and the rule for a copy.
#include "app/core/memory_room.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/core/cgroup_room.h"
#include "app/core/test_seams.h"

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

// In a child, under a limit of 100 MiB beyond what it maps now (far less
// than the machine's free memory) and then of 1 TiB (far more), and with a
// source of the tests' own, which every check then asks.
TEST(AvailableMemory, TheRoomIsTheLesserOfTheMachinesMemoryAndTheAddressSpaceLeft) {
  EXPECT_EQ(VmSizeIn("Name:\tx\nVmPeak:\t  9000 kB\nVmSize:\t  8000 kB\n"), std::uint64_t{8000} * 1024);
  EXPECT_EQ(VmSizeIn("Name:\tx\n"), std::nullopt);

  const pid_t child = ::fork();
  if (child == 0) {
    const auto inUse = VmSizeIn([] {
      std::string text;
      FILE* f = std::fopen("/proc/self/status", "r");
      for (int c; f && (c = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(c));
      if (f) std::fclose(f);
      return text;
    }());
    const auto limitTo = [&](std::uint64_t beyond) {
      rlimit limit{};
      ::getrlimit(RLIMIT_AS, &limit);
      limit.rlim_cur = *inUse + beyond;
      ::setrlimit(RLIMIT_AS, &limit);
    };
    limitTo(std::uint64_t{100} << 20);
    const std::optional<std::uint64_t> left = AddressSpaceLeft();
    bool ok = left && *left > (std::uint64_t{90} << 20) && *left <= (std::uint64_t{100} << 20);
    ok = ok && MemoryRoom() == left;  // the limit is the lesser
    limitTo(std::uint64_t{1} << 40);
    const std::optional<std::uint64_t> room = MemoryRoom(), machine = AvailableMemory(), cgroup = CgroupMemoryLeft();
    // The machine's (or a memory cgroup's, where less), give or take what
    // changed between the reads.
    const std::uint64_t lesser = machine ? std::min(*machine, cgroup.value_or(*machine)) : 0;
    ok = ok && room && machine && *room + (std::uint64_t{1} << 30) > lesser &&
         lesser + (std::uint64_t{1} << 30) > *room;
    test_seams::memoryRoom = [] { return std::optional<std::uint64_t>(5 << 20); };
    ok = ok && MemoryRoom() == std::uint64_t{5 << 20};
    test_seams::memoryRoom = {};
    ok = ok && MemoryRoom() && *MemoryRoom() > (std::uint64_t{5} << 20);
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace quillet
