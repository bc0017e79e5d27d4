#include "tests/ui/ui_plain_rows.h"

#include <QAbstractTextDocumentLayout>
#include <QKeySequence>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <cmath>

#include "platform/line_pieces.h"
#include "tests/ui/ui_test_support.h"

namespace quillet::testing {

PlainRows::PlainRows(QTextDocument* document, int pageHeight) : pageHeight_(pageHeight) {
  // The document lays out what it has not shown yet when it is shown or
  // walked to; an edit can leave paragraphs far from the caret without rows
  // until then.
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
    if (block.layout()->lineCount() == 0) document->markContentsDirty(block.position(), block.length());
  int user = 0;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    if (block != document->begin() && !platform::ContinuesLine(block)) ++user;  // the line break
    const bool lineGoesOn = block.next().isValid() && platform::ContinuesLine(block.next());
    const QTextLayout* layout = block.layout();
    const qreal top = document->documentLayout()->blockBoundingRect(block).top();
    for (int i = 0; i < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      const int start = user + line.textStart();
      rows_.push_back({start, start + line.textLength(), i == layout->lineCount() - 1 && !lineGoesOn, block, user, i,
                       top + line.y()});
    }
    user += block.length() - 1;
  }
  text_ = platform::JoinedText(document, 0, document->characterCount() - 1).toStdU16String();
}

int PlainRows::RowTheTextDoesNotHave() const {
  const auto lineBreak = [&](int at) { return at < 0 || at >= static_cast<int>(text_.size()) || text_[at] == u'\n'; };
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Row& row = rows_[i];
    const bool nothing = row.end == row.start || (row.end == row.start + 1 && lineBreak(row.start));
    if (nothing && !(lineBreak(row.start - 1) && lineBreak(row.start))) return static_cast<int>(i);
  }
  return -1;
}

int PlainRows::RowOf(int offset) const {
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if ((rows_[i].start <= offset && offset < rows_[i].end) || (rows_[i].lastOfLine && offset == rows_[i].end))
      return static_cast<int>(i);
  return -1;
}

PlainRows::Caret PlainRows::At(int offset) const {
  const Row& row = rows_[static_cast<std::size_t>(RowOf(offset))];
  return {offset, offset, Line(row).cursorToX(offset - row.blockStart)};
}

PlainRows::Caret PlainRows::Land(int t, const Caret& from) const {
  const Row& row = rows_[static_cast<std::size_t>(t)];
  const QTextLine line = Line(row);
  // Right of a row's text, a plain edit stops before the row's last
  // character unless the line ends there: after it is the next row. At the
  // row's left edge it stops at its start, also where the row shows no text
  // (spaces before a line separator).
  int at = line.xToCursor(from.x);
  qreal x = from.x;
  // Where the text control stops at a piece's end, the editor keeps the x
  // in whole pixels as it moves the caret off it.
  if (!row.lastOfLine && row.lineNumber == row.block.layout()->lineCount() - 1 && row.blockStart + at == row.end)
    x = std::floor(x);
  if (!row.lastOfLine && x > line.x() && x >= line.x() + line.naturalTextWidth())
    at = row.block.layout()->previousCursorPosition(row.end - row.blockStart);
  Caret to = from;
  to.position = row.blockStart + at;
  to.x = x;
  return to;
}

bool PlainRows::Step(Caret& at, bool down) const {
  const int t = RowOf(at.position) + (down ? 1 : -1);
  if (t < 0 || t >= RowCount()) return false;
  const int before = at.position;
  at = Land(t, at);
  return at.position != before;
}

bool PlainRows::Page(Caret& at, bool down) const {
  // A row at a time, as Up or Down moves, until the caret has gone a page
  // or stops moving (at the first or last row, or where a move lands at the
  // end of the row it came from: the start of the next); then a row back
  // if it moved at the last step. With no row to go to, nothing happens.
  const int first = RowOf(at.position) + (down ? 1 : -1);
  if (first < 0 || first >= RowCount()) return false;
  qreal lastY = rows_[static_cast<std::size_t>(RowOf(at.position))].top;
  qreal distance = 0;
  bool moved = false;
  do {
    const qreal y = rows_[static_cast<std::size_t>(RowOf(at.position))].top;
    distance += std::abs(y - lastY);
    lastY = y;
    moved = Step(at, down);
  } while (moved && distance < pageHeight_);
  if (moved) Step(at, !down);
  return true;
}

PlainRows::Caret PlainRows::Key(const Caret& from, int key, bool shift) const {
  const int r = RowOf(from.position);
  Caret to = from;
  if (key == Qt::Key_Up || key == Qt::Key_Down) {
    const int t = key == Qt::Key_Up ? r - 1 : r + 1;
    if (t < 0 || t >= RowCount()) {
      // Past the first or last row, a selection grows to the text's start
      // or end; a caret stays.
      if (!shift) return from;
      to = At(t < 0 ? 0 : rows_.back().end);
      to.anchor = from.anchor;
      return to;
    }
    to = Land(t, from);
  } else if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
    // On the first or last row a selection stays, Shift or not.
    if (!Page(to, key == Qt::Key_PageDown)) return from;
  } else {
    const Row& row = rows_[static_cast<std::size_t>(r)];
    int at = row.start;
    if (key == Qt::Key_End) {
      at = row.end;
      // A row that wraps after a space ends before it.
      if (!row.lastOfLine && row.end > row.start && row.block.text().at(row.end - 1 - row.blockStart).isSpace()) --at;
    }
    to = At(at);
  }
  if (shift) to.anchor = from.anchor;
  else to.anchor = to.position;
  return to;
}

int UserOffset(const QTextDocument* document, int position) {
  int borders = 0;
  for (QTextBlock b = document->begin(); b.isValid() && b.position() <= position; b = b.next())
    borders += platform::ContinuesLine(b) ? 1 : 0;
  return position - borders;
}

std::string WalkRows(QTextEdit& edit, const std::vector<std::pair<int, bool>>& keys) {
  QTextDocument* document = edit.document();
  const PlainRows rows(document, edit.viewport()->height());
  if (const int row = rows.RowTheTextDoesNotHave(); row >= 0)
    return "row " + std::to_string(row) + " (" + std::to_string(rows.RowStart(row)) + ".." +
           std::to_string(rows.RowEnd(row)) + ") shows nothing where the text has no empty line";
  const auto shown = [&](const QTextCursor& cursor) {
    return std::to_string(UserOffset(document, cursor.anchor())) + ".." +
           std::to_string(UserOffset(document, cursor.position())) + " (document " + std::to_string(cursor.anchor()) +
           ".." + std::to_string(cursor.position()) + ")";
  };
  PlainRows::Caret plain = rows.At(UserOffset(document, edit.textCursor().position()));
  plain.anchor = UserOffset(document, edit.textCursor().anchor());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto [key, shift] = keys[i];
    const std::string name =
        QKeySequence(QKeyCombination(shift ? Qt::ShiftModifier : Qt::NoModifier, static_cast<Qt::Key>(key)))
            .toString()
            .toStdString();
    const std::string from = shown(edit.textCursor());
    plain = rows.Key(plain, key, shift);
    PressKey(&edit, key, shift ? Qt::ShiftModifier : Qt::NoModifier);
    const QTextCursor cursor = edit.textCursor();
    if (UserOffset(document, cursor.anchor()) != plain.anchor ||
        UserOffset(document, cursor.position()) != plain.position ||
        cursor.verticalMovementX() != static_cast<int>(plain.x))
      return "key " + std::to_string(i + 1) + ", " + name + ": from " + from + " to " + shown(cursor) + " at x " +
             std::to_string(cursor.verticalMovementX()) + ", where a plain edit goes to " +
             std::to_string(plain.anchor) + ".." + std::to_string(plain.position) + " at x " +
             std::to_string(static_cast<int>(plain.x));
  }
  return {};
}

}  // namespace quillet::testing
