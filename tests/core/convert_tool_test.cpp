// The command-line converter: the encodings it reads, and what it says when
// it cannot do its job.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/acl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>

#include "tests/support/file_locks.h"
#include "tests/support/test_support.h"

namespace {

using quillet::testing::RunShell;
using Outcome = quillet::testing::ShellOutcome;

// Runs the converter through the shell, after `prefix` (e.g. a ulimit).
Outcome RunConverter(const std::string& arguments, const std::string& prefix = "") {
  return RunShell(prefix + "exec " + std::string(QUILLET_BINARY_DIR) + "/quillet-convert " + arguments);
}

std::string Shell(const std::string& command) { return RunShell(command).output; }

TEST(ConvertTool, InputItCannotReadIsReportedWithItsReason) {
  const quillet::testing::TemporaryFolder folder("quillet-convert-tool");
  const std::filesystem::path& dir = folder.Path();
  const std::string socketPath = (dir / "socket").string();
  const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const struct {
    std::string input;
    std::string reason;
  } cases[] = {
      {dir.string(), "这是一个文件夹，不是文件。"},
      {(dir / "missing.txt").string(), "文件或文件夹不存在。"},
      {socketPath, "这是一个套接字，不是文件，不能读取。"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = RunConverter("--option 2 '" + c.input + "' '" + (dir / "out.rtf").string() + "'");
    EXPECT_EQ(outcome.status, 1) << c.input;
    EXPECT_EQ(outcome.output, "quillet-convert: cannot read " + c.input + ": " + c.reason + "\n");
  }
  ::close(listening);
  EXPECT_FALSE(std::filesystem::exists(dir / "out.rtf"));
  EXPECT_EQ(RunConverter("--option 3 a b").status, 2);
}

// Without --utf8 the input is read as the program opens a text file; with
// it, as UTF-8 whatever it holds. The byte-order mark is not part of the text.
TEST(ConvertTool, ReadsUtf8AndCodePage936Inputs) {
  const quillet::testing::TemporaryFolder folder("quillet-convert-encodings");
  const std::filesystem::path& dir = folder.Path();
  auto write = [&](const char* name, const std::string& bytes) {
    std::FILE* file = std::fopen((dir / name).c_str(), "wb");
    ASSERT_TRUE(file);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  };
  auto convert = [&](const char* name, const char* flags) {
    const std::string out = (dir / "out.rtf").string();
    EXPECT_EQ(RunConverter(std::string("--option 1 ") + flags + " '" + (dir / name).string() +
                           "' '" + out + "'")
                  .status,
              0)
        << name;
    std::FILE* file = std::fopen(out.c_str(), "rb");
    std::string bytes;
    if (!file) return bytes;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
    std::fclose(file);
    return bytes;
  };
  write("gbk.txt", "begin\xD6\xD0\xCE\xC4" "end");  // 中文 in code page 936
  write("utf8.txt", "begin\xE4\xB8\xAD\xE6\x96\x87" "end");
  write("marked.txt", "\xEF\xBB\xBF" "begin\xE4\xB8\xAD\xE6\x96\x87" "end");
  const std::string expected = convert("gbk.txt", "");
  EXPECT_NE(expected.find("\\u20013?"), std::string::npos);  // 中 in a pinyin font
  EXPECT_EQ(convert("utf8.txt", ""), expected);
  EXPECT_EQ(convert("marked.txt", ""), expected);
  EXPECT_EQ(convert("marked.txt", "--utf8"), expected);
  EXPECT_NE(convert("gbk.txt", "--utf8"), expected);
}

// Under a limit on its address space the converter either converts or says
// that memory ran out, leaving the earlier file as it was and nothing else;
// it never aborts. The limits reach from too little to load the table to
// enough to convert, so that memory runs out at different stages.
TEST(ConvertTool, MemoryRunningOutIsReportedAndKeepsTheEarlierFile) {
  namespace fs = std::filesystem;
  const quillet::testing::TemporaryFolder folder("quillet-convert-memory");
  const fs::path& dir = folder.Path();
  std::string text = "begin\n";
  for (int i = 0; i < 200; ++i) text += "\xE4\xB8\xAD\xE6\x96\x87\xE7\x9A\x84\xE6\x8B\xBC\xE9\x9F\xB3\xE3\x80\x82\n";
  text += "end\n";
  std::ofstream(dir / "in.txt", std::ios::binary) << text;
  const std::string out = (dir / "out.rtf").string();
  int failures = 0;
  for (int megabytes = 60; megabytes <= 380; megabytes += 40) {
    SCOPED_TRACE(std::to_string(megabytes) + " MB");
    std::ofstream(out, std::ios::binary) << "earlier file";
    const Outcome outcome = RunConverter("--option 2 --utf8 '" + (dir / "in.txt").string() + "' '" + out + "'",
                                         "ulimit -v " + std::to_string(megabytes * 1024) + " && ");
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"in.txt", "out.rtf"}));
    std::ifstream file(out, std::ios::binary);
    const std::string start(std::istreambuf_iterator<char>(file), {});
    if (outcome.status == 0) {
      EXPECT_EQ(outcome.output, "");
      EXPECT_TRUE(start.starts_with("{\\rtf1")) << start.substr(0, 40);
    } else {
      ++failures;
      EXPECT_EQ(outcome.status, 1);
      EXPECT_EQ(outcome.output, "quillet-convert: cannot write " + out + ": 内存不足。\n");
      EXPECT_EQ(start, "earlier file");
    }
  }
  EXPECT_GT(failures, 0);
}

// An input changed after its encoding was chosen is refused at the end of
// the run: appended to, or written through a shared mapping made before the
// run, which moves none of its times. The output is a FIFO, which the
// converter opens only once the encoding is chosen; its document is many
// times what it holds in memory, so it cannot read its input to the end
// before the FIFO is read. The change falls between the two reads without a
// race.
TEST(ConvertTool, AnInputChangedDuringTheRunIsRefused) {
  namespace fs = std::filesystem;
  std::string text;
  for (int i = 0; i < 230000; ++i) text += "\xE4\xB8\xAD\xE6\x96\x87\xE7\x9A\x84\xE6\x8B\xBC\xE9\x9F\xB3\xE3\x80\x82\n";
  // 4 MB of 中文的拼音。 in UTF-8, then 中文， in code page 936 after or over
  // its first characters.
  const std::string codePage = "\xD6\xD0\xCE\xC4\xA3\xAC";
  for (const bool mapped : {false, true}) {
    SCOPED_TRACE(mapped ? "through a mapping" : "appended");
    const quillet::testing::TemporaryFolder folder("quillet-convert-changed");
    const fs::path input = folder / "in.txt";
    const fs::path fifo = folder / "out.rtf";
    std::ofstream(input, std::ios::binary) << text;
    char* mapping = nullptr;
    if (mapped) {
      const int fd = ::open(input.c_str(), O_RDWR | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      void* at = ::mmap(nullptr, text.size(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      ::close(fd);
      ASSERT_NE(at, MAP_FAILED);
      mapping = static_cast<char*>(at);
      mapping[0] = text[0];  // written once before the run, and so writable
    }
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Outcome outcome{-1, {}};
    std::thread run([&] {
      outcome = RunConverter("--option 1 '" + input.string() + "' '" + fifo.string() + "'");
      ::close(::open(fifo.c_str(), O_RDWR | O_CLOEXEC));  // lets the reader below on if it never opened
    });
    const int document = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
    if (mapped) codePage.copy(mapping, codePage.size());
    else std::ofstream(input, std::ios::app | std::ios::binary) << codePage;
    char buffer[1 << 16];
    while (document >= 0 && ::read(document, buffer, sizeof buffer) > 0) {
    }
    if (document >= 0) ::close(document);
    run.join();
    if (mapping) ::munmap(mapping, text.size());
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.output, "quillet-convert: cannot read " + input.string() + ": 输入文件在转换时被改动了，请再转换一次。\n");
  }
}

// A folder of the test's own, with paths as the shell is given them.
class TestFolder : public quillet::testing::TemporaryFolder {
 public:
  TestFolder() : TemporaryFolder("quillet-convert") {}
  const std::filesystem::path& path() const { return Path(); }
  std::string operator/(const char* name) const { return (Path() / name).string(); }
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Path())) names.insert(entry.path().filename().string());
    return names;
  }
};

std::string Bytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// An OUTPUT whose link leads into /proc/self/fd is the caller's stream: the
// document goes where the stream goes and the link stays; a reader that went
// away, with SIGPIPE ignored, is reported in Chinese.
TEST(ConvertTool, OutputThatIsTheCallersStreamIsWrittenInto) {
  const TestFolder dir;
  ASSERT_FALSE(dir.path().empty());
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "\xE4\xB8\xAD\xE6\x96\x87\n";  // 中文
  Write(dir / "in.txt", text);
  std::filesystem::create_symlink("/proc/self/fd/1", dir / "so");
  const std::string arguments = "--option 1 --utf8 in.txt ";
  Write(dir / "redirected.rtf", "earlier file");
  const std::string convert = "cd '" + dir.path().string() + "' && " + QUILLET_BINARY_DIR + "/quillet-convert " + arguments;
  ASSERT_EQ(Shell(convert + "ref.rtf"), "");
  EXPECT_EQ(Shell(convert + "so 2>err.txt > redirected.rtf; echo $?"), "0\n") << Bytes(dir / "err.txt");
  EXPECT_TRUE(Bytes(dir / "redirected.rtf") == Bytes(dir / "ref.rtf"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "so"));

  EXPECT_EQ(Shell("trap '' PIPE; { " + convert + "so 2>err.txt; echo $? > status.txt; } | head -c 1 >/dev/null"), "");
  EXPECT_EQ(Bytes(dir / "status.txt"), "1\n");
  EXPECT_EQ(Bytes(dir / "err.txt"), "quillet-convert: cannot write so: 读取输出的一方已经关闭。\n");

  // A stream the run was started without is no stream to read or write,
  // and a name that is no descriptor's ("01") leads to none.
  const struct {
    const char* command;
    const char* said;
  } closed[] = {
      {"/dev/stdin redirected.rtf <&-", "cannot read /dev/stdin: 这个流没有打开。"},
      {"in.txt so >&-", "cannot write so: 这个流没有打开。"},
      {"in.txt /dev/fd/01", "cannot write /dev/fd/01: 这个流没有打开。"},
  };
  for (const auto& c : closed) {
    Write(dir / "redirected.rtf", "earlier file");
    const std::string command = "cd '" + dir.path().string() + "' && " + QUILLET_BINARY_DIR +
                                "/quillet-convert --option 1 --utf8 " + c.command + " 2>err.txt; echo $?";
    EXPECT_EQ(Shell(command), "1\n") << c.command;
    EXPECT_EQ(Bytes(dir / "err.txt"), std::string("quillet-convert: ") + c.said + "\n") << c.command;
    EXPECT_EQ(Bytes(dir / "redirected.rtf"), "earlier file") << c.command;
  }
}

// What the document would be written into in place (the caller's stream, a
// device) and is the input file itself is refused at once: nothing written,
// the input as it was. Converting a file into its own path replaces it, as
// any regular file at the output is replaced.
TEST(ConvertTool, OutputThatIsTheInputIsRefusedUnlessReplaced) {
  const TestFolder dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string text = "begin\n\xE4\xB8\xAD\xE6\x96\x87\nend\n";
  Write(dir / "in.txt", text);
  const std::string convert = "cd '" + dir.path().string() + "' && " + QUILLET_BINARY_DIR + "/quillet-convert --option 1 ";
  ASSERT_EQ(Shell(convert + "in.txt ref.rtf"), "");
  const std::string refused = "输出和输入是同一个文件，写入会破坏输入，所以没有写入。";
  const bool root = ::geteuid() == 0;
  if (root) ASSERT_EQ(::mknod((dir / "device").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  const struct {
    const char* arguments;
    std::string said;   // "": converted
    std::string after;  // what in.txt holds afterwards
    bool needsRoot = false;
  } cases[] = {
      {"in.txt /dev/stdout >> in.txt", "/dev/stdout: " + refused, text},
      {"in.txt /dev/stdout 1<> in.txt", "/dev/stdout: " + refused, text},
      {"device device", "device: " + refused, text, true},
      {"in.txt in.txt", "", Bytes(dir / "ref.rtf")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    if (c.needsRoot && !root) continue;  // making a device needs root
    Write(dir / "in.txt", text);
    EXPECT_EQ(Shell(convert + c.arguments + " 2>err.txt; echo $?"), c.said.empty() ? "0\n" : "1\n");
    EXPECT_EQ(Bytes(dir / "err.txt"), c.said.empty() ? "" : "quillet-convert: cannot write " + c.said + "\n");
    EXPECT_TRUE(Bytes(dir / "in.txt") == c.after);
  }
}

// Files beside the output that only look like a run's temporaries are the
// user's or another program's, and stay: names a user gives a copy, a
// safe save's mkstemp temporary that its program is about to put in place,
// also where they have stood unchanged for long. The document the run
// placed is then free for another process to lock, as a word processor
// opening it for editing does (the run's lock ended with it).
TEST(ConvertTool, FilesThatOnlyLookLikeItsTemporariesStay) {
  const TestFolder dir;
  ASSERT_FALSE(dir.path().empty());
  Write(dir / "in.txt", "begin\n\xE4\xB8\xAD\xE6\x96\x87\nend\n");
  Write(dir / "out.rtf", "earlier file");
  const std::set<std::string> alike = {".out.rtf.20261218.tmp", ".out.rtf.backup01.tmp", ".out.rtf.aaaaaaaa.tmp",
                                       ".out.rtf.k3j2h1xq.tmp"};
  for (const std::string& name : alike) {
    Write(dir / name.c_str(), "the user's");
    const timespec old[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 24 * 60 * 60, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / name.c_str()).c_str(), old, 0), 0);
  }
  const std::string convert = "cd '" + dir.path().string() + "' && " + QUILLET_BINARY_DIR + "/quillet-convert --option 1 ";
  EXPECT_EQ(Shell(convert + "in.txt out.rtf 2>&1; echo $?"), "0\n");
  std::set<std::string> expected = alike;
  expected.insert({"in.txt", "out.rtf"});
  EXPECT_EQ(dir.Entries(), expected);
  for (const std::string& name : alike) EXPECT_EQ(Bytes(dir / name.c_str()), "the user's") << name;
  EXPECT_NE(Bytes(dir / "out.rtf"), "earlier file");
  EXPECT_EQ(quillet::testing::LockRefusal(dir / "out.rtf"), "");
}

// A failed sync before the new file takes the path's place fails the run
// and keeps the earlier file; one after (the folder's sync, the removal of
// the earlier file) fails it too, saying what is in place and what was left.
// The failures are injected into the system calls by strace.
TEST(ConvertTool, FailedSyncsAreReported) {
  if (RunShell("strace -f -o /dev/null true").status != 0) {
    GTEST_SKIP() << "strace cannot trace here";
  }
  const TestFolder dir;
  ASSERT_FALSE(dir.path().empty());
  Write(dir / "in.txt", "\xE4\xB8\xAD\xE6\x96\x87\n");
  const std::string convert = "cd '" + dir.path().string() + "' && strace -f -o /dev/null -e inject=";
  const std::string arguments = std::string(":error=EIO ") + QUILLET_BINARY_DIR + "/quillet-convert --option 1 in.txt out.rtf";
  ASSERT_EQ(RunShell(convert + "none" + arguments).status, 0);
  const std::string document = Bytes(dir / "out.rtf");
  const struct {
    const char* call;
    std::string message;  // after "quillet-convert: cannot write out.rtf: "
    bool placed;          // the new document is at the path
  } cases[] = {
      {"fdatasync", "读写磁盘时出错。", false},
      {"fsync", "新文档已在 out.rtf，但文件夹未能同步到磁盘，断电后新文档可能丢失（读写磁盘时出错）。", true},
      {"unlinkat", "新文档已在 out.rtf，但先前的文件未能删除，仍在 " + (dir / ".out.rtf.") , true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    Write(dir / "out.rtf", "earlier file");
    const Outcome outcome = RunShell(convert + c.call + arguments);
    EXPECT_EQ(outcome.status, 1);
    const std::string said = "quillet-convert: cannot write out.rtf: ";
    EXPECT_TRUE(outcome.output.starts_with(said + c.message)) << outcome.output;
    EXPECT_TRUE(Bytes(dir / "out.rtf") == (c.placed ? document : "earlier file"));
    const std::set<std::string> entries = dir.Entries();
    if (c.call != std::string("unlinkat")) {
      EXPECT_EQ(entries, (std::set<std::string>{"in.txt", "out.rtf"}));
      continue;
    }
    // The earlier file is where the message says.
    ASSERT_EQ(entries.size(), 3u);
    const std::string left = *entries.begin();  // '.' sorts first
    EXPECT_EQ(outcome.output, said + "新文档已在 out.rtf，但先前的文件未能删除，仍在 " + (dir / left.c_str()) + "（读写磁盘时出错）。\n");
    EXPECT_EQ(Bytes(dir / left.c_str()), "earlier file");
  }
}

// A run held by strace for three seconds at its removal of the earlier
// file, which then stands under a hidden name, recorded, unchanged for a day
// (as a user's document often is): a second run to the same path that comes
// meanwhile, itself held at its exchange until the first has removed what it
// removes, does not take the earlier file for left, and the first run does
// not remove the second's hidden name. Both exit 0, the second's document
// stands at the path, nothing beside it.
TEST(ConvertTool, SecondRunDuringTheRemovalOfTheEarlierFileLosesNothing) {
  if (RunShell("strace -f -o /dev/null true").status != 0) GTEST_SKIP() << "strace cannot trace here";
  const TestFolder dir;
  ASSERT_FALSE(dir.path().empty());
  Write(dir / "one.txt", "\xE4\xB8\x80\n");  // 一
  Write(dir / "two.txt", "\xE4\xBA\x8C\n");  // 二
  Write(dir / "out.rtf", "earlier file");
  const std::string convert = std::string(QUILLET_BINARY_DIR) + "/quillet-convert --option 1 --utf8 ";
  const std::string in = "cd '" + dir.path().string() + "' && ";
  ASSERT_EQ(RunShell(in + convert + "two.txt two.rtf").status, 0);
  const Outcome outcome = RunShell(
      in + "touch -d '1 day ago' out.rtf; { strace -f -o held.txt -e trace=unlinkat "
      "-e inject=unlinkat:delay_enter=3000000 " + convert + "one.txt out.rtf 2>first.err; echo $? > first.status; } & "
      "i=0; until grep -q 'unlinkat(' held.txt 2>/dev/null || [ $i -ge 1000 ]; do sleep 0.01; i=$((i+1)); done; "
      "strace -f -o /dev/null -e inject=renameat2:delay_enter=4000000 " + convert + "two.txt out.rtf; echo $?; wait; "
      "cat first.status first.err; rm held.txt first.status first.err; ls -A");
  EXPECT_EQ(outcome.output, "0\n0\none.txt\nout.rtf\ntwo.rtf\ntwo.txt\n");
  EXPECT_TRUE(Bytes(dir / "out.rtf") == Bytes(dir / "two.rtf"));
}

// Without /proc (a container or chroot without it) the temporary file is
// named from the start, and the run succeeds as anywhere else, for a user
// without privileges too. Needs a mount namespace of its own, so root.
TEST(ConvertTool, ConvertsWithoutProc) {
  if (RunShell("unshare -m true").status != 0) {
    GTEST_SKIP() << "no mount namespace of its own (needs root)";
  }
  const TestFolder dir;
  ASSERT_FALSE(dir.path().empty());
  Write(dir / "in.txt", "\xE4\xB8\xAD\xE6\x96\x87\n");
  const std::string convert = "cd '" + dir.path().string() + "' && setpriv --reuid=65534 --regid=65534 --clear-groups " +
                              QUILLET_BINARY_DIR + "/quillet-convert --option 1 in.txt ";
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  ASSERT_EQ(RunShell(convert + "ref.rtf").status, 0);
  Write(dir / "out.rtf", "earlier file");
  ASSERT_EQ(::chown((dir / "out.rtf").c_str(), 65534, 65534), 0);
  const Outcome outcome =
      RunShell("unshare -m sh -c \"mount -t tmpfs none /proc && test ! -e /proc/self && " + convert + "out.rtf\"");
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_TRUE(Bytes(dir / "out.rtf") == Bytes(dir / "ref.rtf"));
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"in.txt", "out.rtf", "ref.rtf"}));
}

// Without /proc a link whose text leads to a descriptor is a stream all the
// same, and the link stays: this process's own, open for writing, is written
// into where it stands; one open only for reading or another process's
// cannot be opened anew, and a closed one is none: the run fails. In a
// mount namespace of its own, with tmpfs over /dev (holding the links a
// container has) and over /proc.
TEST(ConvertTool, StreamsNamedByLinksWithoutProc) {
  if (RunShell("unshare -m true").status != 0) {
    GTEST_SKIP() << "no mount namespace of its own (needs root)";
  }
  const TestFolder dir;
  ASSERT_FALSE(dir.path().empty());
  Write(dir / "in.txt", "\xE4\xB8\xAD\xE6\x96\x87\n");
  Write(dir / "other.txt", "other");
  std::filesystem::create_symlink("/proc/1/fd/1", dir / "theirs.rtf");
  const std::string convert = std::string(QUILLET_BINARY_DIR) + "/quillet-convert --option 1 --utf8 in.txt ";
  ASSERT_EQ(RunShell("cd '" + dir.path().string() + "' && " + convert + "ref.rtf").status, 0);
  const std::string document = Bytes(dir / "ref.rtf");
  const std::string noProc = "没有 /proc，无法重新打开这个流来写入。";
  const struct {
    const char* output;
    std::string status;
    std::string said;      // after "quillet-convert: cannot write "
    std::string received;  // what got.rtf then holds ("head " before the run)
  } cases[] = {
      {"/dev/stdout > got.rtf", "0", "", document},
      {"/dev/fd/3 3>> got.rtf", "0", "", "head " + document},
      {"/dev/fd/3 3< other.txt", "1", "/dev/fd/3: " + noProc, "head "},
      {"theirs.rtf", "1", "theirs.rtf: " + noProc, "head "},
      {"/dev/stdout >&-", "1", "/dev/stdout: 这个流没有打开。", "head "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    Write(dir / "got.rtf", "head ");
    const Outcome outcome = RunShell(
        "unshare -m sh -c \"mount -t tmpfs none /dev && mknod /dev/null c 1 3 && ln -s /proc/self/fd/1 /dev/stdout && "
        "ln -s /proc/self/fd /dev/fd && mount -t tmpfs none /proc && cd '" + dir.path().string() + "' && { " +
        convert + c.output + " 2>err.txt; echo \\$?; } && test -L /dev/stdout && test -L /dev/fd && echo links\"");
    EXPECT_EQ(outcome.output, c.status + "\nlinks\n");
    EXPECT_EQ(Bytes(dir / "err.txt"), c.said.empty() ? "" : "quillet-convert: cannot write " + c.said + "\n");
    EXPECT_TRUE(Bytes(dir / "got.rtf") == c.received);
    EXPECT_EQ(Bytes(dir / "other.txt"), "other");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "theirs.rtf"));
  }
}

// The runs in namespaces of their own: a mount namespace (so root) where
// tmpfs stands over /proc or /dev, or a user namespace for another user. In
// a folder other users may read and search, holding a copy of the converter
// (the build folder may be closed to them), the input and the document the
// converter makes of it.
class ConvertInNamespaces : public ::testing::Test {
 protected:
  void SetUp() override {
    if (RunShell("unshare -m true").status != 0) GTEST_SKIP() << "no mount namespace of its own (needs root)";
    namespace fs = std::filesystem;
    ASSERT_FALSE(dir_.path().empty());
    fs::permissions(dir_.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    fs::copy_file(std::string(QUILLET_BINARY_DIR) + "/quillet-convert", dir_ / "quillet-convert");
    Write(dir_ / "in.txt", "\xE4\xB8\xAD\xE6\x96\x87\n");
    ASSERT_EQ(InFolder(convert_ + "ref.rtf").status, 0);
    document_ = Bytes(dir_ / "ref.rtf");
  }

  // The shell command run in the folder.
  Outcome InFolder(const std::string& command) const { return RunShell("cd '" + dir_.path().string() + "' && " + command); }

  const std::string asNobody_ = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  const std::string convert_ = "./quillet-convert --option 1 --utf8 in.txt ";
  TestFolder dir_;
  std::string document_;
};

// Where the temporary file is named from the start (no /proc), it is its
// owner's alone until it has the earlier file's owner, mode and access
// list: nobody, opening every new file in the folder as it comes and
// reading it once the run is over, reads nothing of root's document, also
// where the folder's default list would let nobody read a new file. strace
// holds the run for a second as it reads the earlier file's list, just
// after the temporary file is made; the watcher must have seen the file
// then, or the test has tested nothing. In a mount namespace with tmpfs
// over /proc.
TEST_F(ConvertInNamespaces, NamedTemporaryFileIsItsOwnersAlone) {
  if (RunShell(asNobody_ + "true").status != 0) GTEST_SKIP() << "no other user (needs root)";
  if (RunShell("strace -f -o /dev/null true").status != 0) GTEST_SKIP() << "strace cannot trace here";
  namespace fs = std::filesystem;
  // Tries each named temporary file every 20 ms while the run lasts, and
  // tells each one it sees; one it opens is read two seconds later, after
  // the run.
  const std::string watch =
      asNobody_ + "sh -c 'while [ -e running ]; do for f in .out.rtf.*.tmp; do [ -e \"$f\" ] && echo \"$f\" >&2 && "
                  "sh -c \"exec 3<\\\"\\$1\\\" && sleep 2 && cat <&3\" sh \"$f\" 2>/dev/null && exit; done; "
                  "sleep 0.02; done' > leaked.rtf 2> seen.txt";
  for (const bool defaultList : {false, true}) {
    SCOPED_TRACE(defaultList ? "a folder whose default list lets nobody read and write" : "a plain folder");
    if (defaultList) {
      acl_t list = acl_from_text("u::rwx,u:65534:rw-,g::r-x,m::rwx,o::r-x");
      const bool held = list && acl_set_file(dir_.path().c_str(), ACL_TYPE_DEFAULT, list) == 0;
      acl_free(list);
      if (!held) GTEST_SKIP() << "the file system here keeps no access lists";
    }
    fs::remove(dir_ / "out.rtf");
    Write(dir_ / "out.rtf", "earlier file");
    fs::permissions(dir_ / "out.rtf", fs::perms::owner_read | fs::perms::owner_write);
    const Outcome outcome = InFolder(
        "touch running && { " + watch + " & } && unshare -m sh -c \"mount -t tmpfs none /proc && exec strace -f -o "
        "/dev/null -e inject=fgetxattr:delay_enter=1000000 " + convert_ + "out.rtf\"; echo $?; rm running; wait");
    EXPECT_EQ(outcome.output, "0\n");
    EXPECT_TRUE(Bytes(dir_ / "out.rtf") == document_);
    EXPECT_EQ(fs::status(dir_ / "out.rtf").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_NE(Bytes(dir_ / "seen.txt"), "") << "the watcher never saw the temporary file";
    EXPECT_EQ(Bytes(dir_ / "leaked.rtf"), "");
  }
}

// In a user namespace that does not map the system's root (a rootless
// container, a sandbox), /proc/self and /proc/thread-self show the overflow
// user 65534 as their owner: they lead to the caller's own folders all the
// same, and its stream is written into where it stands (after "head ", as
// the shell opened it with >>). As nobody, in user, mount and process
// namespaces of its own, with tmpfs over /dev holding the container's
// /dev/stdout.
TEST_F(ConvertInNamespaces, OwnStreamsAreWrittenInAUserNamespace) {
  const std::string inNamespace = asNobody_ + "unshare -U -r -m -p -f --mount-proc ";
  if (RunShell(inNamespace + "true").status != 0) {
    GTEST_SKIP() << "no user namespace for another user here (needs root, and such namespaces allowed)";
  }
  for (const char* output : {"/dev/stdout", "/proc/self/fd/1", "/proc/thread-self/fd/1", "/proc/self/task/$$/fd/1"}) {
    SCOPED_TRACE(output);
    Write(dir_ / "got.rtf", "head ");
    std::filesystem::permissions(dir_ / "got.rtf", std::filesystem::perms::all);
    const Outcome outcome = InFolder(inNamespace + "sh -c 'mount -t tmpfs none /dev && ln -s /proc/self/fd/1 /dev/stdout && exec " +
                                     convert_ + output + " >> got.rtf'");
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_TRUE(Bytes(dir_ / "got.rtf") == "head " + document_);
  }
}

// In a pid namespace that sees the proc file system of the namespace
// outside it (unshare -p without a proc file system of its own, a sandbox
// with a new pid namespace that keeps the system's /proc), /proc/self leads
// to the caller's folder under the number that outer namespace gives it,
// not the one getpid() gives: the caller's own stream is its own all the
// same, and written into where it stands (after "head ", as the shell
// opened it with >>), not emptied as another process's would be. By each
// of its names, in no pid namespace, in one, and as nobody in user and pid
// namespaces of its own. In a mount namespace of its own, with a proc file
// system of the outer pid namespace mounted anew over /proc, and tmpfs over
// /dev holding the links a system or container has, made there by the
// caller's root.
TEST_F(ConvertInNamespaces, OwnStreamInAPidNamespaceIsWrittenWhereItStands) {
  const struct {
    const char* what;
    std::string prefix;  // before "sh -c '<the run>'"
  } setups[] = {
      {"no pid namespace", ""},
      {"unshare -p -f", "unshare -p -f "},
      {"as nobody, unshare -U -r -p -f", asNobody_ + "unshare -U -r -m -p -f "},
  };
  const char* outputs[] = {"/dev/stdout >> got.rtf",     "/dev/stderr 2>> got.rtf",
                           "/dev/fd/1 >> got.rtf",       "/dev/fd/3 3>> got.rtf",
                           "/proc/self/fd/1 >> got.rtf", "/proc/thread-self/fd/1 >> got.rtf"};
  std::string notRun;
  for (const auto& setup : setups) {
    if (RunShell(setup.prefix + "true").status != 0) {
      notRun += std::string(notRun.empty() ? "" : ", ") + setup.what;
      continue;
    }
    for (const char* output : outputs) {
      SCOPED_TRACE(std::string(setup.what) + ": " + output);
      Write(dir_ / "got.rtf", "head ");
      std::filesystem::permissions(dir_ / "got.rtf", std::filesystem::perms::all);
      const Outcome outcome = InFolder("unshare -m sh -c \"mount -t proc proc /proc && " + setup.prefix +
                                       "sh -c 'mount -t tmpfs none /dev && ln -s /proc/self/fd /dev/fd && "
                                       "ln -s /proc/self/fd/1 /dev/stdout && ln -s /proc/self/fd/2 /dev/stderr && "
                                       "exec " + convert_ + output + "'\"");
      EXPECT_EQ(outcome.status, 0) << outcome.output;
      EXPECT_TRUE(Bytes(dir_ / "got.rtf") == "head " + document_) << Bytes(dir_ / "got.rtf").substr(0, 40);
    }
  }
  if (!notRun.empty()) GTEST_SKIP() << "no such namespaces here (user namespaces for another user not allowed?): " << notRun;
}

// Without /proc the temporary file is named from the start, and a run
// killed outright (SIGKILL, as the out-of-memory killer kills) leaves it
// under its hidden name, whenever the kill comes: while the document is
// written, at the exchange, or after it, when the hidden name holds the
// earlier file. A later run to the same path leaves it while it is fresh,
// and removes it once it has stood unchanged for long (its time moved back
// here): the output alone is then left beside the input. strace holds the
// run at each moment until it is killed: at a write-back of the temporary
// (after 8 MiB of document), at the exchange (renameat2), at the removal of
// the earlier file (unlinkat). In a mount namespace of its own with tmpfs
// over /proc.
TEST_F(ConvertInNamespaces, TemporaryOfAKilledRunWithoutProcGoesWithALaterRun) {
  if (RunShell("strace -f -o /dev/null true").status != 0) GTEST_SKIP() << "strace cannot trace here";
  std::string text;
  for (int i = 0; i < 300000; ++i) text += "\xE4\xB8\xAD\xE6\x96\x87\n";  // 中文, 10 MB of document
  Write(dir_ / "big.txt", text);
  const std::string noProc = "unshare -m sh -c \"mount -t tmpfs none /proc && exec ";
  const std::string run = "./quillet-convert --option 1 --utf8 big.txt out.rtf";
  ASSERT_EQ(InFolder(run + " && mv out.rtf big.rtf").status, 0);
  // Runs the converter held at the call, kills it there (and then strace,
  // which would wait out the hold), and says what is left.
  Write(dir_ / "kill.sh",
        "call=$1; " + noProc + "strace -f -o trace.txt -e trace=$call -e inject=$call:delay_enter=60000000 "
        "sh -c 'echo \\$\\$ > run.pid; exec " + run + "'\" 2>/dev/null &\n"
        "i=0; until grep -q \"$call(\" trace.txt 2>/dev/null || [ $i -ge 3000 ]; do sleep 0.01; i=$((i+1)); done\n"
        "[ $i -lt 3000 ] && kill -9 \"$(cat run.pid)\"; kill -9 $!; wait; rm -f trace.txt run.pid; ls -A\n");
  for (const char* call : {"sync_file_range", "renameat2", "unlinkat"}) {
    SCOPED_TRACE(call);
    Write(dir_ / "out.rtf", "earlier file");
    const Outcome killed = InFolder(std::string("sh kill.sh ") + call);
    EXPECT_NE(killed.output.find(".out.rtf."), std::string::npos) << "no temporary left: " << killed.output;
    const Outcome fresh = InFolder(noProc + run + "\"; echo $?; ls -A");
    EXPECT_EQ(fresh.output, "0\n" + killed.output);
    const Outcome next =
        InFolder("touch -d '11 minutes ago' .out.rtf.*.tmp && " + noProc + run + "\"; echo $?; ls -A");
    EXPECT_EQ(next.output, "0\nbig.rtf\nbig.txt\nin.txt\nkill.sh\nout.rtf\nquillet-convert\nref.rtf\n");
    EXPECT_TRUE(Bytes(dir_ / "out.rtf") == Bytes(dir_ / "big.rtf"));
  }
}

// As root, an input that another user's link in a shared sticky folder
// leads to is not read, whether the link stands at the input's name or is
// a folder on its way (nobody's S/in.txt -> /root-only/secret.txt, or
// S/d -> /root-only with S/d/secret.txt): the run fails, status 1, and
// nothing is written, where it would hand the file only root may read to
// nobody. The same file through root's own link in S, or as the standard
// input, is converted. In a mount namespace of its own with tmpfs over
// /mnt, the links made as nobody.
TEST_F(ConvertInNamespaces, InputThroughAnotherUsersLinkInASharedFolderIsRefused) {
  if (RunShell(asNobody_ + "true").status != 0) GTEST_SKIP() << "no other user (needs root)";
  const std::string refused =
      "路径上有其他用户放在设了粘滞位、所有用户都可写入的文件夹（如 /tmp）里的符号链接，为安全起见，不经由它读取。";
  const struct {
    const char* input;
    std::string said;  // after "quillet-convert: cannot read "; empty: converted
  } cases[] = {
      {"/mnt/S/in.txt", "/mnt/S/in.txt: " + refused},
      {"/mnt/S/d/secret.txt", "/mnt/S/d/secret.txt: " + refused},
      {"/mnt/S/mine.txt", ""},
      {"/dev/stdin < /mnt/root-only/secret.txt", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    std::filesystem::remove(dir_ / "got.rtf");
    const Outcome outcome = InFolder(
        "unshare -m sh -c \"mount -t tmpfs none /mnt && mkdir -m 1777 /mnt/S && mkdir -m 700 /mnt/root-only && "
        "cp in.txt /mnt/root-only/secret.txt && " + asNobody_ + "ln -s /mnt/root-only/secret.txt /mnt/S/in.txt && " +
        asNobody_ + "ln -s /mnt/root-only /mnt/S/d && ln -s /mnt/root-only/secret.txt /mnt/S/mine.txt && "
        "{ ./quillet-convert --option 1 --utf8 " + c.input + " /mnt/S/out.rtf 2>err.txt; echo \\$?; } && "
        "ls -A /mnt/S && if [ -e /mnt/S/out.rtf ]; then cat /mnt/S/out.rtf > got.rtf; fi\"");
    EXPECT_EQ(outcome.output, c.said.empty() ? "0\nd\nin.txt\nmine.txt\nout.rtf\n" : "1\nd\nin.txt\nmine.txt\n");
    EXPECT_EQ(Bytes(dir_ / "err.txt"), c.said.empty() ? "" : "quillet-convert: cannot read " + c.said + "\n");
    EXPECT_TRUE(Bytes(dir_ / "got.rtf") == (c.said.empty() ? document_ : ""));
  }
}

// Only /dev/fd and the descriptor folders below /proc name descriptors: a
// link whose text merely ends in fd/N is replaced, as a link to a regular
// file or to nothing is, with /proc or without it, and what it leads to is
// left as it was; without /proc a link into /proc/self/task/<tid>/fd is the
// caller's stream all the same. In a mount namespace of its own, with tmpfs
// over /mnt (a regular file at /mnt/fd/7) and, for the cases without /proc,
// over /proc.
TEST_F(ConvertInNamespaces, OnlyDescriptorFoldersNameStreams) {
  const struct {
    const char* leadsTo;  // the text of the link at the output path
    bool proc;
    bool stream;  // written into standard output, the link kept; else the link replaced
  } cases[] = {
      {"/nowhere/fd/1", true, false},
      {"/mnt/fd/7", true, false},
      {"/nowhere/fd/1", false, false},
      {"/mnt/fd/7", false, false},
      {"/proc/self/task/1/fd/1", false, true},
      {"/proc/self/fd/1", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.leadsTo) + (c.proc ? ", with /proc" : ", without /proc"));
    std::filesystem::remove(dir_ / "out.rtf");
    std::filesystem::create_symlink(c.leadsTo, dir_ / "out.rtf");
    Write(dir_ / "got.rtf", "");
    const Outcome outcome = InFolder(
        "unshare -m sh -c \"mount -t tmpfs none /mnt && mkdir /mnt/fd && echo seven > /mnt/fd/7 && " +
        std::string(c.proc ? "" : "mount -t tmpfs none /proc && ") + "{ " + convert_ +
        "out.rtf > got.rtf; echo \\$?; } && cat /mnt/fd/7\"");
    EXPECT_EQ(outcome.output, "0\nseven\n");
    EXPECT_EQ(std::filesystem::is_symlink(dir_ / "out.rtf"), c.stream);
    EXPECT_TRUE(Bytes(dir_ / (c.stream ? "got.rtf" : "out.rtf")) == document_);
    if (!c.stream) EXPECT_EQ(Bytes(dir_ / "got.rtf"), "");
  }
}

}  // namespace
