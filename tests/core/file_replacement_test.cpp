// An output file is written whole or not at all: the earlier file survives a
// failed write or a killed run, what stands at the path decides how it is
// written, and no temporary file is left behind.
#include "app/core/file_replacement.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <future>
#include <filesystem>
#include <fstream>
#include <memory>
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
    folder_ = std::make_unique<testing::TemporaryFolder>("quillet-replace");
    dir_ = folder_->Path();
    target_ = dir_ / "pyoutput.rtf";
  }
  void TearDown() override { folder_.reset(); }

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

  std::unique_ptr<testing::TemporaryFolder> folder_;
  fs::path dir_;
  fs::path target_;
};

// A regular file, a symbolic link to one or to nothing, or nothing is
// replaced (the link itself, not what it leads to); a FIFO or a device is
// written into and stays; a folder, a link to one, or a socket is refused
// and stays.
TEST_F(FileReplacementTest, WhatIsAtThePathDecidesHowItIsWritten) {
  using Type = fs::file_type;
  const std::string document = "new document\r\n";
  std::future<std::string> fifoReader;
  struct Case {
    const char* what;
    std::function<void()> make;
    Type after;          // what stands at the path afterwards
    std::string reason;  // empty: written
    bool needsRoot = false;
  } cases[] = {
      {"nothing", [] {}, Type::regular, ""},
      {"regular file", [&] { WriteEarlier(target_, "earlier file"); }, Type::regular, ""},
      {"link to a regular file",
       [&] {
         WriteEarlier(dir_ / "linked.rtf", "linked file");
         fs::create_symlink("linked.rtf", target_);
       },
       Type::regular, ""},
      {"link to nothing", [&] { fs::create_symlink("missing.rtf", target_); }, Type::regular, ""},
      {"FIFO with a reader",
       [&] {
         ASSERT_EQ(::mkfifo(target_.c_str(), 0600), 0);
         fifoReader = std::async(std::launch::async, [this] { return testing::ReadFileBytes(target_); });
       },
       Type::fifo, ""},
      {"character device (a copy of the null device)",
       [&] {
         ASSERT_EQ(::mknod(target_.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
       },
       Type::character, "", true},
      {"socket",
       [&] {
         const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         ASSERT_LT(target_.native().size(), sizeof address.sun_path);
         std::strcpy(address.sun_path, target_.c_str());
         ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         ::close(listener);
       },
       Type::socket, "这不是普通文件，不能替换。"},
      {"folder", [&] { fs::create_directory(target_); }, Type::directory, "这是一个文件夹，不是文件。"},
      {"link to a folder",
       [&] {
         fs::create_directory(dir_ / "folder");
         fs::create_directory_symlink("folder", target_);
       },
       Type::symlink, "这是一个文件夹，不是文件。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && ::geteuid() != 0) {
      std::printf("not run without root (making a device needs it): %s\n", c.what);
      continue;
    }
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    c.make();
    std::set<std::string> expected = Entries();
    expected.insert("pyoutput.rtf");
    {
      FileReplacement file(target_);
      EXPECT_EQ(file.Write(document), c.reason.empty());
      EXPECT_EQ(file.Commit(), c.reason.empty());
      EXPECT_EQ(file.Error(), c.reason);
    }
    EXPECT_EQ(fs::symlink_status(target_).type(), c.after);
    EXPECT_EQ(Entries(), expected);
    if (c.after == Type::regular) EXPECT_EQ(testing::ReadFileBytes(target_), document);
    if (c.after == Type::fifo) EXPECT_EQ(fifoReader.get(), document);
    if (fs::exists(dir_ / "linked.rtf")) EXPECT_EQ(testing::ReadFileBytes(dir_ / "linked.rtf"), "linked file");
  }
}

// A folder or FIFO that comes to the path while the file is written is put
// back, and the file is not committed.
TEST_F(FileReplacementTest, FolderOrFifoComingToThePathIsPutBack) {
  for (const bool earlier : {false, true}) {
    for (const bool folder : {true, false}) {
      SCOPED_TRACE(std::string(folder ? "folder" : "FIFO") + (earlier ? " over a file" : " where nothing was"));
      fs::remove_all(dir_);
      fs::create_directories(dir_);
      if (earlier) WriteEarlier(target_, "earlier file");
      FileReplacement file(target_);
      ASSERT_TRUE(file.Write("new document"));
      fs::remove(target_);
      if (folder) {
        fs::create_directory(target_);
        WriteEarlier(target_ / "inside.txt", "inside");
      } else {
        ASSERT_EQ(::mkfifo(target_.c_str(), 0600), 0);
      }
      EXPECT_FALSE(file.Commit());
      EXPECT_EQ(file.Error(), folder ? "这是一个文件夹，不是文件。" : "这不是普通文件，不能替换。");
      EXPECT_EQ(fs::symlink_status(target_).type(), folder ? fs::file_type::directory : fs::file_type::fifo);
      EXPECT_EQ(Entries(), std::set<std::string>{"pyoutput.rtf"});
      if (folder) EXPECT_EQ(testing::ReadFileBytes(target_ / "inside.txt"), "inside");
    }
  }
}

// A run killed while it writes leaves only the earlier file: the unnamed
// temporary file goes with the process whatever ends it, the named one is
// removed on SIGINT, SIGTERM and SIGHUP.
TEST_F(FileReplacementTest, KilledRunLeavesNothingBehind) {
  using Temporary = FileReplacement::Temporary;
  const struct {
    Temporary temporary;
    int signal;
  } cases[] = {{Temporary::Unnamed, SIGKILL}, {Temporary::Unnamed, SIGTERM}, {Temporary::Named, SIGTERM},
               {Temporary::Named, SIGINT},    {Temporary::Named, SIGHUP}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.temporary == Temporary::Named ? "named, " : "unnamed, ") + strsignal(c.signal));
    WriteEarlier(target_, "earlier file");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
      FileReplacement file(target_, c.temporary);
      file.Write(std::string(3 * FileReplacement::kBufferSize, 'x'));
      (void)!::write(ready[1], "r", 1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::kill(child, c.signal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    EXPECT_EQ(Entries(), std::set<std::string>{"pyoutput.rtf"});
    EXPECT_EQ(testing::ReadFileBytes(target_), "earlier file");
  }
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

// The unnamed temporary file is never seen; the named one, where the file
// system has no unnamed files, is hidden and removed.
TEST_F(FileReplacementTest, UncommittedFileIsRemovedAndTheEarlierKept) {
  for (const auto temporary : {FileReplacement::Temporary::Unnamed, FileReplacement::Temporary::Named}) {
    WriteEarlier(target_, "earlier file");
    {
      FileReplacement file(target_, temporary);
      ASSERT_TRUE(file.Write(std::string(FileReplacement::kBufferSize + 1, 'x')));
      const std::set<std::string> names = Entries();
      if (temporary == FileReplacement::Temporary::Unnamed) {
        EXPECT_EQ(names, std::set<std::string>{"pyoutput.rtf"});
      } else {
        ASSERT_EQ(names.size(), 2u);
        const std::string name = *names.begin();  // '.' sorts first
        EXPECT_TRUE(name.starts_with(".pyoutput.rtf.") && name.ends_with(".tmp")) << name;
      }
    }
    EXPECT_EQ(testing::ReadFileBytes(target_), "earlier file");
    EXPECT_EQ(Entries(), std::set<std::string>{"pyoutput.rtf"});
  }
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
  for (const auto temporary : {FileReplacement::Temporary::Unnamed, FileReplacement::Temporary::Named}) {
    WriteEarlier(target_, std::string(5'000'000, '-'));
    std::string expected;
    FileReplacement file(target_, temporary);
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
}

}  // namespace
}  // namespace quillet
