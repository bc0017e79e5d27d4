// A file the user names to be read is walked as an output path is: a link
// that the system's protected_symlinks rule would not follow is not
// followed, whoever reads; every other way to an input works as it did.
#include "app/core/files/input_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "app/core/test_seams.h"
#include "tests/support/file_error_printing.h"
#include "tests/support/other_users.h"
#include "tests/support/test_support.h"

namespace quillet {
namespace {

namespace fs = std::filesystem;
using testing::InChild;
using testing::kNobody;
using testing::MakeSocket;

// What went wrong, as a child process can tell the test: the error's kind
// and errno.
std::string Said(const FileError& error) {
  return "kind " + std::to_string(static_cast<int>(error.kind)) + ", errno " + std::to_string(error.number);
}

// What an opening gave: the bytes read, or what went wrong.
std::string Outcome(const fs::path& path, int flags = 0) {
  const InputFile input = OpenInputFile(path, flags);
  if (input.error) return Said(input.error);
  std::string bytes;
  char buffer[256];
  for (ssize_t n; (n = ::read(input.fd.Get(), buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
  return "read " + bytes;
}

void Write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// As the system's protected_symlinks rule reasons, a link on the way to the
// input (among its folders, at its name, or where a link there leads) that
// lies in a folder every user may write into that has the sticky bit is
// followed only where it belongs to the reader or to the folder's owner:
// else nothing is opened, for root too, whom nobody's link would lead to a
// file only root may read, for a document nobody then reads. Another
// user's link elsewhere is followed as the system follows it. In a user
// namespace that maps root alone, owners outside the map all show as
// 65534, and are not taken for one another. The links are made by child
// processes that have become their owners, in a mount namespace of the
// test's own.
TEST(InputFile, LinkInASharedFolderIsFollowedOnlyAsTheSystemWould) {
  if (::geteuid() != 0) GTEST_SKIP() << "making other users' links, and mounts of the test's own, need root";
  constexpr uid_t kOther = 4321;  // a user of no account of the machine's
  const testing::TemporaryFolder folder("quillet-input");
  const fs::path dir = folder.Path();
  const fs::path shared = dir / "shared", theirs = dir / "theirs", others = dir / "others", plain = dir / "plain",
                 secret = dir / "root-only/secret.txt", open = dir / "public.txt";
  enum class Reader { kRoot, kNobody, kRootMappedAlone };
  struct Link {
    fs::path at;
    std::string leadsTo;
    uid_t owner;
  };
  const FileError refused = FileError::Kind::kSharedFolderInputLink;
  struct Case {
    const char* what;
    std::vector<Link> links;
    fs::path input;
    std::string read;  // what is read; empty: refused
    Reader reader = Reader::kRoot;
  } cases[] = {
      {"nobody's link to root's file in a shared folder", {{shared / "in.txt", secret, kNobody}}, shared / "in.txt",
       ""},
      {"nobody's folder link in a shared folder", {{shared / "d", secret.parent_path(), kNobody}},
       shared / "d/secret.txt", ""},
      {"nobody's relative link in a shared folder", {{shared / "in.txt", "../root-only/secret.txt", kNobody}},
       shared / "in.txt", ""},
      {"nobody's link to nothing in a shared folder", {{shared / "in.txt", dir / "none.txt", kNobody}},
       shared / "in.txt", ""},
      {"root's link to nobody's link", {{shared / "in.txt", secret, kNobody}, {dir / "via.txt", shared / "in.txt", 0}},
       dir / "via.txt", ""},
      {"root's folder link to nobody's folder link",
       {{shared / "d", secret.parent_path(), kNobody}, {dir / "via", shared / "d", 0}}, dir / "via/secret.txt", ""},
      {"root's link in a shared folder", {{shared / "in.txt", secret, 0}}, shared / "in.txt", "secret"},
      {"root's relative link through \"..\"", {{dir / "in.txt", "shared/../root-only/secret.txt", 0}}, dir / "in.txt",
       "secret"},
      {"nobody's link in a folder without the sticky bit", {{plain / "in.txt", secret, kNobody}}, plain / "in.txt",
       "secret"},
      {"nobody's link in nobody's shared folder", {{theirs / "in.txt", secret, kNobody}}, theirs / "in.txt", "secret"},
      {"as nobody, root's link in root's shared folder", {{shared / "in.txt", open, 0}}, shared / "in.txt", "public",
       Reader::kNobody},
      {"as nobody, its own link in a shared folder", {{shared / "in.txt", open, kNobody}}, shared / "in.txt", "public",
       Reader::kNobody},
      {"as nobody, another user's link in a shared folder", {{shared / "in.txt", open, kOther}}, shared / "in.txt", "",
       Reader::kNobody},
      {"where only root is mapped, nobody's folder link in another user's shared folder",
       {{others / "d", secret.parent_path(), kNobody}}, others / "d/secret.txt", "", Reader::kRootMappedAlone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::PrivateMounts mounts(dir);
    ASSERT_EQ(mounts.Failure(), "");
    for (const auto& [made, mode, owner] :
         {std::tuple{shared, 01777, 0u}, std::tuple{theirs, 01777, kNobody}, std::tuple{others, 01777, kOther},
          std::tuple{plain, 0777, 0u}, std::tuple{secret.parent_path(), 0700, 0u}}) {
      fs::create_directory(made);
      ASSERT_EQ(::chmod(made.c_str(), mode), 0);
      ASSERT_EQ(::chown(made.c_str(), owner, owner), 0);
    }
    Write(secret, "secret");
    Write(open, "public");
    ASSERT_EQ(::chmod(open.c_str(), 0644), 0);
    for (const Link& link : c.links) ASSERT_EQ(testing::LinkAs(link.owner, link.leadsTo, link.at), "");
    const std::string outcome = c.reader == Reader::kRoot ? Outcome(c.input) : InChild([&] {
      if (c.reader == Reader::kNobody)
        return ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 ? Outcome(c.input) : "no user";
      // A user namespace that maps its root to the system's root alone.
      const int map = ::unshare(CLONE_NEWUSER) == 0 ? ::open("/proc/self/uid_map", O_WRONLY | O_CLOEXEC) : -1;
      const bool mapped = map >= 0 && ::write(map, "0 0 1", 5) == 5;
      if (map >= 0) ::close(map);
      return mapped ? Outcome(c.input) : "no namespace";
    });
    EXPECT_EQ(outcome, c.read.empty() ? Said(refused) : "read " + c.read);
  }
}

// Every other way to an input is opened as before: relative paths, "..",
// links of the reader's own, a process's descriptor (a pipe), a FIFO with a
// writer, a device; a folder, a socket, a closed descriptor, nothing, and
// links that lead nowhere are refused with their reasons.
TEST(InputFile, EveryOtherWayToAnInputIsOpenedAsBefore) {
  const testing::TemporaryFolder folder("quillet-input");
  const fs::path dir = folder.Path();
  Write(dir / "in.txt", "text");
  fs::create_directory(dir / "sub");
  fs::create_symlink("../in.txt", dir / "sub/link.txt");
  fs::create_symlink("sub", dir / "folder");
  fs::create_symlink("loop.txt", dir / "loop.txt");
  fs::create_symlink("none.txt", dir / "dangling.txt");
  ASSERT_TRUE(MakeSocket(dir / "socket"));
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  ASSERT_EQ(::write(ends[1], "piped", 5), 5);
  ::close(ends[1]);
  const int closed = 900;  // above any the run opens on its way
  ASSERT_LT(::fcntl(closed, F_GETFD), 0);
  const std::string pipe = "/proc/self/fd/" + std::to_string(ends[0]);
  const struct {
    fs::path path;
    std::string outcome;
  } cases[] = {
      {dir / "in.txt", "read text"},
      {dir / "sub/../in.txt", "read text"},
      {dir / "sub/link.txt", "read text"},
      {dir / "folder/link.txt", "read text"},
      {pipe, "read piped"},
      {"/dev/null", "read "},
      {dir / "fifo", "read through a FIFO"},
      {dir / "sub", Said(FileError::System(EISDIR))},
      {dir / "folder", Said(FileError::System(EISDIR))},
      {dir / "socket", Said(FileError::Kind::kSocketInput)},
      {"/proc/self/fd/" + std::to_string(closed), Said(FileError::System(EBADF))},
      {dir / "none.txt", Said(FileError::System(ENOENT))},
      {dir / "dangling.txt", Said(FileError::System(ENOENT))},
      {dir / "loop.txt", Said(FileError::System(ELOOP))},
  };
  for (const auto& c : cases) {
    std::thread writer;
    if (c.path == dir / "fifo") writer = std::thread([&] { Write(dir / "fifo", "through a FIFO"); });
    EXPECT_EQ(Outcome(c.path), c.outcome) << c.path;
    if (writer.joinable()) writer.join();
  }
  ::close(ends[0]);
  // Opened without waiting, a FIFO without a writer does not hold the opening.
  EXPECT_EQ(Outcome(dir / "fifo", O_NONBLOCK), "read ");
}

// What comes to the input's name between the walk and the opening, as
// another program may put it there: the opening follows no link that came
// (the next run walks it) and says what came; a file that came is read.
TEST(InputFile, WhatComesBeforeTheOpeningIsSaid) {
  const testing::TemporaryFolder folder("quillet-input");
  const fs::path dir = folder.Path();
  const fs::path input = dir / "in.txt";
  Write(dir / "elsewhere.txt", "elsewhere");
  static std::function<void()> comes;
  const auto systemOpenAt = test_seams::openAt;
  test_seams::openAt = [](int folder, const char* name, int flags) {
    if (comes) std::exchange(comes, {})();
    return ::openat(folder, name, flags);
  };
  const struct {
    const char* what;
    std::function<void()> come;
    std::string outcome;
  } cases[] = {
      {"nothing", [] {}, Said(FileError::System(ENOENT))},
      {"a link", [&] { fs::create_symlink(dir / "elsewhere.txt", input); }, Said(FileError::Kind::kInputChanged)},
      {"a socket", [&] { ASSERT_TRUE(MakeSocket(input)); }, Said(FileError::Kind::kSocketInput)},
      {"a folder", [&] { fs::create_directory(input); }, Said(FileError::System(EISDIR))},
      {"another file", [&] { Write(input, "another"); }, "read another"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Write(input, "text");
    comes = [&] {
      fs::remove(input);
      c.come();
    };
    EXPECT_EQ(Outcome(input), c.outcome);
    fs::remove_all(input);
  }
  test_seams::openAt = systemOpenAt;
}

}  // namespace
}  // namespace quillet
