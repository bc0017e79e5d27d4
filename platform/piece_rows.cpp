/*
 * Moves by rows are made by QTextCursor itself and then corrected where they end on a piece
 * border. AtPieceEnd is the condition for ToNextRow and OffPieceEnd, which do not test it
 * themselves: the first serves before a move, the second after one. MovePage does both on its own,
 * taking its rows through StepRow.
 */
#include "platform/piece_rows.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <cmath>

#include "platform/line_pieces.h"

namespace platform {

namespace {

QTextCursor::MoveMode Keeping(const QTextCursor& cursor) {
  return cursor.hasSelection() ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
}

// The top of the row the caret is shown on, in the document.
qreal RowTop(const QTextCursor& cursor) {
  const QTextBlock block = cursor.block();
  const QTextLine row = block.layout()->lineForTextPosition(cursor.positionInBlock());
  return cursor.document()->documentLayout()->blockBoundingRect(block).top() + (row.isValid() ? row.y() : 0);
}

// Up or Down by one row, as the keys take it; false where the caret stays
// where it was in the text.
bool StepRow(QTextCursor& cursor, bool down, QTextCursor::MoveMode mode) {
  const int before = cursor.position();
  cursor.movePosition(down ? QTextCursor::Down : QTextCursor::Up, mode);
  // Up from a piece's first row can land at the end of the piece before, and the correction then
  // returns the caret to where it began; the comparison after it reports that as no move.
  if (AtPieceEnd(cursor)) OffPieceEnd(cursor, false);
  return cursor.position() != before;
}

}  // namespace

bool MovesByRows(const QKeyEvent* event) {
  for (const QKeySequence::StandardKey key :
       {QKeySequence::MoveToNextLine, QKeySequence::MoveToPreviousLine, QKeySequence::SelectNextLine,
        QKeySequence::SelectPreviousLine, QKeySequence::MoveToNextPage, QKeySequence::MoveToPreviousPage,
        QKeySequence::SelectNextPage, QKeySequence::SelectPreviousPage, QKeySequence::MoveToStartOfLine,
        QKeySequence::MoveToEndOfLine, QKeySequence::SelectStartOfLine, QKeySequence::SelectEndOfLine})
    if (event->matches(key)) return true;
  return false;
}

bool AtPieceEnd(const QTextCursor& cursor) {
  const QTextBlock next = cursor.block().next();
  return cursor.atBlockEnd() && next.isValid() && ContinuesLine(next);
}

void ToNextRow(QTextCursor& cursor) { cursor.setPosition(cursor.position() + 1, Keeping(cursor)); }

void OffPieceEnd(QTextCursor& cursor, bool endKey) {
  const QTextBlock block = cursor.block();
  const QTextLayout* layout = block.layout();
  // An empty piece has length 1, its border alone, so text().back() below would find no character.
  if (block.length() == 1 || layout->lineCount() == 0) return;
  if (endKey) {
    // As at a row that wraps after a space: the caret stays on the row.
    if (block.text().back().isSpace()) cursor.setPosition(cursor.position() - 1, Keeping(cursor));
    else ToNextRow(cursor);
    return;
  }
  // Read first, because the moves below replace it. For a row starting at 4 and 300 wide, x 350 is
  // past 304 and stops before the last character, while x 302 goes to the next row.
  const int x = cursor.verticalMovementX();
  const QTextLine row = layout->lineAt(layout->lineCount() - 1);
  if (x >= row.x() + row.naturalTextWidth()) cursor.movePosition(QTextCursor::PreviousCharacter, Keeping(cursor));
  else ToNextRow(cursor);
  cursor.setVerticalMovementX(x);
}

bool MovePage(QTextCursor& cursor, bool down, bool select, int pageHeight) {
  const QTextCursor::MoveMode mode = select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
  if (AtPieceEnd(cursor)) ToNextRow(cursor);
  qreal lastTop = RowTop(cursor);
  qreal distance = 0;
  bool moved = false;
  // The distance lags one step: with rows of 20 and a page of 100 it reaches 100 in the sixth
  // pass, which still takes a sixth step; the step back leaves five rows.
  do {
    const qreal top = RowTop(cursor);
    distance += std::abs(top - lastTop);
    lastTop = top;
    moved = StepRow(cursor, down, mode);
  } while (moved && distance < pageHeight);
  if (moved) StepRow(cursor, !down, mode);
  return moved;
}

}  // namespace platform
