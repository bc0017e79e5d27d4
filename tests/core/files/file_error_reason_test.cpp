// A file that cannot be written says why in Chinese; a reason without a
// Chinese text keeps the system's own.
#include "app/core/files/file_error_reason.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/core/files/output_file.h"
#include "tests/support/test_support.h"

namespace quillet {
namespace {

class FileErrorReasonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<testing::TemporaryFolder>("quillet-reason");
    dir_ = folder_->Path();
    std::filesystem::create_directories(dir_ / "folder");
    std::ofstream(dir_ / "plain") << "x";
  }
  void TearDown() override { folder_.reset(); }
  std::unique_ptr<testing::TemporaryFolder> folder_;
  std::filesystem::path dir_;
};

TEST_F(FileErrorReasonTest, FailedWritesSayWhy) {
  struct Case {
    const char* what;
    std::filesystem::path path;
    const char* reason;
  } cases[] = {
      {"folder missing", dir_ / "missing" / "pyoutput.rtf", "文件或文件夹不存在。"},
      {"a folder where the file goes", dir_ / "folder", "这是一个文件夹，不是文件。"},
      {"a file where a folder goes", dir_ / "plain" / "pyoutput.rtf", "路径中有一部分不是文件夹。"},
  };
  for (const Case& c : cases) EXPECT_EQ(FileErrorReason(WriteFileBytes(c.path, "some text")), c.reason) << c.what;
}

TEST_F(FileErrorReasonTest, FileTooLarge) {
  // A limit on the size of the files this process writes; past it, the write
  // fails instead of raising the signal.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string reason = FileErrorReason(WriteFileBytes(dir_ / "big", std::string(64, 'x')));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(reason, "文件太大。");
}

TEST_F(FileErrorReasonTest, UnknownReasonKeepsTheSystemText) {
  EXPECT_EQ(FileErrorReason(EDOM), std::strerror(EDOM));
}

}  // namespace
}  // namespace quillet
