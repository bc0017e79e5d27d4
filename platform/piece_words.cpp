#include "platform/piece_words.h"

#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

#include "platform/line_pieces.h"

namespace platform {

namespace {

bool GoesOnAfter(const QTextBlock& block) { return block.next().isValid() && ContinuesLine(block.next()); }

// The pieces from `first` to `last` joined, in a document of their own.
struct Window {
  QTextBlock first, last;

  // Where a position of the box's document stands in the window's text.
  int Offset(int position) const {
    int offset = 0;
    QTextBlock b = first;
    for (; b.position() + b.length() <= position; b = b.next()) offset += b.length() - 1;
    return offset + position - b.position();
  }
  // The position of the window's `offset`: before its character, or at the
  // last piece's end after the last one.
  int Position(int offset) const {
    for (QTextBlock b = first;; b = b.next()) {
      const int length = b.length() - 1;
      if (offset < length || b == last) return b.position() + std::min(offset, length);
      offset -= length;
    }
  }
  QString Text() const {
    QString text;
    for (QTextBlock b = first;; b = b.next()) {
      text += b.text();
      if (b == last) return text;
    }
  }
};

}  // namespace

bool InPieces(const QTextDocument* document, int position) {
  const QTextBlock block = document->findBlock(position);
  return block.isValid() && (ContinuesLine(block) || GoesOnAfter(block));
}

int WordMove(QTextDocument* document, int position, QTextCursor::MoveOperation op) {
  const QTextBlock block = document->findBlock(position);
  // The pieces around the caret, more of them until the move ends inside
  // them or at the line's ends: the words a move passes need no more.
  Window window{block, block};
  for (int more = 1;; more *= 2) {
    for (int i = 0; i < more && ContinuesLine(window.first); ++i) window.first = window.first.previous();
    for (int i = 0; i < more && GoesOnAfter(window.last); ++i) window.last = window.last.next();
    const bool lineStart = !ContinuesLine(window.first);
    const bool lineEnd = !GoesOnAfter(window.last);
    const QString text = window.Text();
    const int offset = window.Offset(position);
    // A caret at the window's edge inside the line needs the pieces beyond.
    if ((offset == 0 && !lineStart) || (offset == text.size() && !lineEnd)) continue;
    // At the line's ends the move leaves the line, as in the document.
    const bool backward = op == QTextCursor::PreviousWord || op == QTextCursor::WordLeft;
    const bool forward = op == QTextCursor::NextWord || op == QTextCursor::WordRight;
    if ((backward && lineStart && offset == 0) || (forward && lineEnd && offset == text.size())) {
      QTextCursor own(document);
      own.setPosition(position);
      return own.movePosition(op) ? own.position() : -1;
    }
    QTextDocument line;
    QTextCursor cursor(&line);
    cursor.insertText(text);
    cursor.setPosition(offset);
    if (!cursor.movePosition(op)) return -1;
    const int moved = cursor.position();
    if ((moved == 0 && !lineStart) || (moved == text.size() && !lineEnd)) continue;
    return window.Position(moved);
  }
}

}  // namespace platform
