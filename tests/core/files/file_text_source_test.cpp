// A text file read a block at a time gives exactly the text that the whole
// file gives at once, whatever falls on a block's edge.
#include "app/core/files/file_text_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "app/core/files/file_error.h"
#include "app/core/files/output_file.h"
#include "app/core/text/codepage936.h"
#include "app/core/text/text_encoding.h"
#include "app/core/text/utf8.h"
#include "tests/support/file_error_printing.h"
#include "tests/support/test_support.h"

namespace quillet {
namespace {

namespace fs = std::filesystem;

std::u16string WholeFile(std::string_view bytes, FileTextSource::Encoding encoding) {
  return WithCrLfLineBreaks(encoding == FileTextSource::Encoding::kUtf8 ? FromUtf8(bytes) : DecodeCp936(bytes));
}

class FileTextSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<testing::TemporaryFolder>("quillet-source");
    path_ = *folder_ / "source.txt";
  }
  void TearDown() override { folder_.reset(); }

  // The text read in blocks of `blockSize` bytes, every Read adding some.
  std::u16string ReadInBlocks(std::string_view bytes, FileTextSource::Encoding encoding, std::size_t blockSize) {
    std::ofstream(path_, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    FileTextSource source(path_, encoding, blockSize);
    EXPECT_EQ(source.Error(), FileError());
    std::u16string text;
    for (std::size_t before = 0; source.Read(text); before = text.size()) EXPECT_GT(text.size(), before);
    EXPECT_FALSE(source.Read(text));
    return text;
  }

  std::unique_ptr<testing::TemporaryFolder> folder_;
  fs::path path_;
};

TEST_F(FileTextSourceTest, BlockEdgesChangeNothing) {
  const struct {
    const char* what;
    FileTextSource::Encoding encoding;
    std::string bytes;
  } cases[] = {
      {"two-byte characters", FileTextSource::Encoding::kCodePage936, "a\xB0\xA1\xB0\xA2" "b\xD6\xD0"},
      {"CR LF, lone CR, lone LF, CR at the end", FileTextSource::Encoding::kCodePage936, "\xB0\xA1\r\n\r\rb\n\r\n\n\r"},
      {"bad bytes and a cut last character", FileTextSource::Encoding::kCodePage936, "a\x81 b\x81\r\n\xFF\xB0\xA1\xB0"},
      {"one to four bytes a character", FileTextSource::Encoding::kUtf8, "a\xC3\xA4\xE4\xB8\xAD\xF0\x9F\x98\x80z\xF0\x9F\x98\x81"},
      {"CR LF and a CR before a character", FileTextSource::Encoding::kUtf8, "\xE4\xB8\xAD\r\n\r\xE4\xB8\xAD\r"},
      {"invalid and cut sequences", FileTextSource::Encoding::kUtf8,
       "\xE4\xB8" "a\xF0\x9F\x98\xC3\xA4\x80\x80\xED\xA0\x80\xE0\x80\xF4\x90\x80\x80\xFF\xC0\xAF\xF0\x9F"},
  };
  for (const auto& c : cases) {
    const std::u16string whole = WholeFile(c.bytes, c.encoding);
    for (std::size_t blockSize : {1, 2, 3, 5, 4096})
      EXPECT_EQ(ReadInBlocks(c.bytes, c.encoding, blockSize), whole) << c.what << ", blocks of " << blockSize;
  }
}

// Without a forced encoding the file is read as the program opens a text
// file, whether it can be read twice (a file) or not (a pipe), in any blocks.
TEST_F(FileTextSourceTest, ByRuleReadsAsTheProgramOpensAFile) {
  const std::string cases[] = {
      "\xD6\xD0\xCE\xC4\xA3\xAC\r\n",            // 中文， in code page 936
      "\xCA\xB2\xC3\xB4",                          // 什么: valid UTF-8 too, read as the code page
      "\xE4\xB8\xAD\xE6\x96\x87\n",                // 中文 in UTF-8
      "\xEF\xBB\xBF\xE4\xB8\xAD\r",                // the same after a byte-order mark
      "plain ASCII\r\n",
  };
  for (const std::string& bytes : cases) {
    const std::u16string expected = WithCrLfLineBreaks(DecodePlainText(bytes));
    for (std::size_t blockSize : {1, 4096})
      EXPECT_EQ(ReadInBlocks(bytes, FileTextSource::Encoding::kByRule, blockSize), expected)
          << ::testing::PrintToString(bytes);
    const fs::path fifo = path_.string() + ".fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << bytes; });
    FileTextSource source(fifo, FileTextSource::Encoding::kByRule, 2);
    std::u16string text;
    while (source.Read(text)) {
    }
    writer.join();
    fs::remove(fifo);
    EXPECT_EQ(text, expected) << "through a pipe: " << ::testing::PrintToString(bytes);
  }
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Writes over the file's first bytes, keeping its size.
void OverwriteInPlace(const fs::path& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// Reads the source to its end, handing the text on as UTF-8.
void Drain(FileTextSource& source, const std::function<void(std::string_view)>& take = {}) {
  std::u16string text;
  while (source.Read(text)) {
    if (take) take(ToUtf8(text));
    text.clear();
  }
}

// A regular file that changes between the first read and the last is not
// converted: no one version of it was read, and the encoding chosen in the
// first read may not be the text's. The change is seen at the first block
// read after it, not only at the end, so that a run whose output is its
// input under another name (a mirror) stops at once. The file's times are
// set far back first, so that a change shows whatever the clock's tick on
// this file system.
TEST(FileTextSourceChanges, AFileChangedWhileReadIsRefused) {
  const struct {
    const char* what;
    FileTextSource::Encoding encoding;
    std::string before;
    int readsFirst;  // Reads of 2-byte blocks before the change
    std::function<void(const fs::path&)> change;
  } cases[] = {
      {"a UTF-8 tail appended to ASCII after the encoding was chosen", FileTextSource::Encoding::kByRule,
       "plain ASCII\r\n", 0,
       [](const fs::path& path) { std::ofstream(path, std::ios::app | std::ios::binary) << "\xE4\xB8\xAD\xE6\x96\x87" "end"; }},
      {"UTF-8 rewritten in place as code page 936 of the same size", FileTextSource::Encoding::kByRule,
       "\xE4\xB8\xAD\xE6\x96\x87\r\n", 0,  // 中文 in UTF-8, then 中文拼 in code page 936
       [](const fs::path& path) { OverwriteInPlace(path, "\xD6\xD0\xCE\xC4\xC6\xB4"); }},
      {"UTF-8 read once and cut short while read", FileTextSource::Encoding::kUtf8,
       "\xE4\xB8\xAD\xE6\x96\x87\r\n", 1,
       [](const fs::path& path) { fs::resize_file(path, 4); }},
      {"code page 936 read once and written over while read", FileTextSource::Encoding::kCodePage936,
       "\xD6\xD0\xCE\xC4", 1,
       [](const fs::path& path) { OverwriteInPlace(path, "ab"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::TemporaryFolder folder("quillet-source");
    const fs::path path = folder.Path() / "in.txt";
    WriteFile(path, c.before);
    const timespec longAgo[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), longAgo, 0), 0);
    FileTextSource source(path, c.encoding, 2);
    ASSERT_EQ(source.Error(), FileError());
    std::u16string text;
    for (int i = 0; i < c.readsFirst; ++i) ASSERT_TRUE(source.Read(text));
    c.change(path);
    try {
      source.Read(text);
      ADD_FAILURE() << "read on after the change";
    } catch (const InputReadError& error) {
      EXPECT_EQ(error.Error().kind, FileError::Kind::kInputChanged);
    }
  }
}

// A write through a shared mapping made before the file was opened moves
// none of its times (its pages are writable already): where the file is read
// twice, the two reads are compared, wherever the change falls, also past the
// bytes that settled the encoding.
TEST(FileTextSourceChanges, AChangeThroughAnEarlierMappingIsRefused) {
  const struct {
    const char* what;
    std::string before;
    std::size_t at;  // where the change is written
    std::string change;
  } cases[] = {
      {"UTF-8 turned into code page 936 of the same size", "\xE4\xB8\xAD\xE6\x96\x87\r\n", 0, "\xD6\xD0\xCE\xC4\xA3\xAC"},
      {"code page 936 changed after the byte that settled it", "\xD6\xD0\xA3\xAC" "abcdef", 8, "xy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::TemporaryFolder folder("quillet-source");
    const fs::path path = folder.Path() / "in.txt";
    WriteFile(path, c.before);
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    void* mapped = ::mmap(nullptr, c.before.size(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    ASSERT_NE(mapped, MAP_FAILED);
    char* bytes = static_cast<char*>(mapped);
    bytes[0] = c.before[0];  // the page is written once before, and so writable
    FileTextSource source(path, FileTextSource::Encoding::kByRule, 2);
    ASSERT_EQ(source.Error(), FileError());
    c.change.copy(bytes + c.at, c.change.size());
    try {
      Drain(source);
      ADD_FAILURE() << "read to the end";
    } catch (const InputReadError& error) {
      EXPECT_EQ(error.Error().kind, FileError::Kind::kInputChanged);
    }
    ::munmap(mapped, c.before.size());
  }
}

// The refusal stops the document before it is put in place: the earlier
// output file stays, and nothing else is left in its folder.
TEST(FileTextSourceChanges, TheEarlierOutputIsKept) {
  const testing::TemporaryFolder folder("quillet-source");
  const fs::path input = folder.Path() / "in.txt";
  const fs::path output = folder.Path() / "out.rtf";
  WriteFile(input, std::string(3 << 20, 'a'));
  WriteFile(output, "earlier file");
  FileTextSource source(input, FileTextSource::Encoding::kByRule);
  ASSERT_EQ(source.Error(), FileError());
  std::ofstream(input, std::ios::app | std::ios::binary) << "\xE4\xB8\xAD\xE6\x96\x87" "end";
  EXPECT_THROW(WriteOutputFile(output, [&](DocumentSink& sink) { Drain(source, [&](std::string_view text) { sink.Append(text); }); }),
               InputReadError);
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.Path())) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"in.txt", "out.rtf"}));
  std::ifstream file(output, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "earlier file");
}

// Random texts of characters of every length, bad bytes and line breaks, cut
// into random blocks, against the whole-text decoders.
TEST(StreamingDecoders, BlocksGiveWhatTheWholeGives) {
  static const std::string kUtf8Parts[] = {"a", "\r", "\n", "\xC3\xA4", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80",
                                           "\x80", "\xE4\xB8", "\xF0\x9F", "\xED\xA0\x80", "\xFF"};
  static const std::string kCp936Parts[] = {"a", "\r", "\n", "\xB0\xA1", "\x80", "\x81", "\xFF", "\xA1\xA4",
                                            "\xAA\xA4", "\x81\x30"};
  std::mt19937 random(21);
  for (int round = 0; round < 3000; ++round) {
    const bool utf8 = round % 2 == 0;
    std::string bytes;
    const int parts = static_cast<int>(random() % 12);
    for (int i = 0; i < parts; ++i)
      bytes += utf8 ? kUtf8Parts[random() % std::size(kUtf8Parts)] : kCp936Parts[random() % std::size(kCp936Parts)];
    std::u16string streamed;
    Utf8Decoder utf8Decoder;
    Cp936Decoder cp936Decoder;
    CrLfLineBreaks lineBreaks;
    std::u16string decoded;
    for (std::size_t at = 0; at <= bytes.size();) {
      const std::size_t size = random() % 4;
      const bool last = at + size >= bytes.size();
      decoded.clear();
      const std::string_view block = std::string_view(bytes).substr(at, size);
      if (utf8) utf8Decoder.Decode(block, last, decoded);
      else cp936Decoder.Decode(block, last, decoded);
      lineBreaks.Append(decoded, last, streamed);
      if (last) break;
      at += size;
    }
    EXPECT_EQ(streamed, WholeFile(bytes, utf8 ? FileTextSource::Encoding::kUtf8 : FileTextSource::Encoding::kCodePage936))
        << (utf8 ? "UTF-8 " : "code page 936 ") << ::testing::PrintToString(bytes);
  }
}

}  // namespace
}  // namespace quillet
