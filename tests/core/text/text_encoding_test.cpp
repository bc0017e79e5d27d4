// Which encoding a plain text file is read in, whole or block by block.
#include "app/core/text/text_encoding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "app/core/text/codepage936.h"
#include "tests/support/test_support.h"

namespace quillet {
namespace {

using testing::U;

constexpr TextEncoding kCp936 = TextEncoding::kCodePage936;
constexpr TextEncoding kUtf8 = TextEncoding::kUtf8;

std::string Cp936(const char* utf8) { return EncodeCp936(U(utf8)); }

struct Case {
  std::string bytes;
  TextEncoding expected;
  const char* what;
};

std::vector<Case> Cases() {
  const std::string mark(kUtf8ByteOrderMark);
  return {
      {"", kCp936, "empty"},
      {"begin end\r\n", kCp936, "ASCII reads the same either way"},
      {"begin\r\n中文，“你好”\r\nend", kUtf8, "UTF-8 Chinese"},
      {"😀 €", kUtf8, "UTF-8 without a Chinese character, not code page Chinese"},
      {"“Hello”", kUtf8, "curly quotes"},
      {mark + "abc", kUtf8, "the mark alone decides"},
      {mark + "\xB0\xA1", kUtf8, "the mark, then bytes that are not UTF-8"},
      {Cp936("begin\r\n中文，你好。\r\nend"), kCp936, "code page Chinese"},
      {"中\xFF", kCp936, "a byte UTF-8 never holds"},
      {"a\xC0\xAF", kCp936, "an overlong sequence"},
      {"\xED\xA0\x80中", kCp936, "a surrogate"},
      {"\xF4\x90\x80\x80中", kCp936, "beyond U+10FFFF"},
      {"中\xE6\x96", kCp936, "a sequence cut off by the end of the file"},
      {"\xE6\x96" "a", kCp936, "a sequence broken by ASCII"},
      // Code page texts of Chinese characters alone that are valid UTF-8 as
      // well, with no Chinese character in them: they stay code page 936.
      {Cp936("什么"), kCp936, "什么 / ʲô"},
      {Cp936("为什么\r\n一些"), kCp936, "为什么 一些 / Ϊʲô һЩ"},
      {Cp936("梅斯千小爷爷"), kCp936, "梅斯千小爷爷 / ÷˹ǧСүү"},
      {"caf\xC3\xA9", kCp936, "café, which the code page reads as caf茅"},
      // Valid UTF-8 holding a Chinese character is UTF-8 even where the code
      // page reads Chinese characters too.
      {Cp936("嗷歌唱"), kUtf8, "嗷歌唱 / 梗欹"},
  };
}

TEST(TextEncoding, ChoosesByTheBytesOfTheWholeFile) {
  for (const Case& c : Cases()) EXPECT_EQ(DetectTextEncoding(c.bytes), c.expected) << c.what;
}

// Blocks of every size, and two blocks cut at every place, split characters
// and the mark among them, give the whole file's verdict.
TEST(TextEncoding, BlocksOfAnySizeGiveTheWholeFilesVerdict) {
  for (const Case& c : Cases()) {
    for (std::size_t size = 1; size <= 5; ++size) {
      TextEncodingSniffer sniffer;
      for (std::size_t at = 0; at < c.bytes.size(); at += size)
        sniffer.Feed(std::string_view(c.bytes).substr(at, size));
      EXPECT_EQ(sniffer.Verdict(), c.expected) << c.what << ", blocks of " << size;
    }
    for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      TextEncodingSniffer sniffer;
      sniffer.Feed(std::string_view(c.bytes).substr(0, cut));
      sniffer.Feed("");
      sniffer.Feed(std::string_view(c.bytes).substr(cut));
      EXPECT_EQ(sniffer.Verdict(), c.expected) << c.what << ", cut at " << cut;
    }
  }
}

TEST(TextEncoding, SettlesOnlyWhenNoLaterBlockCanChangeTheVerdict) {
  TextEncodingSniffer utf8;
  utf8.Feed("\xE4");
  EXPECT_FALSE(utf8.Settled());
  EXPECT_EQ(utf8.Verdict(), kCp936);  // a file ending here is cut off
  utf8.Feed("\xB8\xAD");
  EXPECT_EQ(utf8.Verdict(), kUtf8);
  EXPECT_FALSE(utf8.Settled());
  utf8.Feed("\xFF");
  EXPECT_TRUE(utf8.Settled());
  EXPECT_EQ(utf8.Verdict(), kCp936);

  TextEncodingSniffer marked;
  marked.Feed("\xEF\xBB");
  EXPECT_FALSE(marked.Settled());
  marked.Feed("\xBF\xFF");
  EXPECT_TRUE(marked.Settled());
  EXPECT_EQ(marked.Verdict(), kUtf8);
}

std::u16string ReadCorpus(const char* name) {
  const auto path = std::filesystem::path(QUILLET_SOURCE_DIR) / ".." / "shared" / "corpus" / name;
  return U(testing::ReadFileBytes(path));
}

// The corpus in code page 936, every character of the code page in one
// file, and every run of two to ten Chinese characters of the story.
TEST(TextEncoding, CodePageTextsAreNotTakenForUtf8) {
  for (const char* name : {"story.utf8.txt", "traditional.utf8.txt", "novel-1m.utf8.txt"}) {
    const std::u16string text = ReadCorpus(name);
    if (text.empty()) GTEST_SKIP() << "corpus not found beside the project";
    EXPECT_EQ(DetectTextEncoding(EncodeCp936(text)), kCp936) << name;
  }

  std::string every;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      every.push_back(static_cast<char>(lead));
      every.push_back(static_cast<char>(trail));
    }
  }
  EXPECT_EQ(DecodeCp936(every).size() * 2, every.size());
  EXPECT_EQ(DetectTextEncoding(every), kCp936);

  const std::string story = testing::S(ReadCorpus("story.utf8.txt"));
  const std::regex chinese("[\\xE4-\\xE9][\\x80-\\xBF]{2}(?:[\\xE4-\\xE9][\\x80-\\xBF]{2})+");
  int runs = 0;
  for (std::sregex_iterator it(story.begin(), story.end(), chinese), end; it != end; ++it) {
    const std::u16string run = U(it->str());
    for (std::size_t n = 2; n <= 10; ++n) {
      for (std::size_t at = 0; at + n <= run.size(); ++at, ++runs) {
        const std::string bytes = EncodeCp936(run.substr(at, n));
        EXPECT_EQ(DetectTextEncoding(bytes), kCp936) << testing::S(run.substr(at, n));
      }
    }
  }
  EXPECT_GT(runs, 5000);
}

TEST(TextEncoding, DecodesByTheVerdictWithoutTheMark) {
  EXPECT_EQ(DecodePlainText("\xEF\xBB\xBF中\xEF\xBB\xBF"), u"中\uFEFF");
  EXPECT_EQ(DecodePlainText("\xEF\xBB\xBF\xB0\xA1"), u"\uFFFD\uFFFD");
  EXPECT_EQ(DecodePlainText("a中"), u"a中");
  EXPECT_EQ(DecodePlainText(Cp936("中文")), u"中文");
  EXPECT_EQ(DecodePlainText(Cp936("什么")), u"什么");
  EXPECT_EQ(DecodeUtf8Text("\xEF\xBB\xBFx"), u"x");
  EXPECT_EQ(DecodeUtf8Text("x\xB0"), u"x\uFFFD");
}

}  // namespace
}  // namespace quillet
