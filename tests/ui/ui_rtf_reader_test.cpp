// The rich-text box's RTF reader and file loading: what it shows, and that
// hostile files cost bounded time and memory.
#include <QColor>
#include <QFile>
#include <QPointer>
#include <QTextCursor>
#include <QTextBlock>
#include <QTextDocument>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/line_pieces.h"
#include "platform/rich_text_box.h"
#include "platform/rtf_reader.h"
#include "tests/support/test_support.h"
#include "tests/ui/ui_test_support.h"

namespace quillet::testing {
namespace {

using platform::ReadRtf;

TEST(RtfReader, PlainTextOfDocuments) {
  struct Case {
    std::string rtf;
    std::string text;
  } cases[] = {
      {R"({\rtf1\ansi Hello\par World})", "Hello\nWorld"},
      // Code page 936 as hex escapes and as raw bytes.
      {"{\\rtf1\\ansicpg936 \\'ba\\'ba" + Cp936("字") + "}", "汉字"},
      // \u with its stand-in characters skipped, \uc changing how many.
      {R"({\rtf1 a\u27721?b\uc2\u23383xxc\uc0\u-225 d})", "a汉b字c\xef\xbc\x9f" "d"},
      // Font and colour tables, starred and known destinations give no text.
      {R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl;\red1\green2\blue3;}{\*\unknown x}{\info{\title t}}body})",
       "body"},
      {R"({\rtf1 a\{b\}c\\d\tab e\emdash})", "a{b}c\\d\te\xe2\x80\x94"},
      // Groups restore the format but keep the text flowing.
      {R"({\rtf1 x{\b y}z})", "xyz"},
      {R"({\rtf1 one\line two})", "one\ntwo"},
  };
  for (const Case& c : cases) EXPECT_EQ(S(ReadRtf(c.rtf).PlainText()), c.text) << c.rtf;
}

TEST(RtfReader, FormatsRunsAndTables) {
  const auto doc = ReadRtf(
      "{\\rtf1{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}{\\f1 Mono;}}"
      "{\\colortbl;\\red31\\green78\\blue121;}"
      "\\pard\\qc\\b\\fs36 T\\b0\\par\\pard\\f1\\cf1\\i\\ul u\\plain p}");
  ASSERT_EQ(doc.paragraphs.size(), 2u);
  EXPECT_EQ(doc.paragraphs[0].align, platform::RtfAlign::Center);
  ASSERT_EQ(doc.paragraphs[0].runs.size(), 1u);
  EXPECT_TRUE(doc.paragraphs[0].runs[0].format.bold);
  EXPECT_EQ(doc.paragraphs[0].runs[0].format.halfPoints, 36);
  EXPECT_EQ(doc.paragraphs[1].align, platform::RtfAlign::Left);
  ASSERT_EQ(doc.paragraphs[1].runs.size(), 2u);
  const auto& u = doc.paragraphs[1].runs[0].format;
  EXPECT_TRUE(u.italic && u.underline && !u.bold);
  EXPECT_EQ(u.color, 1);
  EXPECT_EQ(u.font, 1);
  EXPECT_EQ(doc.paragraphs[1].runs[1].format, platform::RtfFormat{});
  ASSERT_EQ(doc.colors.size(), 2u);
  EXPECT_EQ(doc.colors[1], 0x1f4e79u);
  ASSERT_EQ(doc.fonts.size(), 2u);
  EXPECT_EQ(S(doc.fonts[0].name), "宋体");
  EXPECT_EQ(doc.fonts[1].number, 1);
}

TEST(RtfReader, MalformedInputIsReadWithinBounds) {
  const std::string deep = "{\\rtf1 " + std::string(200000, '{') + "x" + std::string(200000, '}') + "y}";
  const std::string longWord = "{\\rtf1 \\" + std::string(1 << 20, 'a') + " t}";
  const std::string longNumber = "{\\rtf1 \\fs" + std::string(100000, '9') + " t\\u99999999999 }";
  struct Case {
    std::string rtf;
    std::string text;
  } cases[] = {
      {deep, "xy"},
      {longWord, "t"},
      {longNumber.substr(0, longNumber.size()), "t\xef\xbf\xbf"},  // clamped to a 16-bit unit
      {"{\\rtf1 ab\\'", "ab"},                                   // truncated hex escape
      {"{\\rtf1 ab\\'4", "ab"},
      {"{\\rtf1 a\\'zzb}", "azzb"},                                // not hex: read as text
      {"{\\rtf1 a}}}}b{{{", "ab"},                                  // unbalanced both ways
      {"{\\rtf1 a\\bin999999999 bcd", "a"},                         // binary run past the end
      {"{\\rtf1 \\", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(S(ReadRtf(c.rtf).PlainText()), c.text) << c.rtf.substr(0, 40);
  EXPECT_EQ(ReadRtf(longNumber).paragraphs[0].runs[0].format.halfPoints, 288);
}

// Seeded random documents built from RTF's own tokens and from raw bytes:
// the reader must end, and its text can never outgrow its input.
TEST(RtfReader, RandomDocumentsNeverFail) {
  const char* tokens[] = {"{",     "}",     "\\par ", "\\'",   "\\'b0", "\\u-1", "\\u65535?", "\\uc9 ",
                          "\\*",   "\\bin5 ", "\\fonttbl", "\\colortbl", "\\red300;", "\\f", "\\b0",
                          "\\fs-5", "\\\\",  "\\{",   ";",     "abc",   "\xb0\xa1", "\xff", "\\pict",
                          "\\",    "\\plain", "\\ql", "\r\n",  "\\tab", "9999999999999", "\x00"};
  std::mt19937 random(20261217);
  const auto start = std::chrono::steady_clock::now();
  for (int round = 0; round < 3000; ++round) {
    std::string input = round % 2 ? "{\\rtf1 " : "";
    const int count = static_cast<int>(random() % 200);
    for (int i = 0; i < count; ++i) {
      if (random() % 4 == 0) {
        input.push_back(static_cast<char>(random() % 256));
      } else {
        input += tokens[random() % std::size(tokens)];
      }
    }
    const platform::RtfDocument doc = ReadRtf(input);
    ASSERT_FALSE(doc.paragraphs.empty());
    std::size_t units = 0;
    for (const auto& p : doc.paragraphs)
      for (const auto& r : p.runs) units += r.text.size();
    ASSERT_LE(units, input.size()) << round;
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

class RichTextBoxLoad : public UiTest {};

TEST_F(RichTextBoxLoad, ShowsRtfFormattedAndOtherFilesAsUtf8OrCodePage936) {
  platform::RichTextBox box;
  WriteBytes(InFolder("doc.txt"), "{\\rtf1 {\\b \\'ba\\'ba}\\par x}");
  ASSERT_EQ(box.LoadFile(InFolder("doc.txt")), QString());
  EXPECT_EQ(S(box.Text()), "汉\r\nx");
  EXPECT_TRUE(box.document()->firstBlock().begin().fragment().charFormat().font().bold());

  WriteBytes(InFolder("plain.txt"), Cp936("第一行\r\n{\\b 第二行}\n"));
  ASSERT_EQ(box.LoadFile(InFolder("plain.txt")), QString());
  EXPECT_EQ(S(box.Text()), "第一行\r\n{\\b 第二行}\r\n");
  // UTF-8, with or without the byte-order mark, which is not part of the text.
  WriteBytes(InFolder("utf8.txt"), "\xEF\xBB\xBF第一行 😀\nabc");
  ASSERT_EQ(box.LoadFile(InFolder("utf8.txt")), QString());
  EXPECT_EQ(S(box.Text()), "第一行 😀\r\nabc");
  WriteBytes(InFolder("utf8.txt"), "什么");
  ASSERT_EQ(box.LoadFile(InFolder("utf8.txt")), QString());
  EXPECT_EQ(S(box.Text()), "什么");
  WriteBytes(InFolder("plain.txt"), Cp936("什么"));  // valid UTF-8 too: "ʲô"
  ASSERT_EQ(box.LoadFile(InFolder("plain.txt")), QString());
  EXPECT_EQ(S(box.Text()), "什么");
  // Binary data is text like any other: undecodable bytes become U+FFFD.
  std::string binary;
  std::mt19937 random(7);
  for (int i = 0; i < 65536; ++i) binary.push_back(static_cast<char>(random() % 256));
  WriteBytes(InFolder("binary.txt"), binary);
  ASSERT_EQ(box.LoadFile(InFolder("binary.txt")), QString());
  EXPECT_FALSE(box.Text().empty());
  EXPECT_LE(box.Text().size(), 2 * binary.size());
}

// Each open replaces the box's document; the one it showed before is gone,
// whether it came from a file, an RTF document or the box itself.
TEST_F(RichTextBoxLoad, OpeningAgainKeepsOnlyTheNewDocument) {
  platform::RichTextBox box;
  WriteBytes(InFolder("plain.txt"), Cp936("第一行"));
  WriteBytes(InFolder("doc.txt"), "{\\rtf1 x}");
  for (const char* name : {"plain.txt", "doc.txt", "plain.txt"}) {
    QPointer<QTextDocument> earlier = box.document();
    ASSERT_EQ(box.LoadFile(InFolder(name)), QString()) << name;
    EXPECT_TRUE(earlier.isNull()) << name;
    EXPECT_EQ(box.findChildren<QTextDocument*>().size(), 1) << name;
  }
}

// The document as it was made before it was made in one edit: run by run,
// the paragraph laid out again at each, then cut into pieces.
std::unique_ptr<QTextDocument> MadeRunByRun(const platform::RtfDocument& doc) {
  auto document = std::make_unique<QTextDocument>();
  document->setUndoRedoEnabled(false);
  QTextCursor cursor(document.get());
  bool first = true;
  for (const platform::RtfParagraph& paragraph : doc.paragraphs) {
    QTextBlockFormat block;
    switch (paragraph.align) {
      case platform::RtfAlign::Left: block.setAlignment(Qt::AlignLeft); break;
      case platform::RtfAlign::Center: block.setAlignment(Qt::AlignHCenter); break;
      case platform::RtfAlign::Right: block.setAlignment(Qt::AlignRight); break;
      case platform::RtfAlign::Justify: block.setAlignment(Qt::AlignJustify); break;
    }
    if (first) cursor.setBlockFormat(block), first = false;
    else cursor.insertBlock(block);
    for (const platform::RtfRun& run : paragraph.runs) {
      QTextCharFormat format;
      format.setFontWeight(run.format.bold ? QFont::Bold : QFont::Normal);
      format.setFontItalic(run.format.italic);
      format.setFontUnderline(run.format.underline);
      format.setFontPointSize(run.format.halfPoints / 2.0);
      const auto color = static_cast<std::size_t>(run.format.color);
      if (color > 0 && color < doc.colors.size()) format.setForeground(QColor::fromRgb(doc.colors[color]));
      for (const platform::RtfFont& font : doc.fonts)
        if (font.number == run.format.font) {
          format.setFontFamilies({QString::fromStdU16String(font.name)});
          break;
        }
      cursor.insertText(QString::fromStdU16String(run.text), format);
    }
  }
  platform::CutLongParagraphs(document.get());
  return document;
}

// Every paragraph's format and every character with its format.
struct Shown {
  std::vector<QTextBlockFormat> blocks;
  std::vector<std::pair<QChar, QTextCharFormat>> characters;
};

Shown ShownOf(const QTextDocument* document) {
  Shown shown;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    shown.blocks.push_back(block.blockFormat());
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
      for (const QChar c : fragment.fragment().text()) shown.characters.emplace_back(c, fragment.fragment().charFormat());
  }
  return shown;
}

// An opened RTF document shows the text and formats that making it run by
// run showed, pieces and all: bold, italic, underline, size, colour, font,
// alignment, a long paragraph of alternating fonts cut where a surrogate
// pair and a line break stand at the cuts.
TEST_F(RichTextBoxLoad, RtfShowsWhatMakingItRunByRunShowed) {
  std::string alternating = "{\\rtf1{\\fonttbl{\\f1 A;}{\\f3 B;}}{\\colortbl;\\red200\\green0\\blue0;}\\pard\\qj ";
  for (int i = 0; i < 3000; ++i) alternating += i % 3 ? "\\f3\\u27721?" : "\\f1 x";
  alternating += "\\par\\pard\\qr\\i end}";
  std::string atCuts = "{\\rtf1 " + std::string(2047, 'a') + "\\u-10179?\\u-8704?" + std::string(2046, 'b') +
                       "\\line " + std::string(3000, 'c') + "{\\ul u}}";
  const std::string documents[] = {
      "{\\rtf1{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}{\\f1 Mono;}}"
      "{\\colortbl;\\red31\\green78\\blue121;}"
      "\\pard\\qc\\b\\fs36 T\\b0\\par\\pard\\f1\\cf1\\i\\ul u\\plain p\\par\\pard\\qr r\\par\\pard\\qj j}",
      "{\\rtf1 {\\b \\'ba\\'ba}\\par x\\par\\par}",
      // Runs that differ from the first in one format each.
      "{\\rtf1{\\fonttbl{\\f1 A;}{\\f2 B;}}{\\colortbl;\\red1\\green2\\blue3;}\\f1 a{\\b b}{\\i i}{\\ul u}{\\fs40 s}"
      "{\\cf1 c}{\\f2 f}a}",
      alternating,
      atCuts,
  };
  platform::RichTextBox box;
  for (const std::string& rtf : documents) {
    const platform::RtfDocument doc = ReadRtf(rtf);
    WriteBytes(InFolder("doc.rtf"), rtf);
    ASSERT_EQ(box.LoadFile(InFolder("doc.rtf")), QString());
    std::u16string text = doc.PlainText();
    for (std::size_t at = 0; (at = text.find(u'\n', at)) != std::u16string::npos; at += 2) text.insert(at, u"\r");
    EXPECT_EQ(box.Text(), text) << rtf.substr(0, 80);
    const Shown shown = ShownOf(box.document());
    const Shown before = ShownOf(MadeRunByRun(doc).get());
    EXPECT_EQ(shown.blocks, before.blocks) << rtf.substr(0, 80);
    ASSERT_EQ(shown.characters.size(), before.characters.size()) << rtf.substr(0, 80);
    for (std::size_t i = 0; i < shown.characters.size(); ++i)
      ASSERT_EQ(shown.characters[i], before.characters[i]) << "character " << i << " of " << rtf.substr(0, 80);
  }
}

// One paragraph of many runs, as the first option writes it, opens in time
// that grows with its length: made run by run, these 40,000 characters took
// 79 s. A bound far above the open, loose enough for a busy machine.
TEST_F(RichTextBoxLoad, OneLongParagraphOfManyRunsOpensInLinearTime) {
  std::string rtf = "{\\rtf1{\\fonttbl{\\f1 A;}{\\f3 B;}}\\pard ";
  for (int i = 0; i < 40000; ++i) rtf += i % 2 ? "\\f3\\fs48\\u27721?" : "\\f1\\fs48\\u65292?";
  rtf += "}";
  WriteBytes(InFolder("long.rtf"), rtf);
  platform::RichTextBox box;
  box.resize(400, 300);
  box.show();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(box.LoadFile(InFolder("long.rtf")), QString());
  box.repaint();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(box.Text().size(), 40000u);
}

TEST_F(RichTextBoxLoad, RefusesMissingAndHugeFilesKeepingItsContent) {
  platform::RichTextBox box;
  box.setPlainText(QStringLiteral("kept"));
  EXPECT_EQ(box.LoadFile(InFolder("missing.txt")), QStringLiteral("文件或文件夹不存在。"));
  {
    QFile huge(InFolder("huge.txt"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(100LL * 1024 * 1024));  // sparse: costs no disk
  }
  // Refused from its size, not read: a bound far above a refusal, far below
  // reading and laying out 100 MB, loose enough for a busy machine.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(box.LoadFile(InFolder("huge.txt")), QStringLiteral("文件太大（超过 32 MB），未能载入。"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(S(box.Text()), "kept");
}

}  // namespace
}  // namespace quillet::testing
