// A file that cannot be read or written says why in Chinese, whatever the
// reason.
#include "app/core/files/file_error_reason.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/core/files/output_file.h"
#include "tests/support/file_error_printing.h"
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
    FileError error;
  } cases[] = {
      {"folder missing", dir_ / "missing" / "pyoutput.rtf", FileError::System(ENOENT)},
      {"a folder where the file goes", dir_ / "folder", FileError::System(EISDIR)},
      {"a file where a folder goes", dir_ / "plain" / "pyoutput.rtf", FileError::System(ENOTDIR)},
  };
  for (const Case& c : cases) EXPECT_EQ(WriteFileBytes(c.path, "some text"), c.error) << c.what;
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
  const FileError error = WriteFileBytes(dir_ / "big", std::string(64, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(error, FileError::System(EFBIG));
}

// The words of every kind, and of the errno values the files tests meet:
// the other tests compare kinds, this one the sentences users read.
TEST_F(FileErrorReasonTest, EachErrorHasItsWords) {
  using Kind = FileError::Kind;
  const struct {
    FileError error;
    std::string words;
  } cases[] = {
      {{}, ""},
      {FileError::System(ENOENT), "文件或文件夹不存在。"},
      {FileError::System(ENOTDIR), "路径中有一部分不是文件夹。"},
      {FileError::System(EISDIR), "这是一个文件夹，不是文件。"},
      {FileError::System(EACCES), "没有权限访问该文件或文件夹。"},
      {FileError::System(EPERM),
       "文件或文件夹受到保护，不允许这样改动（它被设为不可更改或只能追加，或是设了粘滞位的文件夹里其他用户的文件）。"},
      {FileError::System(EFBIG), "文件太大。"},
      {FileError::System(EIO), "读写磁盘时出错。"},
      {FileError::System(EMFILE), "打开的文件太多。"},
      {FileError::System(ENOMEM), "内存不足。"},
      {FileError::System(EBADF), "这个流没有打开。"},
      {FileError::System(EPIPE), "读取输出的一方已经关闭。"},
      {FileError::System(ENXIO), "设备不存在或没有连接。"},
      {Kind::kNotAFile, "这不是普通文件，不能替换。"},
      {Kind::kForeignLink, "路径上有属于其他用户的符号链接，为安全起见，不经由它写入设备、命名管道或程序的流。"},
      {Kind::kSharedFolderFile,
       "这是其他用户放在设了粘滞位、所有用户都可写入的文件夹（如 /tmp）里的文件或命名管道，为安全起见，不替换也不写入它。"},
      {Kind::kSharedFolderLink,
       "路径上有其他用户放在设了粘滞位、所有用户都可写入的文件夹（如 /tmp）里的符号链接，为安全起见，不经由它写入。"},
      {Kind::kSharedFolderInputLink,
       "路径上有其他用户放在设了粘滞位、所有用户都可写入的文件夹（如 /tmp）里的符号链接，为安全起见，不经由它读取。"},
      {{Kind::kUnreadableAttributes, EACCES},
       "读不到先前那个文件的访问权限和扩展属性（没有权限访问该文件或文件夹），替换会使它们丢失，所以没有写入。"},
      {Kind::kNoProcStream, "没有 /proc，无法重新打开这个流来写入。"},
      {Kind::kInputIsOutput, "输出和输入是同一个文件，写入会破坏输入，所以没有写入。"},
      {Kind::kNoReader, "这是一个命名管道，现在没有程序读取它，所以没有写入。"},
      {Kind::kStopped, "写入已停止。"},
      {Kind::kSocketInput, "这是一个套接字，不是文件，不能读取。"},
      {Kind::kInputChanged, "输入文件在转换时被改动了，请再转换一次。"},
      {Kind::kResultChanged, "转换结果文件已被其他程序改动，请再替换一次。"},
      {Kind::kTemporaryTaken, "正在写入的临时文件被其他程序删除或换掉了，文档没有保存，请再试一次。"},
      {Kind::kNoTemporaryName,
       "这个文件的 32 个临时文件名都被占用了（同时写入它的转换太多，或被强行结束的转换留下的临时文件还不满 10 分钟），所以没有写入，请稍后再试。"},
      {FileError::PlacedUnfinished("/d/out.rtf", "/d/.out.rtf.quillet-00.tmp", EIO, 0),
       "新文档已在 /d/out.rtf，但先前的文件未能删除，仍在 /d/.out.rtf.quillet-00.tmp（读写磁盘时出错）。"},
      {FileError::PlacedUnfinished("/d/out.rtf", "", 0, EIO),
       "新文档已在 /d/out.rtf，但文件夹未能同步到磁盘，断电后新文档可能丢失（读写磁盘时出错）。"},
      {FileError::PlacedUnfinished("/d/out.rtf", "/d/.out.rtf.quillet-00.tmp", EACCES, EIO),
       "新文档已在 /d/out.rtf，但先前的文件未能删除，仍在 /d/.out.rtf.quillet-00.tmp（没有权限访问该文件或文件夹）；"
       "文件夹未能同步到磁盘，断电后新文档可能丢失（读写磁盘时出错）。"},
  };
  for (const auto& c : cases) EXPECT_EQ(FileErrorReason(c.error), c.words) << static_cast<int>(c.error.kind);
}

// No errno value falls through to the system's words alone: those that a
// file's opening, writing and syncing may meet have Chinese words of their
// own, and any other is given with its number and the system's text within
// a Chinese sentence.
TEST_F(FileErrorReasonTest, EveryErrnoIsSaidInChinese) {
  for (const int number : {ENXIO, ENODEV, EAGAIN, EINTR, EINVAL, EOPNOTSUPP, EOVERFLOW, ENOTCONN, ESTALE, ETIMEDOUT,
                           ENOKEY, EUCLEAN, EXDEV, EMLINK, ENOTEMPTY, ENOLCK, ENOSYS})
    EXPECT_EQ(FileErrorReason(number).find("错误号"), std::string::npos) << std::strerror(number);
  EXPECT_EQ(FileErrorReason(EDOM), std::string("系统报告了一个错误（错误号 ") + std::to_string(EDOM) + "：" +
                                       std::strerror(EDOM) + "）。");
  for (int number = 1; number < 134; ++number) {
    const std::string words = FileErrorReason(number);
    EXPECT_TRUE(!words.empty() && static_cast<unsigned char>(words.front()) >= 0x80) << number << ": " << words;
  }
}

}  // namespace
}  // namespace quillet
