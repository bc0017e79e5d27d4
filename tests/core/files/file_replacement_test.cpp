// An output file is written whole or not at all: the earlier file survives a
// failed write or a killed run, what stands at the path decides how it is
// written, and no temporary file is left behind.
#include "app/core/files/file_replacement.h"

#include <acl/libacl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/acl.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <future>
#include <filesystem>
#include <fstream>
#include <memory>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/core/engine/conversion.h"
#include "app/core/files/file_error_reason.h"
#include "app/core/files/left_temporaries.h"
#include "app/core/files/output_file.h"
#include "app/core/files/temporary_name.h"
#include "app/core/test_seams.h"
#include "tests/support/file_error_printing.h"
#include "tests/support/file_locks.h"
#include "tests/support/other_users.h"
#include "tests/support/test_support.h"

namespace quillet {
namespace {

namespace fs = std::filesystem;

using testing::InChild;
using testing::kNobody;

// What went wrong, as a child process tells the test: the error's kind and
// errno; empty for nothing.
std::string Said(const FileError& error) {
  return error ? "kind " + std::to_string(static_cast<int>(error.kind)) + ", errno " + std::to_string(error.number) : "";
}

class FileReplacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<testing::TemporaryFolder>("quillet-replace");
    dir_ = folder_->Path();
    target_ = dir_ / "pyoutput.rtf";
  }
  void TearDown() override { folder_.reset(); }

  void WriteEarlier(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

  std::set<std::string> Entries(const fs::path& folder = {}) const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.empty() ? dir_ : folder))
      names.insert(entry.path().filename().string());
    return names;
  }

  // pyoutput.rtf in folders made so deep that its path is 4,090 bytes long:
  // a temporary name beside it makes a path longer than a path may be.
  fs::path DeepTarget() const {
    fs::path folder = dir_;
    while (folder.native().size() + 1 + 200 + 1 + 12 < 4090) folder /= std::string(200, 'd');
    folder /= std::string(4090 - folder.native().size() - 1 - 12 - 1, 'e');
    fs::create_directories(folder);
    return folder / "pyoutput.rtf";
  }

  // A file's access control list, set from its text or read as text.
  static bool SetList(const fs::path& path, const char* text) {
    acl_t list = acl_from_text(text);
    const bool set = list && acl_set_file(path.c_str(), ACL_TYPE_ACCESS, list) == 0;
    acl_free(list);
    return set;
  }
  static std::string ListText(const fs::path& path) {
    acl_t list = acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
    char* text = list ? acl_to_text(list, nullptr) : nullptr;
    const std::string kept = text ? text : "";
    acl_free(text);
    acl_free(list);
    return kept;
  }
  // The file's user.note attribute; empty where it has none.
  static std::string Note(const fs::path& path) {
    char value[64];
    const ssize_t size = ::getxattr(path.c_str(), "user.note", value, sizeof value);
    return size < 0 ? std::string() : std::string(value, size);
  }

  static FileError Replace(const fs::path& path, std::string_view bytes,
                           FileReplacement::Temporary temporary = FileReplacement::Temporary::Unnamed) {
    FileReplacement file(path, temporary);
    file.Write(bytes);
    file.Commit();
    return file.Error();
  }

  // Moves the file's modification time back by `by`, as if it had stood
  // unchanged that long (or on, with a negative `by`).
  static void MoveTimeBack(const fs::path& path, std::chrono::seconds by = kLeftTemporaryStale + std::chrono::minutes(1)) {
    struct stat now {};
    ASSERT_EQ(::lstat(path.c_str(), &now), 0) << path;
    const timespec times[2] = {{0, UTIME_OMIT}, {now.st_mtim.tv_sec - by.count(), now.st_mtim.tv_nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
  }
  // The same for every hidden file of the folder.
  void MoveHiddenTimesBack(const fs::path& folder = {}) const {
    for (const std::string& name : Entries(folder))
      if (name.starts_with(".")) MoveTimeBack((folder.empty() ? dir_ : folder) / name);
  }

  // Records the file as a temporary of `target`, as a run records its own.
  static void Record(const fs::path& path, const std::string& target) {
    ASSERT_EQ(::setxattr(path.c_str(), kTemporaryRecord, target.data(), target.size(), 0), 0) << path;
  }

  std::unique_ptr<testing::TemporaryFolder> folder_;
  fs::path dir_;
  fs::path target_;
};

// A regular file, a symbolic link to one or to nothing, or nothing is
// replaced (the link itself, not what it leads to); a FIFO or a device is
// written into and stays; a link into /proc/self/fd (as /dev/stdout is), or
// into the descriptor folder of any of the process's threads, is the
// process's open stream, written into where it stands, or, when open only
// for reading, opened anew and emptied; a folder, a link to one, or a
// socket is refused and stays.
TEST_F(FileReplacementTest, WhatIsAtThePathDecidesHowItIsWritten) {
  using Type = fs::file_type;
  const std::string document = "new document\r\n";
  std::future<std::string> fifoReader;
  int stream = -1;  // the descriptor a link leads to, closed after the case
  auto linkToStream = [&](int fd, const std::string& folder = "/proc/self") {
    stream = fd;
    fs::create_symlink(folder + "/fd/" + std::to_string(fd), target_);
  };
  // Another thread of this process, whose descriptor folder is this
  // process's too.
  std::promise<pid_t> otherThread;
  std::promise<void> otherThreadDone;
  std::thread other;
  struct Case {
    const char* what;
    std::function<void()> make;
    Type after;          // what stands at the path afterwards
    FileError error;     // none: written
    bool needsRoot = false;
    std::function<void()> check = {};  // what the stream received
  } cases[] = {
      {"nothing", [] {}, Type::regular, {}},
      {"regular file", [&] { WriteEarlier(target_, "earlier file"); }, Type::regular, {}},
      {"link to a regular file",
       [&] {
         WriteEarlier(dir_ / "linked.rtf", "linked file");
         fs::create_symlink("linked.rtf", target_);
       },
       Type::regular, {}},
      {"link to nothing", [&] { fs::create_symlink("missing.rtf", target_); }, Type::regular, {}},
      {"FIFO with a reader",
       [&] {
         ASSERT_EQ(::mkfifo(target_.c_str(), 0600), 0);
         fifoReader = std::async(std::launch::async, [this] { return testing::ReadFileBytes(target_); });
       },
       Type::fifo, {}},
      {"character device (a copy of the null device)",
       [&] {
         ASSERT_EQ(::mknod(target_.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
       },
       Type::character, {}, true},
      {"link to this process's stream into a file, where it stands",
       [&] {
         linkToStream(::open((dir_ / "stream.rtf").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
         ASSERT_EQ(::write(stream, "head ", 5), 5);
       },
       Type::symlink, {}, false,
       [&] {
         ::close(stream);
         EXPECT_EQ(testing::ReadFileBytes(dir_ / "stream.rtf"), "head " + document);
       }},
      {"link to this process's stream through another thread's folder",
       [&] {
         other = std::thread([&] {
           otherThread.set_value(::gettid());
           otherThreadDone.get_future().wait();
         });
         linkToStream(::open((dir_ / "stream.rtf").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600),
                      "/proc/" + std::to_string(::getpid()) + "/task/" + std::to_string(otherThread.get_future().get()));
         ASSERT_EQ(::write(stream, "head ", 5), 5);
       },
       Type::symlink, {}, false,
       [&] {
         otherThreadDone.set_value();
         other.join();
         ::close(stream);
         EXPECT_EQ(testing::ReadFileBytes(dir_ / "stream.rtf"), "head " + document);
       }},
      {"link to a file this process holds open only for reading",
       [&] {
         WriteEarlier(dir_ / "stream.rtf", "an earlier text longer than the document");
         linkToStream(::open((dir_ / "stream.rtf").c_str(), O_RDONLY | O_CLOEXEC));
       },
       Type::symlink, {}, false,
       [&] {
         ::close(stream);
         EXPECT_EQ(testing::ReadFileBytes(dir_ / "stream.rtf"), document);
       }},
      {"link to this process's pipe",
       [&] {
         int ends[2];
         ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
         linkToStream(ends[1]);
         fifoReader = std::async(std::launch::async, [reading = ends[0]] {
           std::string bytes;
           char buffer[256];
           for (ssize_t n; (n = ::read(reading, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
           ::close(reading);
           return bytes;
         });
       },
       Type::symlink, {}, false,
       [&] {
         ::close(stream);
         EXPECT_EQ(fifoReader.get(), document);
       }},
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
       Type::socket, FileError::Kind::kNotAFile},
      {"folder", [&] { fs::create_directory(target_); }, Type::directory, FileError::System(EISDIR)},
      {"link to a folder",
       [&] {
         fs::create_directory(dir_ / "folder");
         fs::create_directory_symlink("folder", target_);
       },
       Type::symlink, FileError::System(EISDIR)},
  };
  std::string notRun;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && ::geteuid() != 0) {
      notRun += std::string(notRun.empty() ? "" : ", ") + c.what;
      continue;
    }
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    c.make();
    std::set<std::string> expected = Entries();
    expected.insert("pyoutput.rtf");
    {
      FileReplacement file(target_);
      EXPECT_EQ(file.Write(document), !c.error);
      EXPECT_EQ(file.Commit(), !c.error);
      EXPECT_EQ(file.Error(), c.error);
    }
    EXPECT_EQ(fs::symlink_status(target_).type(), c.after);
    EXPECT_EQ(Entries(), expected);
    if (c.after == Type::regular) EXPECT_EQ(testing::ReadFileBytes(target_), document);
    if (c.after == Type::fifo) EXPECT_EQ(fifoReader.get(), document);
    if (c.check) c.check();
    if (fs::exists(dir_ / "linked.rtf")) EXPECT_EQ(testing::ReadFileBytes(dir_ / "linked.rtf"), "linked file");
  }
  if (!notRun.empty()) GTEST_SKIP() << "not run without root (making a device needs it): " << notRun;
}

// Whatever comes to the path while the file is written and is not a
// regular file or a link to one (a folder, a FIFO, a link to a folder) stays
// there, and the file is not committed: swapped back where the file system
// can swap, looked at just before the rename where it cannot (FUSE mounts).
TEST_F(FileReplacementTest, WhatComesToThePathAndIsNoFileStays) {
  const auto systemExchange = test_seams::exchange;
  for (const bool canSwap : {true, false}) {
    test_seams::exchange = canSwap ? systemExchange : [](int, const char*, const char*) {
      errno = EINVAL;
      return -1;
    };
    for (const bool earlier : {false, true}) {
      for (const fs::file_type coming : {fs::file_type::directory, fs::file_type::fifo, fs::file_type::symlink}) {
        SCOPED_TRACE(std::string(canSwap ? "swapped" : "renamed") + (earlier ? ", over a file, " : ", ") +
                     (coming == fs::file_type::directory ? "folder" : coming == fs::file_type::fifo ? "FIFO" : "link to a folder"));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        if (earlier) WriteEarlier(target_, "earlier file");
        FileReplacement file(target_);
        ASSERT_TRUE(file.Write("new document"));
        fs::remove(target_);
        if (coming == fs::file_type::fifo) {
          ASSERT_EQ(::mkfifo(target_.c_str(), 0600), 0);
        } else {
          const fs::path folder = coming == fs::file_type::directory ? target_ : dir_ / "folder";
          fs::create_directory(folder);
          WriteEarlier(folder / "inside.txt", "inside");
          if (folder != target_) fs::create_directory_symlink("folder", target_);
        }
        const std::set<std::string> expected = Entries();
        EXPECT_FALSE(file.Commit());
        EXPECT_EQ(file.Error(),
                  coming == fs::file_type::fifo ? FileError(FileError::Kind::kNotAFile) : FileError::System(EISDIR));
        EXPECT_EQ(fs::symlink_status(target_).type(), coming);
        EXPECT_EQ(Entries(), expected);
        if (coming != fs::file_type::fifo) EXPECT_EQ(testing::ReadFileBytes(target_ / "inside.txt"), "inside");
      }
    }
    // A regular file or a link to one is replaced all the same.
    for (const bool link : {false, true}) {
      fs::remove_all(dir_);
      fs::create_directories(dir_);
      FileReplacement file(target_);
      ASSERT_TRUE(file.Write("new document"));
      WriteEarlier(dir_ / "came.rtf", "came meanwhile");
      if (link) fs::create_symlink("came.rtf", target_);
      else fs::rename(dir_ / "came.rtf", target_);
      EXPECT_TRUE(file.Commit()) << FileErrorReason(file.Error());
      EXPECT_EQ(fs::symlink_status(target_).type(), fs::file_type::regular);
      EXPECT_EQ(testing::ReadFileBytes(target_), "new document");
      const std::set<std::string> expected =
          link ? std::set<std::string>{"came.rtf", "pyoutput.rtf"} : std::set<std::string>{"pyoutput.rtf"};
      EXPECT_EQ(Entries(), expected);
    }
  }
  test_seams::exchange = systemExchange;
}

// A sync that fails on the write-back thread fails the commit, although the
// system reports it only once and the last sync then succeeds: the earlier
// file stays and nothing is left.
TEST_F(FileReplacementTest, FailedWriteBackFailsTheCommit) {
  static std::promise<void>* failed = nullptr;
  const auto systemSync = test_seams::sync;
  test_seams::sync = [](int, off_t, off_t, bool) {
    if (failed) std::exchange(failed, nullptr)->set_value();
    return EIO;
  };
  {
    WriteEarlier(target_, "earlier file");
    std::promise<void> synced;
    failed = &synced;
    FileReplacement file(target_);
    // Enough for the thread to be handed a range; the commit waits until it
    // has failed, so that nothing depends on timing.
    ASSERT_TRUE(file.Write(std::string(9 << 20, 'x')));
    ASSERT_TRUE(file.Write(std::string(FileReplacement::kBufferSize, 'y')));
    synced.get_future().wait();
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(file.Error(), FileError::System(EIO));
    EXPECT_EQ(testing::ReadFileBytes(target_), "earlier file");
    EXPECT_EQ(Entries(), std::set<std::string>{"pyoutput.rtf"});
  }
  test_seams::sync = systemSync;
}

// Where a killed run stops: while it writes, or in its commit just before
// or just after the hidden name and the target's change places.
enum class Stop { Writing, BeforeSwap, AfterSwap };
Stop stopAt = Stop::Writing;
int stopTold = -1;  // the pipe end that tells of the stop, in the child

int goOnFrom = -1;  // the pipe end that lets the stopped run go on, if any

int StopInExchange(int folder, const char* from, const char* to) {
  if (stopAt == Stop::AfterSwap && ::renameat2(folder, from, folder, to, RENAME_EXCHANGE) != 0) return -1;
  (void)!::write(stopTold, "r", 1);
  char byte;
  if (goOnFrom >= 0 && ::read(goOnFrom, &byte, 1) == 1)
    return stopAt == Stop::AfterSwap ? 0 : ::renameat2(folder, from, folder, to, RENAME_EXCHANGE);
  for (;;) ::pause();
}

// Starts a run to `target` in a child process that writes `document`, stops
// where told and waits there until it is killed, or, told to go on through
// `goOn`, commits; its exit status says whether it did. Its id, once it has
// stopped, or -1.
pid_t StartStoppedRun(const fs::path& target, FileReplacement::Temporary temporary, Stop stop,
                      const std::string& document, int& goOn) {
  int ready[2], go[2];
  if (::pipe(ready) != 0 || ::pipe(go) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
    ::close(go[1]);
    stopAt = stop;
    stopTold = ready[1];
    goOnFrom = go[0];
    if (stop != Stop::Writing) test_seams::exchange = StopInExchange;
    FileReplacement file(target, temporary);
    file.Write(document);
    char byte;
    if (stop == Stop::Writing && (::write(ready[1], "r", 1) != 1 || ::read(go[0], &byte, 1) != 1)) ::_exit(2);
    ::_exit(file.Commit() ? 0 : 1);
  }
  ::close(ready[1]);
  ::close(go[0]);
  goOn = go[1];
  char byte = 0;
  const bool stopped = ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  return stopped ? child : -1;
}

// Whether a child run exited with status 0.
bool Committed(pid_t run) {
  int status = -1;
  return ::waitpid(run, &status, 0) == run && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A run killed while it writes leaves only the earlier file: the unnamed
// temporary file goes with the process whatever ends it, the named one is
// removed on SIGINT, SIGTERM and SIGHUP, and so is the hidden name an
// unnamed file takes to change places with the earlier one, before the swap
// and after it (when it holds the earlier file), in a folder of any depth.
TEST_F(FileReplacementTest, KilledRunLeavesNothingBehind) {
  using Temporary = FileReplacement::Temporary;
  const std::string document(3 * FileReplacement::kBufferSize, 'x');
  const struct {
    Temporary temporary;
    int signal;
    Stop stop = Stop::Writing;
    bool deep = false;
  } cases[] = {{Temporary::Unnamed, SIGKILL},
               {Temporary::Unnamed, SIGTERM},
               {Temporary::Named, SIGTERM},
               {Temporary::Named, SIGINT},
               {Temporary::Named, SIGHUP},
               {Temporary::Named, SIGTERM, Stop::Writing, true},
               {Temporary::Unnamed, SIGTERM, Stop::BeforeSwap},
               {Temporary::Unnamed, SIGHUP, Stop::AfterSwap},
               {Temporary::Named, SIGINT, Stop::AfterSwap},
               {Temporary::Unnamed, SIGTERM, Stop::AfterSwap, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.temporary == Temporary::Named ? "named, " : "unnamed, ") + strsignal(c.signal) +
                 (c.stop == Stop::BeforeSwap ? ", before the swap" : c.stop == Stop::AfterSwap ? ", after the swap" : "") +
                 (c.deep ? ", deep" : ""));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const fs::path target = c.deep ? DeepTarget() : target_;
    WriteEarlier(target, "earlier file");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
      stopAt = c.stop;
      stopTold = ready[1];
      test_seams::exchange = StopInExchange;
      FileReplacement file(target, c.temporary);
      file.Write(document);
      if (c.stop != Stop::Writing) file.Commit();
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
    EXPECT_EQ(Entries(target.parent_path()), std::set<std::string>{"pyoutput.rtf"});
    EXPECT_TRUE(testing::ReadFileBytes(target) == (c.stop == Stop::AfterSwap ? document : "earlier file"));
  }
}

// The names in the folder that a run may have made: its hidden ones.
std::set<std::string> HiddenOf(const std::set<std::string>& entries) {
  std::set<std::string> hidden;
  for (const std::string& name : entries)
    if (name.starts_with(".")) hidden.insert(name);
  return hidden;
}

// A file that another program moves to a run's temporary name, while the
// run writes or holds the earlier file there after its exchange, stays when
// SIGINT, SIGTERM or SIGHUP ends the run: the handler removes only the file
// the run made or brought there. The path keeps what it held.
TEST_F(FileReplacementTest, SignalLeavesAnotherProgramsFileAtTheTemporaryName) {
  using Temporary = FileReplacement::Temporary;
  const struct {
    Temporary temporary;
    Stop stop;
    const char* what;
  } stops[] = {{Temporary::Named, Stop::Writing, "named, writing"},
               {Temporary::Unnamed, Stop::BeforeSwap, "unnamed, named for its exchange"},
               {Temporary::Named, Stop::AfterSwap, "after the exchange"}};
  for (const auto& c : stops) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(c.what) + ", " + strsignal(signal));
      fs::remove_all(dir_);
      fs::create_directories(dir_);
      WriteEarlier(target_, "earlier file");
      int goOn = -1;
      const pid_t run = StartStoppedRun(target_, c.temporary, c.stop, "the run's document", goOn);
      ASSERT_GT(run, 0);
      const std::set<std::string> hidden = HiddenOf(Entries());
      ASSERT_EQ(hidden.size(), 1u);
      const fs::path theirs = dir_ / "theirs";
      WriteEarlier(theirs, "another program's");
      ASSERT_EQ(::rename(theirs.c_str(), (dir_ / *hidden.begin()).c_str()), 0);
      ::kill(run, signal);
      int status = 0;
      ASSERT_EQ(::waitpid(run, &status, 0), run);
      ::close(goOn);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
      EXPECT_EQ(Entries(), (std::set<std::string>{"pyoutput.rtf", *hidden.begin()}));
      EXPECT_EQ(testing::ReadFileBytes(dir_ / *hidden.begin()), "another program's");
      EXPECT_EQ(testing::ReadFileBytes(target_), c.stop == Stop::AfterSwap ? "the run's document" : "earlier file");
    }
  }
}

// A run held between its exchange and the removal of the earlier file, which
// then stands under its temporary name, recorded and unchanged for long (as
// a user's document often is): a second run that comes meanwhile does not
// take it for left, and makes its temporary under another name; the first
// run then removes the earlier file alone, and the second commits. Both
// exit 0, the second's document stands at the path, nothing beside it.
TEST_F(FileReplacementTest, EarlierFileIsNotTakenForLeftBeforeItsRunRemovesIt) {
  using Temporary = FileReplacement::Temporary;
  for (const Temporary first : {Temporary::Unnamed, Temporary::Named}) {
    for (const Temporary second : {Temporary::Unnamed, Temporary::Named}) {
      SCOPED_TRACE(std::string(first == Temporary::Named ? "named" : "unnamed") + " first, " +
                   (second == Temporary::Named ? "named" : "unnamed") + " second");
      fs::remove_all(dir_);
      fs::create_directories(dir_);
      WriteEarlier(target_, "earlier file");
      MoveTimeBack(target_, std::chrono::hours(24));
      int firstGoOn = -1, secondGoOn = -1;
      const pid_t held = StartStoppedRun(target_, first, Stop::AfterSwap, "first document", firstGoOn);
      ASSERT_GT(held, 0);
      const std::set<std::string> earlier = HiddenOf(Entries());
      ASSERT_EQ(earlier.size(), 1u);
      const pid_t next = StartStoppedRun(target_, second, second == Temporary::Named ? Stop::Writing : Stop::BeforeSwap,
                                         "second document", secondGoOn);
      ASSERT_GT(next, 0);
      EXPECT_EQ(testing::ReadFileBytes(dir_ / *earlier.begin()), "earlier file");
      EXPECT_EQ(::write(firstGoOn, "g", 1), 1);
      EXPECT_TRUE(Committed(held));
      EXPECT_EQ(::write(secondGoOn, "g", 1), 1);
      EXPECT_TRUE(Committed(next));
      ::close(firstGoOn);
      ::close(secondGoOn);
      EXPECT_EQ(testing::ReadFileBytes(target_), "second document");
      EXPECT_EQ(Entries(), std::set<std::string>{"pyoutput.rtf"});
    }
  }
}

// More runs to one path at once than it has temporary names, all killed
// outright: the runs beyond the names write nothing and say why, the
// earlier file kept, and what the killed runs left stands under those names
// alone, which a later run then removes, once every file there has stood
// unchanged for long. Refused at once, with an unnamed file too (before the
// document is written, not at its commit).
TEST_F(FileReplacementTest, RunsBeyondTheTemporaryNamesWriteNothing) {
  using Temporary = FileReplacement::Temporary;
  WriteEarlier(target_, "earlier file");
  std::vector<std::pair<pid_t, int>> runs;
  for (int i = 0; i < kTemporarySlots + 8; ++i) {
    int goOn = -1;
    const pid_t run = StartStoppedRun(target_, Temporary::Named, Stop::Writing, "killed run " + std::to_string(i), goOn);
    ASSERT_GT(run, 0);
    runs.emplace_back(run, goOn);
  }
  std::set<std::string> expected = {"pyoutput.rtf"};
  for (int slot = 0; slot < kTemporarySlots; ++slot) expected.insert(TemporaryName("pyoutput.rtf", slot));
  EXPECT_EQ(Entries(), expected);
  for (const Temporary temporary : {Temporary::Unnamed, Temporary::Named}) {
    FileReplacement refused(target_, temporary);
    EXPECT_EQ(refused.Error(), FileError(FileError::Kind::kNoTemporaryName));
    EXPECT_FALSE(refused.Write("refused"));
    EXPECT_FALSE(refused.Commit());
  }
  for (const auto& [run, goOn] : runs) {
    ::kill(run, SIGKILL);
    ::waitpid(run, nullptr, 0);
    ::close(goOn);
  }
  EXPECT_EQ(Entries(), expected);
  EXPECT_EQ(testing::ReadFileBytes(target_), "earlier file");
  MoveHiddenTimesBack();
  MoveTimeBack(target_, std::chrono::hours(24));
  EXPECT_EQ(Replace(target_, "a later run's"), FileError());
  EXPECT_EQ(testing::ReadFileBytes(target_), "a later run's");
  EXPECT_EQ(Entries(), std::set<std::string>{"pyoutput.rtf"});
}

// A run killed outright (SIGKILL, as the out-of-memory killer kills) leaves
// its temporary where the temporary file is named (without /proc, on FUSE
// mounts), or where an unnamed one has just taken its hidden name for the
// exchange, and after the exchange the earlier file under that name. A later
// run to the same path leaves it while it is fresh and takes another name,
// and removes it once it has stood unchanged for long, whenever the kill
// came. A temporary whose run still writes it stays, however old its time
// looks, and that run then commits.
TEST_F(FileReplacementTest, TemporaryThatAKilledRunLeftIsRemovedByALaterRun) {
  using Temporary = FileReplacement::Temporary;
  const std::string document(3 * FileReplacement::kBufferSize, 'x');
  auto start = [&](Temporary temporary, Stop stop, int& goOn) {
    return StartStoppedRun(target_, temporary, stop, document, goOn);
  };
  const struct {
    Temporary temporary;
    Stop stop;
  } cases[] = {{Temporary::Named, Stop::Writing},      {Temporary::Named, Stop::BeforeSwap},
               {Temporary::Named, Stop::AfterSwap},    {Temporary::Unnamed, Stop::BeforeSwap},
               {Temporary::Unnamed, Stop::AfterSwap}};
  for (const auto& c : cases) {
    for (const Temporary next : {Temporary::Unnamed, Temporary::Named}) {
      SCOPED_TRACE(std::string(c.temporary == Temporary::Named ? "named, " : "unnamed, ") +
                   (c.stop == Stop::Writing ? "writing" : c.stop == Stop::BeforeSwap ? "before the swap" : "after the swap") +
                   (next == Temporary::Named ? ", next run named" : ", next run unnamed"));
      fs::remove_all(dir_);
      fs::create_directories(dir_);
      WriteEarlier(target_, "earlier file");
      int goOn = -1;
      const pid_t child = start(c.temporary, c.stop, goOn);
      ASSERT_GT(child, 0);
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
      ::close(goOn);
      const std::set<std::string> left = Entries();
      ASSERT_EQ(left.size(), 2u) << "the killed run left no temporary";
      EXPECT_EQ(Replace(target_, "while it is fresh", next), FileError());
      EXPECT_EQ(Entries(), left);
      MoveHiddenTimesBack();
      FileReplacement file(target_, next);
      file.Write("next");
      EXPECT_TRUE(file.Commit()) << FileErrorReason(file.Error());
      EXPECT_EQ(testing::ReadFileBytes(target_), "next");
      EXPECT_EQ(Entries(), std::set<std::string>{"pyoutput.rtf"});
    }
  }

  // A run that still writes, stopped while it writes or at its exchange.
  for (const auto& [temporary, stop] : {std::pair{Temporary::Named, Stop::Writing},
                                        std::pair{Temporary::Named, Stop::BeforeSwap},
                                        std::pair{Temporary::Unnamed, Stop::BeforeSwap}}) {
    SCOPED_TRACE(std::string(temporary == Temporary::Named ? "named, " : "unnamed, ") +
                 (stop == Stop::Writing ? "writing" : "before the swap") + ", still running");
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    WriteEarlier(target_, "earlier file");
    int goOn = -1;
    const pid_t child = start(temporary, stop, goOn);
    ASSERT_GT(child, 0);
    const std::set<std::string> running = Entries();
    ASSERT_EQ(running.size(), 2u);
    MoveHiddenTimesBack();
    EXPECT_EQ(Replace(target_, "another run"), FileError());
    EXPECT_EQ(Entries(), running);
    EXPECT_EQ(::write(goOn, "g", 1), 1);
    ::close(goOn);
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(testing::ReadFileBytes(target_) == document);
    EXPECT_EQ(Entries(), std::set<std::string>{"pyoutput.rtf"});
  }
}

// Only a left temporary of this very path is removed: a regular file of the
// caller's own with one name, under one of the path's temporary names,
// recorded for the whole path, held by no lock and unchanged for long.
// Whatever else stands under those names stays: a file without the record
// or with another path's, a fresh one, one whose time lies ahead, a link
// (and what it leads to), a FIFO (never opened: it would hold the run), a
// folder, a file with a second name. Names of another shape are not looked
// at, even where they hold what a run would remove under its own: the
// user's own files and other programs' live temporaries that merely look
// alike (a safe save's mkstemp name among them), the tag with letters for
// the number.
TEST_F(FileReplacementTest, NothingButALeftTemporaryIsRemoved) {
  enum class Plant { File, Link, Fifo, Folder, SecondName };
  struct Case {
    std::string name;
    Plant plant = Plant::File;
    std::string record = "pyoutput.rtf";  // empty: none
    int minutesBack = 11;                  // negative: ahead
    bool removed = false;
  };
  const Case cases[] = {
      {".pyoutput.rtf.quillet-00.tmp", Plant::File, "pyoutput.rtf", 11, true},
      {".pyoutput.rtf.quillet-31.tmp", Plant::File, "pyoutput.rtf", 11, true},
      {".pyoutput.rtf.quillet-01.tmp", Plant::File, "pyoutput.rtf", 9},
      {".pyoutput.rtf.quillet-02.tmp", Plant::File, "pyoutput.rtf", -60},
      {".pyoutput.rtf.quillet-03.tmp", Plant::File, ""},
      {".pyoutput.rtf.quillet-04.tmp", Plant::File, "pyoutput.rtf.bak"},
      {".pyoutput.rtf.quillet-05.tmp", Plant::File, "pyoutput.rt"},
      {".pyoutput.rtf.quillet-06.tmp", Plant::Link},
      {".pyoutput.rtf.quillet-07.tmp", Plant::Fifo},
      {".pyoutput.rtf.quillet-08.tmp", Plant::Folder},
      {".pyoutput.rtf.quillet-09.tmp", Plant::SecondName},
      {".pyoutput.rtf.quillet-32.tmp"},
      {".pyoutput.rtf.quillet-abcdefgh.tmp"},
      {".pyoutput.rtf.20261218.tmp", Plant::File, ""},
      {".pyoutput.rtf.backup01.tmp", Plant::File, ""},
      {".pyoutput.rtf.aaaaaaaa.tmp"},
      {".pyoutput.rtf.k3j2h1xq.tmp", Plant::File, "", 0},
      {".other.rtf.quillet-00.tmp", Plant::File, "other.rtf"},
      {"pyoutput.rtf.quillet-10.tmp"},
  };
  const fs::path linked = dir_ / "linked.txt", named = dir_ / "named.txt";
  for (const auto temporary : {FileReplacement::Temporary::Unnamed, FileReplacement::Temporary::Named}) {
    SCOPED_TRACE(temporary == FileReplacement::Temporary::Named ? "named" : "unnamed");
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    WriteEarlier(target_, "earlier file");
    // What a link and a second name lead to would be removed under a
    // temporary name of its own.
    for (const fs::path& path : {linked, named}) {
      WriteEarlier(path, "kept");
      Record(path, "pyoutput.rtf");
      MoveTimeBack(path);
    }
    std::set<std::string> expected = {"pyoutput.rtf", "linked.txt", "named.txt"};
    for (const Case& c : cases) {
      const fs::path path = dir_ / c.name;
      switch (c.plant) {
        case Plant::File:
          WriteEarlier(path, "left or alike");
          if (!c.record.empty()) Record(path, c.record);
          break;
        case Plant::Link: fs::create_symlink(linked, path); break;
        case Plant::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
        case Plant::Folder: fs::create_directory(path); break;
        case Plant::SecondName: fs::create_hard_link(named, path); break;
      }
      MoveTimeBack(path, std::chrono::minutes(c.minutesBack));
      if (!c.removed) expected.insert(c.name);
    }
    FileReplacement file(target_, temporary);
    file.Write("new");
    EXPECT_TRUE(file.Commit()) << FileErrorReason(file.Error());
    EXPECT_EQ(Entries(), expected);
    EXPECT_EQ(testing::ReadFileBytes(target_), "new");
    EXPECT_EQ(testing::ReadFileBytes(linked), "kept");
    EXPECT_EQ(fs::hard_link_count(named), 2u);
  }
}

// Another user's file, recorded as this path's temporary and unchanged for
// long, and a device under a temporary name of the path stay: neither is
// the caller's to remove, and a device is never opened. As root, who may
// make a device (in the test's own folder); the other user's file is made by
// a child that has become nobody.
TEST_F(FileReplacementTest, AnotherUsersFileAndADeviceUnderATemporaryNameStay) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's file and a device under a temporary name need root";
  const fs::path theirs = dir_ / ".pyoutput.rtf.quillet-00.tmp", device = dir_ / ".pyoutput.rtf.quillet-01.tmp";
  WriteEarlier(target_, "earlier file");
  fs::permissions(dir_, fs::perms::all);
  ASSERT_EQ(InChild([&] {
              if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return std::string("no user");
              WriteEarlier(theirs, "theirs");
              const std::string target = "pyoutput.rtf";
              const timespec back[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 11 * 60, 0}};
              return ::setxattr(theirs.c_str(), kTemporaryRecord, target.data(), target.size(), 0) == 0 &&
                             ::utimensat(AT_FDCWD, theirs.c_str(), back, 0) == 0
                         ? std::string()
                         : std::string("no record or time");
            }),
            "");
  ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  MoveTimeBack(device);
  for (const auto temporary : {FileReplacement::Temporary::Unnamed, FileReplacement::Temporary::Named}) {
    EXPECT_EQ(Replace(target_, "new", temporary), FileError());
    EXPECT_EQ(Entries(), (std::set<std::string>{"pyoutput.rtf", theirs.filename(), device.filename()}));
  }
  EXPECT_EQ(testing::ReadFileBytes(theirs), "theirs");
}

// Targets whose names share their first 200 bytes share their temporaries'
// names; the record, which holds the whole name, tells them apart. A run to
// one leaves the other's temporaries, whether their run is gone or still
// writes, and takes the next name; the other's run then commits, and a
// later run to that path removes what its killed run left.
TEST_F(FileReplacementTest, LongNamesSharingTheirStartKeepEachOthersTemporaries) {
  using Temporary = FileReplacement::Temporary;
  const std::string start(200, 'a');
  const fs::path one = dir_ / (start + "1.rtf"), two = dir_ / (start + "2.rtf");
  WriteEarlier(one, "earlier one");
  WriteEarlier(two, "earlier two");
  int goOn = -1, killedGoOn = -1;
  const pid_t live = StartStoppedRun(one, Temporary::Named, Stop::Writing, "one's document", goOn);
  ASSERT_GT(live, 0);
  const pid_t killed = StartStoppedRun(one, Temporary::Named, Stop::Writing, "killed", killedGoOn);
  ASSERT_GT(killed, 0);
  ::kill(killed, SIGKILL);
  ::waitpid(killed, nullptr, 0);
  ::close(killedGoOn);
  const std::set<std::string> ones = Entries();
  ASSERT_EQ(ones.size(), 4u);
  MoveHiddenTimesBack();
  for (const auto temporary : {Temporary::Unnamed, Temporary::Named}) {
    EXPECT_EQ(Replace(two, "two's document", temporary), FileError());
    EXPECT_EQ(Entries(), ones);
    EXPECT_EQ(testing::ReadFileBytes(two), "two's document");
  }
  EXPECT_EQ(::write(goOn, "g", 1), 1);
  ::close(goOn);
  EXPECT_TRUE(Committed(live));
  EXPECT_EQ(testing::ReadFileBytes(one), "one's document");
  EXPECT_EQ(Replace(one, "one's next document"), FileError());
  EXPECT_EQ(Entries(), (std::set<std::string>{one.filename(), two.filename()}));
}

// A run that writes nothing for long (its input a slow pipe) keeps its
// temporary's modification time fresh, so that no later run takes it for
// left, also one through another view of the folder, where the run's lock
// does not show. The touch comes here every 50 ms rather than every minute.
TEST_F(FileReplacementTest, LiveRunKeepsItsTemporaryFresh) {
  const auto touchEvery = test_seams::touchEvery;
  test_seams::touchEvery = std::chrono::milliseconds(50);
  WriteEarlier(target_, "earlier file");
  {
    FileReplacement file(target_, FileReplacement::Temporary::Named);
    file.Write("document");
    std::set<std::string> names = Entries();
    names.erase("pyoutput.rtf");
    ASSERT_EQ(names.size(), 1u);
    const fs::path temporary = dir_ / *names.begin();
    MoveTimeBack(temporary);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    struct stat now {};
    ASSERT_EQ(::stat(temporary.c_str(), &now), 0);
    EXPECT_GT(now.st_mtime, std::time(nullptr) - 60);
    EXPECT_TRUE(file.Commit()) << FileErrorReason(file.Error());
  }
  test_seams::touchEvery = touchEvery;
  EXPECT_EQ(testing::ReadFileBytes(target_), "document");
}

// A temporary file that another program removes, or puts a file or a link
// of its own in place of, while the run writes it fails the run with words
// that say so, not a bare "no such file": the earlier file stays, and what
// the other program put there stays, whether the file system can exchange
// two names or only rename.
TEST_F(FileReplacementTest, TemporaryTakenFromUnderARunIsSaidSo) {
  enum class Take { Removed, ReplacedByAFile, ReplacedByALink };
  const auto exchange = test_seams::exchange;
  for (const bool swaps : {true, false}) {
    for (const Take take : {Take::Removed, Take::ReplacedByAFile, Take::ReplacedByALink}) {
      SCOPED_TRACE(std::string(swaps ? "exchanged, " : "renamed, ") +
                   (take == Take::Removed ? "removed" : take == Take::ReplacedByAFile ? "a file" : "a link"));
      fs::remove_all(dir_);
      fs::create_directories(dir_);
      WriteEarlier(target_, "earlier file");
      test_seams::exchange = swaps ? exchange : [](int, const char*, const char*) {
        errno = EINVAL;
        return -1;
      };
      FileReplacement file(target_, FileReplacement::Temporary::Named);
      file.Write("new document");
      std::set<std::string> expected = Entries();
      const fs::path temporary = dir_ / *std::find_if(expected.begin(), expected.end(), [](const std::string& name) {
        return name.starts_with(".");
      });
      const fs::path theirs = dir_ / "theirs";
      if (take == Take::ReplacedByAFile) WriteEarlier(theirs, "another program's");
      if (take == Take::ReplacedByALink) fs::create_symlink("pyoutput.rtf", theirs);
      if (take == Take::Removed) {
        ASSERT_EQ(::unlink(temporary.c_str()), 0);
        expected.erase(temporary.filename());
      } else {
        ASSERT_EQ(::rename(theirs.c_str(), temporary.c_str()), 0);
      }
      EXPECT_FALSE(file.Commit());
      EXPECT_EQ(file.Error(), FileError(FileError::Kind::kTemporaryTaken));
      EXPECT_EQ(testing::ReadFileBytes(target_), "earlier file");
      EXPECT_EQ(Entries(), expected);
      if (take == Take::ReplacedByAFile) EXPECT_EQ(testing::ReadFileBytes(temporary), "another program's");
    }
  }
  test_seams::exchange = exchange;
}

// A mirror of a folder made by bindfs, a FUSE mount, for as long as the
// object lives; in the caller's mount namespace.
class Mirror {
 public:
  Mirror(const fs::path& folder, const fs::path& mirror) : mirror_(mirror) {
    const char* argv[] = {"bindfs", "-f", folder.c_str(), mirror.c_str(), nullptr};
    if (::posix_spawnp(&pid_, "bindfs", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) pid_ = -1;
    for (int look = 0; pid_ > 0 && look < 500 && !Mounted(); ++look)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~Mirror() {
    (void)::umount2(mirror_.c_str(), MNT_DETACH);
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Mirror(const Mirror&) = delete;
  Mirror& operator=(const Mirror&) = delete;

  bool Mounted() const {
    constexpr long kFuseMagic = 0x65735546;
    struct statfs mounted {};
    return ::statfs(mirror_.c_str(), &mounted) == 0 && mounted.f_type == kFuseMagic;
  }

 private:
  fs::path mirror_;
  pid_t pid_ = -1;
};

// Why two bindfs mirrors of a folder cannot be made here; empty where they can.
std::string WhyNoMirrors() {
  if (::geteuid() != 0) return "two views of a folder need a mount namespace of the test's own (root)";
  if (::access("/dev/fuse", R_OK | W_OK) != 0) return "no FUSE here: /dev/fuse cannot be opened";
  if (testing::RunShell("command -v bindfs").status != 0) return "bindfs is not installed (scripts/setup)";
  return {};
}

// Runs `body` in a child, in a mount namespace of its own, with `one` and
// `two` mirrors of `folder`; what it says, or "skip: " and why.
std::string InTwoMirrors(const fs::path& folder, const fs::path& one, const fs::path& two,
                         const std::function<std::string()>& body) {
  return InChild([&] {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return std::string("skip: no mount namespace of its own");
    for (const fs::path& path : {folder, one, two}) fs::create_directories(path);
    const Mirror first(folder, one), second(folder, two);
    if (!first.Mounted() || !second.Mounted()) return std::string("skip: bindfs could not mount here (FUSE refused)");
    return body();
  });
}

// Two views of one folder, where a lock taken through one does not show
// through the other: FUSE mirrors made by bindfs, or the folder and such a
// mirror (as on a network file system whose locks are local only). A run
// through one view leaves the temporary of a live run through another, also
// one that has written nothing for longer than a left temporary is kept
// (its time moved back; its run touches it, here every 50 ms), and that run
// then commits; a temporary that a killed run left and that stood unchanged
// for long is removed through another view as well. As root, in a mount
// namespace of the test's own.
TEST_F(FileReplacementTest, LiveTemporaryWrittenThroughAnotherViewStays) {
  if (const std::string why = WhyNoMirrors(); !why.empty()) GTEST_SKIP() << why;
  const fs::path folder = dir_ / "folder", one = dir_ / "one", two = dir_ / "two";
  enum class Writer { Live, Silent, Killed };
  const struct {
    fs::path writerView, runView;
    Writer writer;
    const char* name;
  } cases[] = {
      {one, two, Writer::Live, "a live run through one mirror, another through the other"},
      {folder, one, Writer::Live, "a live run through the folder, another through a mirror"},
      {one, folder, Writer::Live, "a live run through a mirror, another through the folder"},
      {one, two, Writer::Silent, "a live run that writes nothing for long"},
      {one, two, Writer::Killed, "a killed run's temporary, unchanged for long"},
  };
  const auto touchEvery = test_seams::touchEvery;
  const std::string said = InTwoMirrors(folder, one, two, [&] {
    std::string wrong;
    for (const auto& c : cases) {
      auto expect = [&](bool holds, const std::string& what) {
        if (!holds) wrong += std::string(c.name) + ": " + what + "\n";
      };
      for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
      WriteEarlier(folder / "pyoutput.rtf", "earlier file");
      test_seams::touchEvery = c.writer == Writer::Silent ? std::chrono::milliseconds(50) : touchEvery;
      int goOn = -1;
      const pid_t writer =
          StartStoppedRun(c.writerView / "pyoutput.rtf", FileReplacement::Temporary::Named, Stop::Writing,
                          "the writer's document", goOn);
      if (writer <= 0) return std::string("no writer");
      if (c.writer == Writer::Killed) {
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);
      }
      const std::set<std::string> written = Entries(folder);
      const auto hidden = std::find_if(written.begin(), written.end(), [](const std::string& n) { return n.starts_with("."); });
      if (hidden == written.end()) return std::string("no temporary");
      const fs::path temporary = c.runView / *hidden;
      if (c.writer != Writer::Live) {
        // Both times: bindfs leaves the file's times as they were when one
        // of them is to be left.
        const timespec back[2] = {{std::time(nullptr) - 11 * 60, 0}, {std::time(nullptr) - 11 * 60, 0}};
        if (::utimensat(AT_FDCWD, temporary.c_str(), back, 0) != 0) return std::string("no time moved back");
      }
      // Until the run's touch shows through the other view (a FUSE mount
      // keeps what it looked at for a second).
      for (int look = 0; c.writer == Writer::Silent && look < 500; ++look) {
        struct stat now {};
        if (::stat(temporary.c_str(), &now) == 0 && now.st_mtime > std::time(nullptr) - 60) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      const FileError other = Replace(c.runView / "pyoutput.rtf", "another run's document");
      expect(!other, "the other run failed: " + FileErrorReason(other));
      const std::set<std::string> left = Entries(folder);
      expect(left.contains(*hidden) == (c.writer != Writer::Killed), "the temporary was " +
             std::string(left.contains(*hidden) ? "kept" : "removed"));
      if (c.writer == Writer::Killed) continue;
      expect(::write(goOn, "g", 1) == 1, "the writer cannot go on");
      ::close(goOn);
      expect(Committed(writer), "the writer failed");
      expect(testing::ReadFileBytes(folder / "pyoutput.rtf") == "the writer's document", "not the writer's document");
      expect(Entries(folder) == std::set<std::string>{"pyoutput.rtf"}, "something was left");
    }
    return wrong;
  });
  if (said.starts_with("skip: ")) GTEST_SKIP() << said.substr(6);
  EXPECT_EQ(said, "");
}

// Through two views of one folder, where a lock taken through one does not
// show through the other (FUSE mirrors made by bindfs): a first run stopped
// (as Ctrl+Z stops it) past the time a left temporary is kept loses its
// temporary to a second run, by the rule, which makes its own under that
// name. Ended by SIGTERM then (Ctrl+C after fg), the first run removes
// nothing of the second's, which commits: its document stands at the path,
// nothing beside it. As root, in a mount namespace of the test's own.
TEST_F(FileReplacementTest, StoppedRunEndedBySignalLeavesTheTemporaryOfTheRunThatTookItsName) {
  if (const std::string why = WhyNoMirrors(); !why.empty()) GTEST_SKIP() << why;
  const fs::path folder = dir_ / "folder", one = dir_ / "one", two = dir_ / "two";
  const std::string said = InTwoMirrors(folder, one, two, [&] {
    std::string wrong;
    auto expect = [&](bool holds, const std::string& what) {
      if (!holds) wrong += what + "\n";
    };
    WriteEarlier(folder / "pyoutput.rtf", "earlier file");
    int firstGoOn = -1, secondGoOn = -1;
    const pid_t stopped =
        StartStoppedRun(one / "pyoutput.rtf", FileReplacement::Temporary::Named, Stop::Writing, "first document", firstGoOn);
    if (stopped <= 0) return std::string("no first run");
    const std::set<std::string> hidden = HiddenOf(Entries(folder));
    if (hidden.size() != 1) return std::string("no temporary of the first run");
    ::kill(stopped, SIGSTOP);
    // Both times: bindfs leaves a file's times as they were when one of
    // them is to be left.
    const timespec back[2] = {{std::time(nullptr) - 11 * 60, 0}, {std::time(nullptr) - 11 * 60, 0}};
    if (::utimensat(AT_FDCWD, (two / *hidden.begin()).c_str(), back, 0) != 0) return std::string("no time moved back");
    const pid_t next = StartStoppedRun(two / "pyoutput.rtf", FileReplacement::Temporary::Named, Stop::Writing,
                                       "second document", secondGoOn);
    if (next <= 0) return std::string("no second run");
    expect(HiddenOf(Entries(folder)) == hidden, "the second run did not take the first one's name: nothing tested");
    // Until the first view shows what the second run made (a FUSE mount
    // keeps what it looked up for a second), as it long has after a stop of
    // ten minutes.
    struct stat made {}, seen {};
    for (int look = 0; look < 500; ++look) {
      if (::stat((folder / *hidden.begin()).c_str(), &made) == 0 && ::stat((one / *hidden.begin()).c_str(), &seen) == 0 &&
          made.st_ino == seen.st_ino)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(stopped, SIGTERM);
    ::kill(stopped, SIGCONT);
    int status = 0;
    expect(::waitpid(stopped, &status, 0) == stopped && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM,
           "the first run did not end by SIGTERM");
    expect(HiddenOf(Entries(folder)) == hidden, "the second run's temporary was removed");
    expect(::write(secondGoOn, "g", 1) == 1, "the second run cannot go on");
    expect(Committed(next), "the second run failed");
    ::close(firstGoOn);
    ::close(secondGoOn);
    expect(testing::ReadFileBytes(folder / "pyoutput.rtf") == "second document", "not the second run's document");
    expect(Entries(folder) == std::set<std::string>{"pyoutput.rtf"}, "something was left");
    return wrong;
  });
  if (said.starts_with("skip: ")) GTEST_SKIP() << said.substr(6);
  EXPECT_EQ(said, "");
}

// The lock a run holds on its temporary file ends once the file has taken
// the path's place: another process may lock the document, as a word
// processor does that opens it for editing, for writing and for reading,
// also while the caller keeps the finished file open to read it back (the
// desktop program's result), whatever the temporary file and whether a file
// stood at the path.
TEST_F(FileReplacementTest, PlacedFileIsNotLockedWhileItIsKept) {
  for (const auto temporary : {FileReplacement::Temporary::Unnamed, FileReplacement::Temporary::Named}) {
    for (const bool earlier : {false, true}) {
      SCOPED_TRACE(std::string(temporary == FileReplacement::Temporary::Named ? "named" : "unnamed") +
                   (earlier ? ", replacing a file" : ", a new file"));
      fs::remove_all(dir_);
      fs::create_directories(dir_);
      if (earlier) WriteEarlier(target_, "earlier file");
      FileReplacement file(target_, temporary);
      file.Write("document");
      int kept = -1;
      ASSERT_TRUE(file.Commit(&kept)) << FileErrorReason(file.Error());
      EXPECT_EQ(testing::LockRefusal(target_), "");
      ::close(kept);
    }
  }
  ConvertedDocument kept;
  const FileError error = WriteOutputFile(target_, [](DocumentSink& sink) { sink.Append("{\\rtf1 kept}"); }, &kept);
  ASSERT_EQ(error, FileError());
  EXPECT_EQ(testing::LockRefusal(target_), "");
  EXPECT_EQ(kept.Text(), u"{\\rtf1 kept}");
}

// Only the name's length counts, not the path's: a file whose path is near
// the longest a path may be is replaced again and again, whatever its
// temporary file.
TEST_F(FileReplacementTest, FileInADeepFolderIsReplacedAgain) {
  const fs::path target = DeepTarget();
  for (const auto temporary : {FileReplacement::Temporary::Unnamed, FileReplacement::Temporary::Named}) {
    for (const std::string document : {"first", "second"}) {
      FileReplacement file(target, temporary);
      file.Write(document);
      EXPECT_TRUE(file.Commit()) << FileErrorReason(file.Error());
      EXPECT_EQ(testing::ReadFileBytes(target), document);
      EXPECT_EQ(Entries(target.parent_path()), std::set<std::string>{"pyoutput.rtf"});
    }
  }
}

// A process whose files may not grow past a few bytes: the write fails with
// EFBIG for real, as a full disk would fail it with ENOSPC. In a child, so
// that the limit ends with it.
TEST_F(FileReplacementTest, FailedWriteKeepsTheEarlierFileAndLeavesNothing) {
  // Writes `count` blocks of `size` bytes and commits; says what happened.
  auto blocks = [this](std::size_t size, int count) {
    return [this, size, count] {
      FileReplacement file(target_);
      const std::string block(size, 'x');
      bool written = true;
      for (int i = 0; i < count; ++i) written = file.Write(block) && written;
      std::string report = written ? "" : "write failed, ";
      const bool committed = file.Commit();
      return report + (committed ? "committed " : "failed ") + Said(file.Error());
    };
  };
  const std::string tooLarge = Said(FileError::System(EFBIG));
  struct Case {
    const char* what;
    std::function<std::string()> write;
    std::string report;
  } cases[] = {
      {"small blocks, failing at commit", blocks(100, 200), "failed " + tooLarge},
      {"a block larger than the buffer, failing within the write",
       blocks(FileReplacement::kBufferSize + 1, 2), "write failed, failed " + tooLarge},
      {"a conversion streamed into the file",
       [this] {
         return "failed " + Said(WriteOutputFile(target_, [](DocumentSink& sink) {
                  Convert(LoadedTable(), std::u16string(20000, u'中'), OutputOption::PhoneticField, sink);
                }));
       },
       "failed " + tooLarge},
  };
  for (const Case& c : cases) {
    WriteEarlier(target_, "earlier file");
    const std::string report = InChild([&] {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit small{4096, 4096};
      ::setrlimit(RLIMIT_FSIZE, &small);
      return c.write();
    });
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
    FileError error;
  } cases[] = {
      {dir_ / "folder", FileError::System(EISDIR)},
      {dir_ / "missing" / "pyoutput.rtf", FileError::System(ENOENT)},
  };
  for (const Case& c : cases) {
    FileReplacement file(c.path);
    EXPECT_FALSE(file.Write("bytes")) << c.path;
    EXPECT_FALSE(file.Commit()) << c.path;
    EXPECT_EQ(file.Error(), c.error) << c.path;
  }
  EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
  EXPECT_TRUE(fs::is_empty(dir_ / "folder"));
  EXPECT_EQ(Entries(), std::set<std::string>{"folder"});
}

// A process that holds a file open until the object goes, as the given
// user: its /proc/<pid>/fd/N is another process's stream.
class Holder {
 public:
  Holder(const fs::path& path, int flags, uid_t user) {
    int ready[2], stay[2];
    if (::pipe(ready) != 0 || ::pipe(stay) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      if (user != ::geteuid() && (::setgid(user) != 0 || ::setuid(user) != 0)) ::_exit(1);
      const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
      (void)!::write(ready[1], &fd, sizeof fd);
      ::close(stay[1]);
      char byte;
      (void)!::read(stay[0], &byte, 1);  // until the test lets go
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(stay[0]);
    if (pid_ < 0 || ::read(ready[0], &fd_, sizeof fd_) != sizeof fd_) fd_ = -1;
    ::close(ready[0]);
    stay_ = stay[1];
  }
  ~Holder() {
    ::close(stay_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  std::string Entry() const { return "/proc/" + std::to_string(pid_) + "/fd/" + std::to_string(fd_); }
  bool Holds() const { return fd_ >= 0; }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  int stay_ = -1;
};

// As root, a link is followed to anything but a regular file only where
// every link on the way is root's: another user's link to a device, a FIFO
// or a process's stream (a process's descriptor entry is its user's link)
// is refused, and what it leads to is left as it was. A link to a regular
// file is replaced, whoever owns it. The other user's links are made by a
// child process that has become nobody.
TEST_F(FileReplacementTest, AnotherUsersLinkLeadsNowhereButToARegularFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "making another user's link needs root";
  const std::string document = "new document\r\n";
  const fs::path file = dir_ / "file";
  int held = -1;  // a descriptor of this process's, closed after the case
  std::unique_ptr<Holder> holder;
  auto hold = [&](int flags, uid_t user) {
    holder = std::make_unique<Holder>(file, flags, user);
    EXPECT_TRUE(holder->Holds());
    return holder->Entry();
  };
  auto own = [&](const std::string& folder) {
    held = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    EXPECT_EQ(::write(held, "head ", 5), 5);
    return folder + "/fd/" + std::to_string(held);
  };
  auto fileBytes = [&] { return testing::ReadFileBytes(file); };
  auto fifoBytes = [&] {
    char buffer[256];
    const ssize_t n = ::read(held, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, n) : std::string();
  };
  const FileError refused = FileError::Kind::kForeignLink;
  struct Case {
    const char* what;
    std::function<std::string()> make;  // what the link leads to
    std::function<std::string()> got;   // what that then holds
    std::string throughRoots;           // through root's link
    std::string throughNobodys;         // through nobody's link
    FileError rootsError = {};          // why root's link is refused (none: written)
    bool replaced = false;              // the link is replaced by the document, whoever owns it
  } cases[] = {
      {"regular file", [&] { return file.string(); }, fileBytes, "earlier", "earlier", {}, true},
      {"device (a copy of the null device)",
       [&] {
         EXPECT_EQ(::mknod((dir_ / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
         return (dir_ / "null").string();
       },
       [] { return std::string(); }, "", ""},
      {"FIFO with a reader",
       [&] {
         EXPECT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
         held = ::open((dir_ / "fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
         return (dir_ / "fifo").string();
       },
       fifoBytes, document, ""},
      {"this process's stream", [&] { return own("/proc/" + std::to_string(::getpid())); }, fileBytes,
       "head " + document, "head "},
      {"this thread's stream", [&] { return own("/proc/thread-self"); }, fileBytes, "head " + document, "head "},
      {"stream of another process of root's", [&] { return hold(O_RDONLY, 0); }, fileBytes, document, "earlier"},
      {"stream of another user's process", [&] { return hold(O_PATH, kNobody); }, fileBytes, "earlier", "earlier",
       refused},
  };
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
  for (const Case& c : cases) {
    for (const bool nobodys : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (nobodys ? ", nobody's link" : ", root's link"));
      WriteEarlier(file, "earlier");
      ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
      const std::string leadsTo = c.make();
      const std::string made = nobodys ? InChild([&] {
        return ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 && ::symlink(leadsTo.c_str(), target_.c_str()) == 0
                   ? "" : "no link";
      }) : (fs::create_symlink(leadsTo, target_), "");
      ASSERT_EQ(made, "");
      EXPECT_EQ(Replace(target_, document), nobodys && !c.replaced ? refused : c.rootsError);
      EXPECT_EQ(c.got(), nobodys ? c.throughNobodys : c.throughRoots);
      EXPECT_EQ(fs::symlink_status(target_).type(), c.replaced ? fs::file_type::regular : fs::file_type::symlink);
      fs::remove(target_);
      if (held >= 0) ::close(std::exchange(held, -1));
      holder.reset();
      fs::remove(dir_ / "null");
      fs::remove(dir_ / "fifo");
    }
  }
}

// As the system's protected_symlinks rule reasons, a link in a folder every
// user may write into that has the sticky bit (as /tmp) is followed only
// where it belongs to the follower or to the folder's owner, wherever it
// lies on the way (among the folders, at the path, or where a link at the
// path leads) and whatever it leads to: else the run is refused and nothing
// is written, for root too, whom such a link would lead to another user's
// file. A link at the path that leads to a regular file or to nothing is
// replaced, not followed, whoever owns it. Another user's link in a folder
// without the sticky bit, or in that user's own shared folder, is followed,
// as the system follows it. In a user namespace that maps root alone,
// owners outside the map all show as 65534, and are not taken for one
// another. The other users' links are made by child processes that have
// become those users.
TEST_F(FileReplacementTest, LinkInASharedFolderIsFollowedOnlyAsTheSystemWould) {
  if (::geteuid() != 0) GTEST_SKIP() << "making other users' links needs root";
  constexpr uid_t kOther = 4321;  // a user of no account of the machine's
  const std::string document = "new document\r\n";
  const fs::path shared = dir_ / "shared", theirs = dir_ / "theirs", plain = dir_ / "plain",
                 others = dir_ / "others", nobodys = dir_ / "nobodys", fifo = dir_ / "fifo", null = dir_ / "null",
                 stream = dir_ / "stream.rtf";
  int held = -1;  // the FIFO's reader, or the stream this process holds
  const std::string ownStream = "/proc/self/fd/";
  enum class Follower { kRoot, kNobody, kRootMappedAlone };
  struct Link {
    fs::path at;
    std::string leadsTo;
    uid_t owner;
  };
  struct Case {
    const char* what;
    std::vector<Link> links;
    fs::path output;
    fs::path written;  // where the document is then; empty: refused
    Follower follower = Follower::kRoot;
  } cases[] = {
      {"nobody's folder link in a shared folder", {{shared / "evil", nobodys, kNobody}}, shared / "evil/out.rtf", {}},
      {"root's folder link through nobody's one",
       {{shared / "evil", nobodys, kNobody}, {dir_ / "via", shared / "evil", 0}}, dir_ / "via/out.rtf", {}},
      {"nobody's link at the path, to a regular file", {{shared / "out.rtf", nobodys / "out.rtf", kNobody}},
       shared / "out.rtf", shared / "out.rtf"},
      {"nobody's link at the path, to nothing", {{shared / "out.rtf", nobodys / "none.rtf", kNobody}},
       shared / "out.rtf", shared / "out.rtf"},
      {"nobody's link at the path, to a FIFO with a reader", {{shared / "out.rtf", fifo, kNobody}}, shared / "out.rtf",
       {}},
      {"nobody's link at the path, to a device", {{shared / "out.rtf", null, kNobody}}, shared / "out.rtf", {}},
      {"nobody's link at the path, to this process's stream", {{shared / "out.rtf", ownStream, kNobody}},
       shared / "out.rtf", {}},
      {"root's link at the path, through nobody's link to a FIFO",
       {{shared / "evil", fifo, kNobody}, {dir_ / "out.rtf", shared / "evil", 0}}, dir_ / "out.rtf", {}},
      {"root's link at the path, through nobody's folder link to a regular file",
       {{shared / "evil", nobodys, kNobody}, {dir_ / "out.rtf", shared / "evil/out.rtf", 0}}, dir_ / "out.rtf",
       dir_ / "out.rtf"},
      {"root's folder link in a shared folder", {{shared / "mine", nobodys, 0}}, shared / "mine/out.rtf",
       nobodys / "out.rtf"},
      {"nobody's folder link in nobody's shared folder", {{theirs / "evil", nobodys, kNobody}},
       theirs / "evil/out.rtf", nobodys / "out.rtf"},
      {"nobody's folder link in a folder without the sticky bit", {{plain / "evil", nobodys, kNobody}},
       plain / "evil/out.rtf", nobodys / "out.rtf"},
      {"as nobody, another user's folder link in a shared folder", {{shared / "evil", nobodys, kOther}},
       shared / "evil/out.rtf", {}, Follower::kNobody},
      {"as nobody, root's folder link in root's shared folder", {{shared / "evil", nobodys, 0}},
       shared / "evil/out.rtf", nobodys / "out.rtf", Follower::kNobody},
      {"as nobody, its own folder link in a shared folder", {{shared / "evil", nobodys, kNobody}},
       shared / "evil/out.rtf", nobodys / "out.rtf", Follower::kNobody},
      {"where only root is mapped, nobody's folder link in another user's shared folder",
       {{others / "evil", nobodys, kNobody}}, others / "evil/out.rtf", {}, Follower::kRootMappedAlone},
  };
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const fs::path& folder : {shared, theirs, plain, others, nobodys}) fs::create_directory(folder);
    for (const auto& [folder, mode, owner] : {std::tuple{shared, 01777, 0u}, std::tuple{theirs, 01777, kNobody},
                                              std::tuple{plain, 0777, 0u}, std::tuple{others, 01777, kOther},
                                              std::tuple{nobodys, 0777, kNobody}}) {
      ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
      ASSERT_EQ(::chown(folder.c_str(), owner, owner), 0);
    }
    WriteEarlier(nobodys / "out.rtf", "theirs");
    ASSERT_EQ(::chmod((nobodys / "out.rtf").c_str(), 0666), 0);
    ASSERT_EQ(::chown((nobodys / "out.rtf").c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    WriteEarlier(stream, "head ");
    for (const Link& link : c.links) {
      std::string leadsTo = link.leadsTo;
      if (leadsTo == ownStream) leadsTo += std::to_string(held = ::open(stream.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
      if (leadsTo == fifo) held = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      const std::string made = InChild([&] {
        if (link.owner != 0 && (::setgid(link.owner) != 0 || ::setuid(link.owner) != 0)) return "no user";
        return ::symlink(leadsTo.c_str(), link.at.c_str()) == 0 ? "" : "no link";
      });
      ASSERT_EQ(made, "");
    }
    const std::string error = c.follower == Follower::kRoot ? Said(Replace(c.output, document)) : InChild([&] {
      if (c.follower == Follower::kNobody)
        return ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 ? Said(Replace(c.output, document)) : "no user";
      // A user namespace that maps its root to the system's root alone.
      const int map = ::unshare(CLONE_NEWUSER) == 0 ? ::open("/proc/self/uid_map", O_WRONLY | O_CLOEXEC) : -1;
      const bool mapped = map >= 0 && ::write(map, "0 0 1", 5) == 5;
      if (map >= 0) ::close(map);
      return mapped ? Said(Replace(c.output, document)) : "no namespace";
    });
    EXPECT_EQ(error, c.written.empty() ? Said(FileError::Kind::kSharedFolderLink) : "");
    if (!c.written.empty()) EXPECT_EQ(testing::ReadFileBytes(c.written), document);
    if (c.written != nobodys / "out.rtf") EXPECT_EQ(testing::ReadFileBytes(nobodys / "out.rtf"), "theirs");
    EXPECT_EQ(testing::ReadFileBytes(stream), "head ");
    if (held >= 0 && fs::is_fifo(fifo)) {
      char byte;
      EXPECT_LE(::read(held, &byte, 1), 0);
    }
    for (const Link& link : c.links)
      EXPECT_EQ(fs::symlink_status(link.at).type(), link.at == c.written ? fs::file_type::regular : fs::file_type::symlink);
    if (held >= 0) ::close(std::exchange(held, -1));
    for (const fs::path& made : {shared, theirs, plain, others, nobodys, fifo, null, stream, dir_ / "via", dir_ / "out.rtf"})
      fs::remove_all(made);
  }
}

// A regular file keeps its owner and group (where the process may give
// them: as root here), and one its user could not write into is not
// replaced, as root does not stand for (so the check runs as nobody).
TEST_F(FileReplacementTest, OwnerIsKeptAndAReadOnlyFileRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  WriteEarlier(target_, "earlier file");
  ASSERT_EQ(::chown(target_.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(Replace(target_, "new"), FileError());
  struct stat status {};
  ASSERT_EQ(::stat(target_.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, kNobody);
  EXPECT_EQ(status.st_gid, kNobody);

  // In a folder nobody may write into, the 0444 file is nobody's own.
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(target_.c_str(), 0444), 0);
  const std::string report = InChild([&] {
    return ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 ? Said(Replace(target_, "newer")) : "no user";
  });
  EXPECT_EQ(report, Said(FileError::System(EACCES)));
  EXPECT_EQ(testing::ReadFileBytes(target_), "new");
  EXPECT_EQ(Entries(), std::set<std::string>{"pyoutput.rtf"});
}

// In a folder every user may write into that has the sticky bit (as /tmp),
// a regular file or a FIFO that is neither the caller's nor the folder
// owner's is neither replaced nor written into, also where the caller's own
// link elsewhere leads to it: root would hand its document to whoever put
// it there (the owner kept; the FIFO's reader). The folder owner's, the
// caller's own, and another user's in a folder without the sticky bit are
// replaced, or written into, as anywhere. The other user's files are made
// by a child process that has become nobody.
TEST_F(FileReplacementTest, OtherUsersFileInASharedFolderIsLeftAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "making another user's file needs root";
  const std::string document = "new document\r\n";
  const fs::path shared = dir_ / "shared", plain = dir_ / "plain", theirs = dir_ / "theirs";
  const struct {
    const char* what;
    fs::path folder;
    uid_t owner;  // of the file or FIFO in it
    bool fifo;
    bool throughLink;  // reached through root's link beside the folder
    bool refused;
  } cases[] = {
      {"nobody's file in a shared folder", shared, kNobody, false, false, true},
      {"nobody's FIFO in a shared folder", shared, kNobody, true, false, true},
      {"nobody's FIFO in a shared folder, through root's link", shared, kNobody, true, true, true},
      {"root's file in a shared folder", shared, 0, false, false, false},
      {"nobody's file in nobody's shared folder", theirs, kNobody, false, false, false},
      {"nobody's file in a folder without the sticky bit", plain, kNobody, false, false, false},
      {"nobody's FIFO in a folder without the sticky bit", plain, kNobody, true, false, false},
  };
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  for (const auto& [folder, mode] : {std::pair{shared, 01777}, std::pair{plain, 0777}, std::pair{theirs, 01777}}) {
    fs::create_directory(folder);
    ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
  }
  ASSERT_EQ(::chown(theirs.c_str(), kNobody, kNobody), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = c.folder / "report.rtf";
    const std::string made = InChild([&] {
      if (c.owner != 0 && (::setgid(c.owner) != 0 || ::setuid(c.owner) != 0)) return std::string("no user");
      if (c.fifo) return ::mkfifo(file.c_str(), 0644) == 0 ? "" : std::string("no FIFO");
      WriteEarlier(file, "theirs");
      return ::chmod(file.c_str(), 0600) == 0 ? "" : std::string("no file");
    });
    ASSERT_EQ(made, "");
    const int reader = c.fifo ? ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (c.throughLink) fs::create_symlink(file, target_);
    FileError error;
    {
      FileReplacement replacement(c.throughLink ? target_ : file, FileReplacement::Temporary::Unnamed,
                                  FileReplacement::NoReader::Fail);
      replacement.Write(document);
      replacement.Commit();
      error = replacement.Error();
    }
    EXPECT_EQ(error, c.refused ? FileError(FileError::Kind::kSharedFolderFile) : FileError());
    if (c.fifo) {
      char buffer[256];
      const ssize_t n = ::read(reader, buffer, sizeof buffer);
      EXPECT_EQ(n > 0 ? std::string(buffer, n) : "", c.refused ? "" : document);
      ::close(reader);
    } else {
      EXPECT_EQ(testing::ReadFileBytes(file), c.refused ? "theirs" : document);
    }
    struct stat status {};
    ASSERT_EQ(::lstat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, c.owner);
    EXPECT_EQ(Entries(c.folder), std::set<std::string>{"report.rtf"});
    fs::remove(file);
    fs::remove(target_);
  }
}

// A file the system protects is not replaced, and the reason says so: one
// set immutable or append-only, and, for a user other than root, another
// user's file in a sticky folder. The earlier file stays, nothing is left.
TEST_F(FileReplacementTest, ProtectedFileIsSaidToBeProtected) {
  if (::geteuid() != 0) GTEST_SKIP() << "setting a file immutable, and becoming another user, need root";
  // Sets or clears a file's flag; false where the file system has none.
  auto flag = [](const fs::path& path, int which, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    const bool set = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                     (flags = on ? flags | which : flags & ~which, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    if (fd >= 0) ::close(fd);
    return set;
  };
  const fs::path plain = dir_ / "plain", shared = dir_ / "shared";
  const struct {
    const char* what;
    fs::path path;
    int flag;  // 0: in a sticky folder, replaced by nobody
  } cases[] = {
      {"immutable", plain / "pyoutput.rtf", FS_IMMUTABLE_FL},
      {"append-only", plain / "pyoutput.rtf", FS_APPEND_FL},
      {"root's, in a sticky folder", shared / "pyoutput.rtf", 0},
  };
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  fs::create_directory(plain);
  fs::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  std::string notRun;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteEarlier(c.path, "earlier file");
    ASSERT_EQ(::chmod(c.path.c_str(), 0666), 0);
    if (c.flag != 0 && !flag(c.path, c.flag, true)) {
      notRun += std::string(notRun.empty() ? "" : ", ") + c.what;
      fs::remove(c.path);
      continue;
    }
    const std::string error = c.flag != 0 ? Said(Replace(c.path, "new")) : InChild([&] {
      return ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 ? Said(Replace(c.path, "new")) : "no user";
    });
    if (c.flag != 0) flag(c.path, c.flag, false);
    EXPECT_EQ(error, Said(FileError::System(EPERM)));
    EXPECT_EQ(testing::ReadFileBytes(c.path), "earlier file");
    EXPECT_EQ(Entries(c.path.parent_path()), std::set<std::string>{"pyoutput.rtf"});
    fs::remove(c.path);
  }
  if (!notRun.empty()) GTEST_SKIP() << "not run where the file system has no such flags: " << notRun;
}

TEST_F(FileReplacementTest, ReplacementKeepsTheEarlierPermissions) {
  const mode_t umask = ::umask(0);
  ::umask(umask);
  struct stat status {};
  ASSERT_EQ(Replace(target_, "new"), FileError());
  ASSERT_EQ(::stat(target_.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0666 & ~umask) << "a new file";

  ASSERT_EQ(::chmod(target_.c_str(), 0640), 0);
  ASSERT_EQ(Replace(target_, "newer"), FileError());
  ASSERT_EQ(::stat(target_.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u) << "an earlier file";
  EXPECT_EQ(testing::ReadFileBytes(target_), "newer");
}

// The earlier file's access control list and its user's attributes are
// kept, whatever the temporary file: without the list, the mode's group
// bits, which show the list's mask, would give the owning group what only a
// named user had. A run's record of a temporary is not the user's: the
// placed document carries none, also where the earlier file had one left.
TEST_F(FileReplacementTest, AccessListAndUserAttributesAreKept) {
  WriteEarlier(target_, "earlier");
  if (!SetList(target_, "u::rw-,u:65534:rw-,g::r--,m::rw-,o::---") ||
      ::setxattr(target_.c_str(), "user.note", "kept", 4, 0) != 0)
    GTEST_SKIP() << "the file system here keeps no access lists or user attributes";
  const std::string before = ListText(target_);
  ASSERT_NE(before.find("group::r--"), std::string::npos) << before;
  for (const auto temporary : {FileReplacement::Temporary::Unnamed, FileReplacement::Temporary::Named}) {
    FileReplacement file(target_, temporary);
    file.Write("new");
    EXPECT_TRUE(file.Commit()) << FileErrorReason(file.Error());
    EXPECT_EQ(ListText(target_), before);
    EXPECT_EQ(Note(target_), "kept");
    EXPECT_LT(::getxattr(target_.c_str(), kTemporaryRecord, nullptr, 0), 0);
    Record(target_, "pyoutput.rtf");
  }
}

// The earlier file is opened for its attributes before the temporary file
// is made; where it cannot be, nothing is replaced, rather than a new file
// without its access list and user attributes and with what the folder's
// default list gives a new file (here: nobody may read and write). Under
// every limit of open files, from none to a few past the first that lets
// the run replace the file, the run keeps the earlier file or gives the
// new one all of the earlier one's attributes, whether it had a list of its
// own or not. A file its user may write but not read
// cannot be opened by that user: refused, as nobody (as the test's own user
// without root).
TEST_F(FileReplacementTest, EarlierFileWhoseAttributesCannotBeReadIsKept) {
  acl_t defaults = acl_from_text("u::rwx,u:65534:rw-,g::r-x,m::rwx,o::r-x");
  const bool held = defaults && acl_set_file(dir_.c_str(), ACL_TYPE_DEFAULT, defaults) == 0;
  acl_free(defaults);
  // The earlier file, made anew with the list given and a user attribute.
  auto earlier = [this](const char* list) {
    fs::remove(target_);
    WriteEarlier(target_, "earlier");
    return SetList(target_, list) && ::setxattr(target_.c_str(), "user.note", "kept", 4, 0) == 0;
  };
  if (!held || !earlier("u::rw-,g::r--,o::---"))
    GTEST_SKIP() << "the file system here keeps no access lists or user attributes";
  for (const char* list : {"u::rw-,u:65534:r--,g::r--,m::r--,o::---", "u::rw-,g::r--,o::---"}) {
    SCOPED_TRACE(list);
    int kept = 0, replaced = 0;
    for (rlim_t limit = 1; replaced < 4 && limit <= 1024; ++limit) {
      SCOPED_TRACE(limit);
      ASSERT_TRUE(earlier(list));
      const std::string before = ListText(target_);
      const std::string error = InChild([&] {
        const rlimit descriptors{limit, limit};
        return ::setrlimit(RLIMIT_NOFILE, &descriptors) == 0 ? Said(Replace(target_, "new")) : "no limit";
      });
      EXPECT_EQ(Entries(), std::set<std::string>{"pyoutput.rtf"});
      EXPECT_EQ(ListText(target_), before);
      EXPECT_EQ(Note(target_), "kept");
      EXPECT_EQ(testing::ReadFileBytes(target_), error.empty() ? "new" : "earlier") << error;
      ++(error.empty() ? replaced : kept);
    }
    EXPECT_GT(kept, 0);
    EXPECT_GT(replaced, 0);
  }

  const bool root = ::geteuid() == 0;
  ASSERT_TRUE(earlier("u::rw-,g::r--,o::---"));
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(target_.c_str(), 0200), 0);
  if (root) ASSERT_EQ(::chown(target_.c_str(), kNobody, kNobody), 0);
  const std::string error = InChild([&] {
    return !root || (::setgid(kNobody) == 0 && ::setuid(kNobody) == 0) ? Said(Replace(target_, "new")) : "no user";
  });
  EXPECT_EQ(error, Said({FileError::Kind::kUnreadableAttributes, EACCES}));
  ASSERT_EQ(::chmod(target_.c_str(), 0600), 0);
  EXPECT_EQ(testing::ReadFileBytes(target_), "earlier");
  EXPECT_EQ(Note(target_), "kept");
  EXPECT_EQ(Entries(), std::set<std::string>{"pyoutput.rtf"});
}

// An earlier file that another program removes, and makes anew, while the
// document is written to its path: where it is gone between the look at
// the path and the opening of the file for its attributes, there are none
// to lose, and the run goes on as for a new file. No run fails, for that
// reason or any other, and none leaves anything beside the file. The runs
// that found the file gone at that opening are counted: at least one must
// have, or the race was never run (the runs go on, for 20 seconds at most,
// until one has).
TEST_F(FileReplacementTest, EarlierFileThatVanishesMeanwhileFailsNoRun) {
  static std::atomic<int> goneAtOpening{0};
  const auto systemOpenAt = test_seams::openAt;
  test_seams::openAt = [](int folder, const char* name, int flags) {
    const int fd = ::openat(folder, name, flags);
    const int error = errno;
    if (fd < 0 && (error == ENOENT || error == ELOOP)) ++goneAtOpening;
    errno = error;
    return fd;
  };
  std::atomic<bool> stop{false};
  std::thread remaker([&] {
    while (!stop) {
      ::unlink(target_.c_str());
      WriteEarlier(target_, "made anew");
    }
  });
  int wrongReasons = 0, otherFailures = 0;
  FileError other;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (int run = 0; run < 1000 || (goneAtOpening == 0 && std::chrono::steady_clock::now() < deadline); ++run) {
    const FileError error = Replace(target_, "new document");
    if (error.kind == FileError::Kind::kUnreadableAttributes) ++wrongReasons;
    else if (error) ++otherFailures, other = error;
  }
  stop = true;
  remaker.join();
  test_seams::openAt = systemOpenAt;
  EXPECT_GT(goneAtOpening, 0) << "no run found the earlier file gone when it opened it";
  EXPECT_EQ(wrongReasons, 0);
  EXPECT_EQ(otherFailures, 0) << ::testing::PrintToString(other);
  EXPECT_EQ(Entries(), std::set<std::string>{"pyoutput.rtf"});
}

// What another program puts at the path, or at what it leads to, just
// before a run opens what the walk found there: the earlier file (for its
// attributes), a FIFO, or a stream the run opens anew. What came is said as
// the commit says what comes meanwhile: a folder is a folder, a socket, a
// link, a FIFO or device, or a regular file where none was to be replaced
// is no regular file to replace; a FIFO or stream that is gone is gone. An
// earlier file that is gone or replaced by a file or a link is replaced
// all the same. What came is left as it came, and nothing is written into it.
TEST_F(FileReplacementTest, WhatComesBeforeTheOpeningIsSaidAsTheCommitSaysIt) {
  static std::function<void()> comes;
  const auto systemOpenAt = test_seams::openAt;
  test_seams::openAt = [](int folder, const char* name, int flags) {
    if (comes) std::exchange(comes, {})();
    return ::openat(folder, name, flags);
  };
  enum class Stands { kFile, kFifo, kFifoWithoutReader, kStream };  // what the walk finds
  enum class Comes { kNothing, kLink, kFifo, kSocket, kFile, kFolder };
  const FileError notAFile = FileError::Kind::kNotAFile, folder = FileError::System(EISDIR);
  const struct {
    Stands stands;
    Comes comes;
    FileError error;  // none: written
  } cases[] = {
      {Stands::kFile, Comes::kNothing, {}},
      {Stands::kFile, Comes::kLink, {}},
      {Stands::kFile, Comes::kFile, {}},
      {Stands::kFile, Comes::kFifo, notAFile},
      {Stands::kFile, Comes::kSocket, notAFile},
      {Stands::kFile, Comes::kFolder, folder},
      {Stands::kFifo, Comes::kFifo, {}},
      {Stands::kFifo, Comes::kNothing, FileError::System(ENOENT)},
      {Stands::kFifo, Comes::kLink, notAFile},
      {Stands::kFifo, Comes::kSocket, notAFile},
      {Stands::kFifo, Comes::kFile, notAFile},
      {Stands::kFifo, Comes::kFolder, folder},
      {Stands::kFifoWithoutReader, Comes::kFifo, FileError::Kind::kNoReader},
      {Stands::kFifoWithoutReader, Comes::kSocket, notAFile},
      {Stands::kStream, Comes::kSocket, notAFile},
      {Stands::kStream, Comes::kNothing, FileError::System(EBADF)},
  };
  const char* stands[] = {"a file", "a FIFO", "a FIFO without a reader", "a stream"};
  const char* coming[] = {"nothing", "a link", "a FIFO", "a socket", "a file", "a folder"};
  const std::string document = "new document";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(stands[static_cast<int>(c.stands)]) + ", then " + coming[static_cast<int>(c.comes)]);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    WriteEarlier(dir_ / "elsewhere.rtf", "elsewhere");
    std::vector<int> held;  // FIFO readers, and the stream
    const bool reader = c.stands != Stands::kFifoWithoutReader;
    auto fifo = [&] {
      ASSERT_EQ(::mkfifo(target_.c_str(), 0600), 0);
      if (reader) held.push_back(::open(target_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    };
    int stream = -1;
    if (c.stands == Stands::kFile) WriteEarlier(target_, "earlier file");
    if (c.stands == Stands::kFifo || c.stands == Stands::kFifoWithoutReader) fifo();
    if (c.stands == Stands::kStream) {
      WriteEarlier(dir_ / "stream.rtf", "stream");
      held.push_back(stream = ::open((dir_ / "stream.rtf").c_str(), O_RDONLY | O_CLOEXEC));
      fs::create_symlink("/proc/self/fd/" + std::to_string(stream), target_);
    }
    comes = [&] {
      if (c.stands == Stands::kStream) {
        // What the stream's descriptor stands for changes.
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (c.comes == Comes::kSocket) ::dup3(socket, stream, O_CLOEXEC);
        else ::close(stream);
        ::close(socket);
        return;
      }
      fs::remove(target_);
      switch (c.comes) {
        case Comes::kNothing: break;
        case Comes::kLink: fs::create_symlink("elsewhere.rtf", target_); break;
        case Comes::kFifo: fifo(); break;
        case Comes::kSocket: ASSERT_TRUE(testing::MakeSocket(target_)); break;
        case Comes::kFile: WriteEarlier(target_, "came meanwhile"); break;
        case Comes::kFolder: fs::create_directory(target_); break;
      }
    };
    const auto cameType = [&] { return fs::symlink_status(target_).type(); };
    fs::file_type came = fs::file_type::none;
    {
      FileReplacement file(target_, FileReplacement::Temporary::Unnamed,
                           reader ? FileReplacement::NoReader::Wait : FileReplacement::NoReader::Fail);
      came = cameType();
      file.Write(document);
      file.Commit();
      EXPECT_EQ(file.Error(), c.error);
    }
    const bool replaced = c.stands == Stands::kFile && !c.error;
    if (replaced) {
      EXPECT_EQ(testing::ReadFileBytes(target_), document);
    } else {
      EXPECT_EQ(cameType(), came) << "what came was replaced";
      if (came == fs::file_type::regular) EXPECT_EQ(testing::ReadFileBytes(target_), "came meanwhile");
    }
    if (c.stands == Stands::kFifo && !held.empty()) {
      char buffer[256];
      const ssize_t n = ::read(held.back(), buffer, sizeof buffer);
      EXPECT_EQ(n > 0 ? std::string(buffer, n) : "", c.error ? "" : document);
    }
    EXPECT_EQ(testing::ReadFileBytes(dir_ / "elsewhere.rtf"), "elsewhere");
    std::set<std::string> expected{"elsewhere.rtf"};
    if (came != fs::file_type::not_found || replaced) expected.insert("pyoutput.rtf");
    if (c.stands == Stands::kStream) expected.insert("stream.rtf");
    EXPECT_EQ(Entries(), expected);
    for (const int fd : held) ::close(fd);
  }
  test_seams::openAt = systemOpenAt;
}

// Another program puts a file, nothing, a link, a FIFO it reads, or a socket
// at the path, one after another as fast as it can, while runs write to it:
// a run that fails says what came as the commit says it (no regular file to
// replace, or nothing there), or that the FIFO has no reader, or had one
// that went away; never what a reason of what was there before would say
// (attributes that cannot be read, too many links, a busy file), nor the
// system's words alone. The runs do not wait for a FIFO's reader, which
// the other program may close before a waiting run is let in.
TEST_F(FileReplacementTest, WhatComesMeanwhileIsSaidInEveryRace) {
  const auto earlierPipeAction = std::signal(SIGPIPE, SIG_IGN);
  WriteEarlier(dir_ / "elsewhere.rtf", "elsewhere");
  std::atomic<bool> stop{false};
  std::thread replacer([&] {
    int reader = -1;
    for (int turn = 0; !stop; ++turn) {
      ::unlink(target_.c_str());
      if (reader >= 0) ::close(std::exchange(reader, -1));
      switch (turn % 5) {
        case 0: {
          // Not held where a FIFO a run put back stands there again.
          const int file = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0644);
          if (file >= 0) (void)!::write(file, "file", 4), ::close(file);
          break;
        }
        case 1: break;
        case 2: (void)::symlink("elsewhere.rtf", target_.c_str()); break;
        case 3:
          if (::mkfifo(target_.c_str(), 0600) == 0) reader = ::open(target_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
          break;
        case 4: (void)testing::MakeSocket(target_); break;
      }
    }
    if (reader >= 0) ::close(reader);
  });
  const std::set<std::string> fitting = {Said(FileError::Kind::kNotAFile), Said(FileError::System(ENOENT)),
                                         Said(FileError::Kind::kNoReader), Said(FileError::System(EPIPE))};
  std::map<std::string, int> unfitting;
  int failed = 0;
  for (int run = 0; run < 3000; ++run) {
    FileReplacement file(target_, FileReplacement::Temporary::Unnamed, FileReplacement::NoReader::Fail);
    file.Write("new document");
    file.Commit();
    const FileError error = file.Error();
    failed += error ? 1 : 0;
    if (error && !fitting.contains(Said(error))) ++unfitting[FileErrorReason(error)];
  }
  stop = true;
  replacer.join();
  std::signal(SIGPIPE, earlierPipeAction);
  EXPECT_GT(failed, 0);
  EXPECT_EQ(unfitting, (std::map<std::string, int>{}));
}

// A caller that must be able to give up (the desktop program, on a close):
// a FIFO or pipe whose reader reads nothing holds the write only until the
// caller says so; one whose reader reads gets every byte in order; a file's
// commit looks once more just before the exchange, and giving up there
// keeps the earlier file and leaves nothing.
TEST_F(FileReplacementTest, ACallerThatGivesUpEndsEveryWait) {
  std::string document;
  for (int i = 0; document.size() < 3 * FileReplacement::kBufferSize; ++i) document += std::to_string(i) + ",";
  struct Output {
    const char* what;
    bool shared;  // this process's own pipe, through /proc/self/fd
  } outputs[] = {{"FIFO", false}, {"this process's pipe", true}};
  for (const Output& output : outputs) {
    for (const bool reads : {true, false}) {
      SCOPED_TRACE(std::string(output.what) + (reads ? ", read" : ", not read"));
      fs::remove_all(dir_);
      fs::create_directories(dir_);
      int reading = -1, writing = -1;
      if (output.shared) {
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        reading = ends[0];
        writing = ends[1];
        fs::create_symlink("/proc/self/fd/" + std::to_string(writing), target_);
      } else {
        ASSERT_EQ(::mkfifo(target_.c_str(), 0600), 0);
        reading = ::open(target_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      }
      std::future<std::string> reader;
      if (reads) {
        reader = std::async(std::launch::async, [reading] {
          std::string bytes;
          char buffer[4096];
          for (pollfd p{reading, POLLIN, 0}; ::poll(&p, 1, 5000) > 0;) {
            const ssize_t n = ::read(reading, buffer, sizeof buffer);
            if (n <= 0) break;
            bytes.append(buffer, static_cast<std::size_t>(n));
          }
          return bytes;
        });
      }
      // Gives up once the reader that reads nothing has let the pipe fill:
      // the write waits on it then.
      const int capacity = ::fcntl(reading, F_GETPIPE_SZ);
      auto full = [&] {
        int queued = 0;
        return ::ioctl(reading, FIONREAD, &queued) == 0 && queued >= capacity;
      };
      const auto start = std::chrono::steady_clock::now();
      bool written = false;
      bool committed = false;
      FileError error;
      {
        FileReplacement file(target_, FileReplacement::Temporary::Unnamed, FileReplacement::NoReader::Fail);
        file.StopWhen([&] { return !reads && full(); });
        written = file.Write(document);
        committed = file.Commit();
        error = file.Error();
      }
      if (writing >= 0) ::close(writing);
      EXPECT_EQ(written && committed, reads);
      if (reads) {
        EXPECT_TRUE(reader.get() == document);
      } else {
        EXPECT_EQ(error, FileError::Kind::kStopped);
        EXPECT_TRUE(full());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
      }
      ::close(reading);
    }
  }

  for (const auto temporary : {FileReplacement::Temporary::Unnamed, FileReplacement::Temporary::Named}) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    WriteEarlier(target_, "earlier file");
    FileReplacement file(target_, temporary);
    bool giveUp = false;
    file.StopWhen([&] { return giveUp; });
    EXPECT_TRUE(file.Write(document));  // a file's writes do not wait on anyone
    giveUp = true;
    EXPECT_FALSE(file.Commit());
    EXPECT_FALSE(file.Placed());
    EXPECT_EQ(file.Error(), FileError::Kind::kStopped);
    EXPECT_EQ(testing::ReadFileBytes(target_), "earlier file");
    EXPECT_EQ(Entries(), std::set<std::string>{"pyoutput.rtf"});
  }
}

// Many small blocks, an empty one and one larger than the buffer arrive in
// order, across the buffer's edges.
TEST_F(FileReplacementTest, StreamedBlocksArriveInOrder) {
  for (const auto temporary : {FileReplacement::Temporary::Unnamed, FileReplacement::Temporary::Named}) {
    WriteEarlier(target_, std::string(5'000'000, '-'));
    std::string expected;
    FileReplacement file(target_, temporary);
    auto write = [&](const std::string& block) {
      expected += block;
      ASSERT_TRUE(file.Write(block));
    };
    for (int i = 0; i < 3000; ++i) write("line " + std::to_string(i) + std::string(i % 700, 'a' + i % 26) + "\r\n");
    write("");
    write(std::string(FileReplacement::kBufferSize + 12345, 'z'));
    write("end\r\n");
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(file.Error(), FileError());
    EXPECT_TRUE(testing::ReadFileBytes(target_) == expected);
    EXPECT_EQ(Entries(), std::set<std::string>{"pyoutput.rtf"});
  }
}

}  // namespace
}  // namespace quillet
