#include "platform/rtf_shown.h"

#include <QColor>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace platform {

void ShowRtfIn(QTextDocument* document, const RtfDocument& doc) {
  QTextCursor cursor(document);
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
      cursor.setBlockFormat(block);
      first = false;
    } else {
      cursor.insertBlock(block);
    }
    for (const RtfRun& run : paragraph.runs) {
      QTextCharFormat format;
      format.setFontWeight(run.format.bold ? QFont::Bold : QFont::Normal);
      format.setFontItalic(run.format.italic);
      format.setFontUnderline(run.format.underline);
      format.setFontPointSize(run.format.halfPoints / 2.0);
      const auto color = static_cast<std::size_t>(run.format.color);
      if (color > 0 && color < doc.colors.size()) format.setForeground(QColor::fromRgb(doc.colors[color]));
      for (const RtfFont& font : doc.fonts) {
        if (font.number == run.format.font) {
          format.setFontFamilies({QString::fromStdU16String(font.name)});
          break;
        }
      }
      cursor.insertText(QString::fromStdU16String(run.text), format);
    }
  }
}

}  // namespace platform
