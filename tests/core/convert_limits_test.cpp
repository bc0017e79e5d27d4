// The command-line converter under the system's limits: no second thread to
// be had, an address space of any size. It converts, or says that memory ran
// out; it never aborts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/test_support.h"

namespace {

using quillet::testing::ReadFileBytes;
using quillet::testing::RunShell;
using Outcome = quillet::testing::ShellOutcome;

namespace fs = std::filesystem;

const std::string kConvert = std::string(QUILLET_BINARY_DIR) + "/quillet-convert";

// A text long enough that the engine starts its threads.
std::string ThreadedText() {
  std::string text = "begin\n";
  for (int i = 0; i < 2000; ++i) text += "\xE4\xB8\xAD\xE6\x96\x87\xE7\x9A\x84\xE6\x8B\xBC\xE9\x9F\xB3\xE3\x80\x82\n";
  return text + "end\n";
}

// With no second thread to be had (a limit of one process for its user, who
// is not root, whom the limit does not hold), the table is built and the text
// converted in the calling thread, to the same document.
TEST(ConvertLimits, ConvertsWithoutASecondThread) {
  const std::string asNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  if (RunShell(asNobody + "true").status != 0) GTEST_SKIP() << "cannot run as another user (needs root)";
  const quillet::testing::TemporaryFolder folder("quillet-convert-threads");
  fs::permissions(folder.Path(), fs::perms::all);
  // The build folder may be closed to the other user (a checkout in a
  // private folder): the converter, which needs nothing beside it, runs
  // from the test's folder.
  const std::string convert = (folder / "quillet-convert").string();
  fs::copy_file(kConvert, convert);
  std::ofstream(folder / "in.txt", std::ios::binary) << ThreadedText();
  for (const char* option : {"1", "2"}) {
    SCOPED_TRACE(std::string("option ") + option);
    const std::string arguments = " --option " + std::string(option) + " '" + (folder / "in.txt").string() + "' '";
    ASSERT_EQ(RunShell(kConvert + arguments + (folder / "ref.rtf").string() + "'").status, 0);
    const Outcome outcome =
        RunShell(asNobody + "prlimit --nproc=1 '" + convert + "'" + arguments + (folder / "out.rtf").string() + "'");
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_TRUE(ReadFileBytes(folder / "out.rtf") == ReadFileBytes(folder / "ref.rtf"));
  }
}

// Every address-space limit at which the program loads (below it, the
// loader fails with 127) ends in the document or in the message, also those
// that leave it room for its first few allocations only; from 200 MiB on,
// with its threads started, every limit converts.
TEST(ConvertLimits, EveryAddressSpaceLimitEndsInTheDocumentOrTheMessage) {
  const quillet::testing::TemporaryFolder folder("quillet-convert-limits");
  std::ofstream(folder / "in.txt", std::ios::binary) << ThreadedText();
  const std::string out = (folder / "out.rtf").string();
  auto run = [&](int option, long kibibytes) {
    return RunShell("prlimit --as=" + std::to_string(kibibytes * 1024) + " " + kConvert + " --option " +
                    std::to_string(option) + " '" + (folder / "in.txt").string() + "' '" + out + "'");
  };
  // The least limit at which the program loads, within 1 KiB.
  long low = 1024, high = 1 << 20;
  while (high - low > 1) {
    const long middle = (low + high) / 2;
    (run(1, middle).status == 127 ? low : high) = middle;
  }
  for (long kibibytes = high; kibibytes < high + 256; ++kibibytes) {
    const Outcome outcome = run(1, kibibytes);
    if (outcome.status == 1) {
      EXPECT_EQ(outcome.output, "quillet-convert: cannot write " + out + ": 内存不足。\n") << kibibytes << " KiB";
    } else {
      EXPECT_TRUE(outcome.status == 0 || outcome.status == 127) << kibibytes << " KiB: " << outcome.output;
    }
  }
  // A thread's arena of its own, where it could not be made whole, made
  // limits fail every 64 MiB: steps of 8 MiB meet them.
  for (int option : {1, 2}) {
    for (long mebibytes = 200; mebibytes <= 600; mebibytes += 8) {
      const Outcome outcome = run(option, mebibytes << 10);
      EXPECT_EQ(outcome.status, 0) << "option " << option << ", " << mebibytes << " MiB: " << outcome.output;
    }
  }
}

}  // namespace
