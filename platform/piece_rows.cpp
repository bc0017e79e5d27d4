#include "platform/piece_rows.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include "platform/line_pieces.h"

namespace platform {

namespace {

QTextCursor::MoveMode Keeping(const QTextCursor& cursor) {
  return cursor.hasSelection() ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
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
  if (block.length() == 1 || layout->lineCount() == 0) return;
  if (endKey) {
    // As at a row that wraps after a space: the caret stays on the row.
    if (block.text().back().isSpace()) cursor.setPosition(cursor.position() - 1, Keeping(cursor));
    else ToNextRow(cursor);
    return;
  }
  const int x = cursor.verticalMovementX();
  const QTextLine row = layout->lineAt(layout->lineCount() - 1);
  if (x >= row.x() + row.naturalTextWidth()) cursor.movePosition(QTextCursor::PreviousCharacter, Keeping(cursor));
  else ToNextRow(cursor);
  cursor.setVerticalMovementX(x);
}

}  // namespace platform
