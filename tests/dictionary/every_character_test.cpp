// Every character of the user's text reaches the document: a word processor
// reads each document back with every character and Latin word in order.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/core/engine/conversion.h"
#include "app/core/engine/rtf_escapes.h"
#include "app/core/files/output_file.h"
#include "tests/support/test_support.h"
#include "tests/support/word_processor.h"

namespace quillet {
namespace {

using testing::S;
using testing::U;

constexpr OutputOption kOptions[] = {OutputOption::PinyinFont, OutputOption::PhoneticField};

bool IsIdeograph(char32_t c) {
  return (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0x20000 && c <= 0x3FFFF);
}

// What must come back of a text, and what came back, in one form: spaces and
// line breaks (the rows delete spaces) and control characters (a word
// processor's document holds none but the tab) left out, full-width forms of
// ASCII read as ASCII (the second option writes many signs full-width), the
// paragraph signs gone. The pinyin fonts show a character with its reading
// at a code of their own, so in the first option every Chinese character
// counts as one "字".
std::string Comparable(const std::string& utf8, OutputOption option) {
  std::u16string out;
  const std::u16string text = U(utf8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    if (c == U'\t') c = U'→';  // kept, but a blank like the others
    if (c <= 0x20 || c == 0x7F || c == U'$' || c == U'＄') continue;
    if (c >= 0xFF01 && c <= 0xFF5E) c -= 0xFEE0;
    if (c == U'￣') c = U'-';
    if (option == OutputOption::PinyinFont && IsIdeograph(c)) c = U'字';
    if (c > 0xFFFF) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return S(out);
}

struct Case {
  const char* what;
  std::string document;  // the whole text, start and end words included
  std::string body;      // what of it must come back
};

std::vector<Case> Cases() {
  auto framed = [](const char* what, std::string body) {
    return Case{what, "begin\r\n" + body + "\r\nend", body};
  };
  return {
      framed("characters without a reading, inside and outside code page 936",
             "們個來誠說，丨亅与１２３:€😀𠀀\t\uFFFD\x7F自由。"),
      framed("double bytes ending in a backslash or a brace", "倉憑淺獅峽誠鋥，中文"),
      framed("English words, symbols and other scripts",
             "The quick, brown fox: \"jumps\" over 3 lazy dogs! (a|b) {x} \\n ©®½→★♥①Ⅷ"
             "ㄅぁア한글ΩЖ"),
      framed("begin and end inside other words",
             "friend weekend depend beginner Beginning ENDLESS BEGANS begann legend open door"),
      Case{"control words next to letters and digits", "begin12中$abc$12$-5文\r\nend",
           "12中abc12-5文"},
  };
}

TEST(EveryCharacter, WordProcessorReadsEveryCharacterBack) {
  if (!testing::WordProcessorInstalled()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  const std::vector<Case> cases = Cases();
  std::vector<std::string> documents;
  for (const Case& c : cases) {
    for (OutputOption option : kOptions) {
      documents.push_back(S(Convert(testing::Table(), U(c.document), option)));
      // The document's braces balance only at its last brace.
      const std::vector<int> depths = testing::BraceDepths(documents.back());
      ASSERT_FALSE(depths.empty());
      EXPECT_EQ(depths.back(), 0) << c.what;
      for (std::size_t i = 0; i + 1 < depths.size(); ++i) {
        ASSERT_GT(depths[i], 0) << c.what << ": the document closes early at byte " << i;
      }
    }
  }
  const std::vector<std::string> texts = testing::WordProcessorTexts(documents);
  for (std::size_t k = 0; k < texts.size(); ++k) {
    const Case& c = cases[k / 2];
    const OutputOption option = kOptions[k % 2];
    std::string text = texts[k];
    // The second option's document closes with the product's signature.
    if (option == OutputOption::PhoneticField) text = text.substr(0, text.rfind("WORD"));
    EXPECT_EQ(Comparable(text, option), Comparable(c.body, option))
        << c.what << ", option " << static_cast<int>(option);
  }
}

// Where a text holds none of these cases, the document is exactly what the
// rows alone make of it.
TEST(EveryCharacter, OtherTextsConvertAsTheRowsAloneConvertThem) {
  const std::string story = testing::ReadFileBytes(std::filesystem::path(QUILLET_SOURCE_DIR) /
                                                   ".." / "shared" / "corpus" / "story.utf8.txt");
  if (story.empty()) GTEST_SKIP() << "corpus not found beside the project";
  const std::u16string texts[] = {
      WithCrLfLineBreaks(U("begin\n" + story + "\nend")),
      U("BEGIN中华人民共和国，“万岁”！\r\n长城$绿色的略僜嗯2026年A4纸＄乐曲END"),
  };
  for (const std::u16string& text : texts) {
    for (OutputOption option : kOptions) {
      std::u16string rows = option == OutputOption::PinyinFont ? EscapeRtfSpecials(text) : text;
      for (const PassRange& pass : PassRanges(option)) {
        rows = testing::ApplyRange(testing::Table(), rows, pass.first, pass.last);
      }
      EXPECT_TRUE(Convert(testing::Table(), text, option) == rows)
          << "option " << static_cast<int>(option) << ": " << S(text.substr(0, 40));
    }
  }
}

}  // namespace
}  // namespace quillet
