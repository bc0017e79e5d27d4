// A whole first-option conversion, written as pyoutput.rtf: byte for byte
// against a small expected document, and read back by a word processor.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/core/engine/conversion.h"
#include "app/core/files/file_error_reason.h"
#include "app/core/files/output_file.h"
#include "tests/support/test_support.h"
#include "tests/support/word_processor.h"

namespace quillet {
namespace {

namespace fs = std::filesystem;

// Common and extended characters, punctuation (the ASCII double quote among
// it), digits, ASCII letters, a paragraph sign and a line break.
constexpr char kText[] = "begin天下鎀长，中僝国。a鎀1$\r\n啊丂啊\"ok\"2026！龥end";

using testing::ReadFileBytes;

class PinyinFontDocument : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testing::TemporaryFolder("quillet-pinyin-document");
    const std::u16string out =
        Convert(testing::Table(), testing::U(kText), OutputOption::PinyinFont);
    error_ = new std::string(FileErrorReason(WriteOutputFile(Document(), out)));
  }
  static void TearDownTestSuite() {
    delete folder_;
    delete error_;
  }
  static fs::path Document() { return *folder_ / "pyoutput.rtf"; }

  static testing::TemporaryFolder* folder_;
  static std::string* error_;
};

testing::TemporaryFolder* PinyinFontDocument::folder_ = nullptr;
std::string* PinyinFontDocument::error_ = nullptr;

TEST_F(PinyinFontDocument, MatchesTheExpectedFile) {
  ASSERT_EQ(*error_, "");
  const std::string expected =
      ReadFileBytes(fs::path(QUILLET_SOURCE_DIR) / "tests/dictionary/data/pinyin_font_document.rtf");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(ReadFileBytes(Document()), expected);
}

// The word processor shows the character each font code names, in order,
// with the plain digits and letters, one line per paragraph.
TEST_F(PinyinFontDocument, OpensInAWordProcessor) {
  if (!testing::WordProcessorInstalled()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  ASSERT_EQ(*error_, "");
  const std::string document[] = {ReadFileBytes(Document())};
  std::string text = testing::WordProcessorTexts(document)[0];
  ASSERT_FALSE(text.empty());
  while (text.ends_with('\n')) text.pop_back();
  EXPECT_EQ(text, "天下鎀长，中僝国。a鎀1\n啊丂啊＂ok＂2026！龥");
}

}  // namespace
}  // namespace quillet
