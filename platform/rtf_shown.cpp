/*
 * Writes the reader's document into a Qt text document. ShowRtfIn() walks the paragraphs with one
 * cursor, making a block with its alignment for each and inserting the runs into it. CharFormat()
 * builds a run's format from the colour and font tables, and a map keeps the result for later runs
 * of the same format.
 */
#include "platform/rtf_shown.h"

#include <QColor>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <functional>
#include <unordered_map>

namespace platform {

namespace {

QTextCharFormat CharFormat(const RtfDocument& doc, const RtfFormat& rtf) {
  QTextCharFormat format;
  format.setFontWeight(rtf.bold ? QFont::Bold : QFont::Normal);
  format.setFontItalic(rtf.italic);
  format.setFontUnderline(rtf.underline);
  // The division is by 2.0 so that odd sizes keep their half: 25 gives 12.5 points.
  format.setFontPointSize(rtf.halfPoints / 2.0);
  const auto color = static_cast<std::size_t>(rtf.color);
  // Index 0 and an index past the table set no colour, so the text keeps the default one.
  if (color > 0 && color < doc.colors.size()) format.setForeground(QColor::fromRgb(doc.colors[color]));
  for (const RtfFont& font : doc.fonts) {
    if (font.number == rtf.font) {
      format.setFontFamilies({QString::fromStdU16String(font.name)});
      break;
    }
  }
  return format;
}

// Equal formats are found by RtfFormat's own comparison; the hash only
// spreads them.
struct FormatHash {
  std::size_t operator()(const RtfFormat& f) const {
    const std::size_t flags = (f.bold ? 1 : 0) | (f.italic ? 2 : 0) | (f.underline ? 4 : 0);
    return std::hash<long long>()((static_cast<long long>(f.font) << 40) ^ (static_cast<long long>(f.color) << 20) ^
                                  (static_cast<long long>(f.halfPoints) << 3) ^ static_cast<long long>(flags));
  }
};

}  // namespace

void ShowRtfIn(QTextDocument* document, const RtfDocument& doc) {
  QTextCursor cursor(document);
  // One edit: the document lays out what changed at its end, not the whole
  // paragraph so far at every run.
  cursor.beginEditBlock();
  // A document has few formats and many runs of each.
  std::unordered_map<RtfFormat, QTextCharFormat, FormatHash> formats;
  bool first = true;
  for (const RtfParagraph& paragraph : doc.paragraphs) {
    QTextBlockFormat block;
    switch (paragraph.align) {
      case RtfAlign::Left: block.setAlignment(Qt::AlignLeft); break;
      case RtfAlign::Center: block.setAlignment(Qt::AlignHCenter); break;
      case RtfAlign::Right: block.setAlignment(Qt::AlignRight); break;
      case RtfAlign::Justify: block.setAlignment(Qt::AlignJustify); break;
    }
    if (first) {
      // An empty document already has one block; inserting another for the first paragraph would
      // leave an empty line on top.
      cursor.setBlockFormat(block);
      first = false;
    } else {
      cursor.insertBlock(block);
    }
    for (const RtfRun& run : paragraph.runs) {
      auto format = formats.find(run.format);
      // The search of the font table is done once for each distinct format, not for each run.
      if (format == formats.end()) format = formats.emplace(run.format, CharFormat(doc, run.format)).first;
      cursor.insertText(QString::fromStdU16String(run.text), format->second);
    }
  }
  cursor.endEditBlock();
}

}  // namespace platform
