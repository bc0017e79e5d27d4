// An output file is written whole or not at all: the earlier file survives a
// failed write, a symbolic link at the path is replaced rather than followed,
// and no temporary file is left behind.
#include "app/core/file_replacement.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "app/core/conversion.h"
#include "app/core/output_file.h"
#include "tests/support/test_support.h"

namespace quillet {
namespace {

namespace fs = std::filesystem;

class FileReplacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("quillet_replace_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    target_ = dir_ / "pyoutput.rtf";
  }
  void TearDown() override { fs::remove_all(dir_); }

  void WriteEarlier(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename().string());
    return names;
  }

  static std::string Replace(const fs::path& path, std::string_view bytes) {
    FileReplacement file(path);
    file.Write(bytes);
    file.Commit();
    return file.Error();
  }

  fs::path dir_;
  fs::path target_;
};

TEST_F(FileReplacementTest, SymbolicLinkAtThePathIsReplacedNotFollowed) {
  WriteEarlier(dir_ / "linked.rtf", "linked file");
  fs::create_symlink("linked.rtf", target_);
  ASSERT_EQ(WriteOutputFile(target_, testing::U("啊a")), "");
  EXPECT_EQ(testing::ReadFileBytes(dir_ / "linked.rtf"), "linked file");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target_)));
  EXPECT_EQ(testing::ReadFileBytes(target_), "\xB0\xA1" "a\r\n");
  EXPECT_EQ(Entries(), (std::set<std::string>{"linked.rtf", "pyoutput.rtf"}));
}

// A process whose files may not grow past a few bytes: the write fails with
// EFBIG for real, as a full disk would fail it with ENOSPC. In a child, so
// that the limit ends with it.
TEST_F(FileReplacementTest, FailedWriteKeepsTheEarlierFileAndLeavesNothing) {
  // Writes `pieces` pieces of `size` bytes and commits; says what happened.
  auto pieces = [this](std::size_t size, int count) {
    return [this, size, count] {
      FileReplacement file(target_);
      const std::string piece(size, 'x');
      bool written = true;
      for (int i = 0; i < count; ++i) written = file.Write(piece) && written;
      std::string report = written ? "" : "write failed, ";
      return report + (file.Commit() ? "committed " : "failed ") + file.Error();
    };
  };
  struct Case {
    const char* what;
    std::function<std::string()> write;
    const char* report;
  } cases[] = {
      {"small pieces, failing at commit", pieces(100, 200), "failed 文件太大。"},
      {"a piece larger than the buffer, failing within the write",
       pieces(FileReplacement::kBufferSize + 1, 2), "write failed, failed 文件太大。"},
      {"a conversion streamed into the file",
       [this] {
         return "failed " + WriteOutputFile(target_, [](DocumentSink& sink) {
                  Convert(LoadedTable(), std::u16string(20000, u'中'), OutputOption::PhoneticField, sink);
                });
       },
       "failed 文件太大。"},
  };
  for (const Case& c : cases) {
    WriteEarlier(target_, "earlier file");
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit small{4096, 4096};
      ::setrlimit(RLIMIT_FSIZE, &small);
      const std::string report = c.write();
      (void)!::write(pipeEnds[1], report.data(), report.size());
      ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string report;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(report, c.report) << c.what;
    EXPECT_EQ(testing::ReadFileBytes(target_), "earlier file") << c.what;
    EXPECT_EQ(Entries(), std::set<std::string>{"pyoutput.rtf"}) << c.what;
  }
}

TEST_F(FileReplacementTest, UncommittedFileIsRemovedAndTheEarlierKept) {
  WriteEarlier(target_, "earlier file");
  {
    FileReplacement file(target_);
    ASSERT_TRUE(file.Write("new bytes"));
    const std::set<std::string> names = Entries();
    ASSERT_EQ(names.size(), 2u);
    const std::string temporary = *names.begin();  // '.' sorts first
    EXPECT_TRUE(temporary.starts_with(".pyoutput.rtf.") && temporary.ends_with(".tmp")) << temporary;
  }
  EXPECT_EQ(testing::ReadFileBytes(target_), "earlier file");
  EXPECT_EQ(Entries(), std::set<std::string>{"pyoutput.rtf"});
}

TEST_F(FileReplacementTest, PathThatCannotHoldAFileIsReported) {
  fs::create_directory(dir_ / "folder");
  struct Case {
    fs::path path;
    const char* reason;
  } cases[] = {
      {dir_ / "folder", "这是一个文件夹，不是文件。"},
      {dir_ / "missing" / "pyoutput.rtf", "文件或文件夹不存在。"},
  };
  for (const Case& c : cases) {
    FileReplacement file(c.path);
    EXPECT_FALSE(file.Write("bytes")) << c.path;
    EXPECT_FALSE(file.Commit()) << c.path;
    EXPECT_EQ(file.Error(), c.reason) << c.path;
  }
  EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
  EXPECT_TRUE(fs::is_empty(dir_ / "folder"));
  EXPECT_EQ(Entries(), std::set<std::string>{"folder"});
}

TEST_F(FileReplacementTest, ReplacementKeepsTheEarlierPermissions) {
  const mode_t umask = ::umask(0);
  ::umask(umask);
  struct stat status {};
  ASSERT_EQ(Replace(target_, "new"), "");
  ASSERT_EQ(::stat(target_.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0666 & ~umask) << "a new file";

  ASSERT_EQ(::chmod(target_.c_str(), 0640), 0);
  ASSERT_EQ(Replace(target_, "newer"), "");
  ASSERT_EQ(::stat(target_.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u) << "an earlier file";
  EXPECT_EQ(testing::ReadFileBytes(target_), "newer");
}

// Many small pieces, an empty one and one larger than the buffer arrive in
// order, across the buffer's edges.
TEST_F(FileReplacementTest, StreamedPiecesArriveInOrder) {
  WriteEarlier(target_, std::string(5'000'000, '-'));
  std::string expected;
  FileReplacement file(target_);
  auto write = [&](const std::string& piece) {
    expected += piece;
    ASSERT_TRUE(file.Write(piece));
  };
  for (int i = 0; i < 3000; ++i) write("line " + std::to_string(i) + std::string(i % 700, 'a' + i % 26) + "\r\n");
  write("");
  write(std::string(FileReplacement::kBufferSize + 12345, 'z'));
  write("end\r\n");
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(file.Error(), "");
  EXPECT_TRUE(testing::ReadFileBytes(target_) == expected);
  EXPECT_EQ(Entries(), std::set<std::string>{"pyoutput.rtf"});
}

}  // namespace
}  // namespace quillet
