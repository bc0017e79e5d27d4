// The editor's mouse: clicks, the drag of a selection, and drops.
#include "platform/rich_text_box.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <utility>

#include "platform/edit_room.h"
#include "platform/forms.h"
#include "platform/line_pieces.h"
#include "platform/piece_words.h"
#include "platform/rich_text_box_shared.h"

namespace platform {

bool RichTextBox::DraggedFromHere(const QDropEvent& event) const {
  return event.source() == this || event.source() == viewport();
}

void RichTextBox::dropEvent(QDropEvent* event) {
  if (isReadOnly() || !canInsertFromMimeData(event->mimeData())) {
    QTextEdit::dropEvent(event);
    return;
  }
  // The drag's caret and scrolling end as when it leaves the box.
  QDragLeaveEvent leave;
  QTextEdit::dragLeaveEvent(&leave);
  const int at = cursorForPosition(event->position().toPoint()).position();
  if (DraggedFromHere(*event) && event->dropAction() == Qt::MoveAction) {
    bool moved = false;
    try {
      moved = MoveSelection(at);
    } catch (const std::bad_alloc&) {
    }
    if (!moved) {
      RefuseDrop(event);
      return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    return;
  }
  // A text without room, or that memory ran out in, is refused as a drop,
  // as while the drag moved, so that a move from another window of this
  // program takes nothing away there.
  QString text;
  try {
    text = event->mimeData()->text();
  } catch (const std::bad_alloc&) {
    RefuseDrop(event);
    return;
  }
  const QTextCursor before = textCursor();
  QTextCursor cursor = before;
  cursor.setPosition(at);
  setTextCursor(cursor);
  if (!InsertText(text)) {
    // Refused as a drop too, so that a move takes nothing away where it
    // came from; the caret stays, as when the room is not there.
    setTextCursor(before);
    RefuseDrop(event);
    return;
  }
  event->acceptProposedAction();
}

void RichTextBox::RefuseDrop(QDropEvent* event) {
  event->setDropAction(Qt::IgnoreAction);
  event->ignore();
  emit PasteRefused();
}

bool RichTextBox::MoveSelection(int at) {
  QTextCursor source = textCursor();
  if (!source.hasSelection() || (at >= source.selectionStart() && at <= source.selectionEnd())) return true;
  const QString text = SelText();
  QTextCursor target(document());
  target.setPosition(at);
  // The moved text goes into the document again before it leaves where it
  // was (the document keeps what it removed, for undo): it needs the room
  // of any text taken in. One undo step, each half mended as an edit of
  // its own.
  if (!ChangeText(RoomToTakeIn(text), Change::kOwnStep, [&] {
        ReplaceSelection(target, text);
        ReplaceSelection(source, QString());
      }))
    return false;
  setTextCursor(target);
  ensureCursorVisible();
  return true;
}

void RichTextBox::mouseDoubleClickEvent(QMouseEvent* event) {
  // Where the pointer is, before the control scrolls to the word it selects.
  const int at = cursorForPosition(event->position().toPoint()).position();
  QTextEdit::mouseDoubleClickEvent(event);
  wordClick_ = {};
  if (event->button() != Qt::LeftButton) return;
  // The word under the pointer, as the control takes it, in the user's text
  // (where the control found none, at the start of a piece, there can be one).
  const QTextCursor selected = textCursor();
  if (!InPieces(document(), at)) return;
  int start = WordMove(document(), at, QTextCursor::StartOfWord);
  if (start < 0) start = at;
  int end = WordMove(document(), start, QTextCursor::EndOfWord);
  if (end < 0) end = start;
  wordClick_ = {selected.selectionStart(), selected.selectionEnd(), start, end};
  QTextCursor word = selected;
  word.setPosition(start);
  word.setPosition(end, QTextCursor::KeepAnchor);
  setTextCursor(word);
  OfferSelection();
}

void RichTextBox::mousePressEvent(QMouseEvent* event) {
  // The control drags the selection when the left button goes down on its
  // text, without Shift (which extends it), and takes the text out as the
  // drag ends where another window takes it as a move.
  dragFrom_.reset();
  dragRefused_ = false;
  const QTextCursor cursor = textCursor();
  if (!isReadOnly() && event->button() == Qt::LeftButton && event->modifiers() != Qt::ShiftModifier &&
      cursor.hasSelection()) {
    const QPoint at = event->position().toPoint();
    const int position = cursorForPosition(at).position();
    const QPoint inDocument = at + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    if (position >= cursor.selectionStart() && position <= cursor.selectionEnd() &&
        document()->documentLayout()->hitTest(inDocument, Qt::ExactHit) != -1)
      dragFrom_ = at;
  }
  QTextEdit::mousePressEvent(event);
}

void RichTextBox::mouseMoveEvent(QMouseEvent* event) {
  const bool held = event->buttons() & Qt::LeftButton;
  if (dragRefused_ && held) return;
  if (dragFrom_ && held &&
      (event->position().toPoint() - *dragFrom_).manhattanLength() > QApplication::startDragDistance()) {
    // The drag starts here and ends before the control returns: what it
    // takes out of the box is a change like any other.
    dragFrom_.reset();
    if (!ChangeText(RoomToTakeIn(QString()), Change::kControlStep, [&] { QTextEdit::mouseMoveEvent(event); })) {
      dragRefused_ = true;
      emit KeyRefused();
    }
    return;
  }
  QTextEdit::mouseMoveEvent(event);
  if (wordClick_.end == wordClick_.start || !(event->buttons() & Qt::LeftButton)) return;
  // Dragging on after a double click, the control keeps the word it found
  // in the piece, or grows the selection from it: the whole word is kept.
  QTextCursor cursor = textCursor();
  int anchor = cursor.anchor();
  int position = cursor.position();
  if (cursor.selectionStart() >= wordClick_.pieceStart && cursor.selectionEnd() <= wordClick_.pieceEnd) {
    anchor = wordClick_.start;
    position = wordClick_.end;
  } else if (position < anchor) {
    anchor = std::max(anchor, wordClick_.end);
    position = std::min(position, wordClick_.start);
  } else {
    anchor = std::min(anchor, wordClick_.start);
    position = std::max(position, wordClick_.end);
  }
  if (anchor == cursor.anchor() && position == cursor.position()) return;
  cursor.setPosition(anchor);
  cursor.setPosition(position, QTextCursor::KeepAnchor);
  setTextCursor(cursor);
}

void RichTextBox::mouseReleaseEvent(QMouseEvent* event) {
  wordClick_ = {};
  dragFrom_.reset();
  // A drag refused leaves the selection; the control would put the caret
  // where the button went up. The middle button pastes the primary
  // selection; with none, nothing happens.
  const bool dragRefused = std::exchange(dragRefused_, false) && event->button() == Qt::LeftButton;
  if (!dragRefused && (event->button() != Qt::MiddleButton || HasTextToPaste(QClipboard::Selection)))
    QTextEdit::mouseReleaseEvent(event);
  int button = 0;
  if (event->button() == Qt::LeftButton) button = 1;
  if (event->button() == Qt::RightButton) button = 2;
  if (event->button() == Qt::MiddleButton) button = 4;
  int shift = 0;
  if (event->modifiers() & Qt::ShiftModifier) shift |= 1;
  if (event->modifiers() & Qt::ControlModifier) shift |= 2;
  if (event->modifiers() & Qt::AltModifier) shift |= 4;
  const QPoint p = event->position().toPoint();
  emit MouseUp(button, shift, static_cast<int>(p.x() * kTwipsPerPixel),
               static_cast<int>(p.y() * kTwipsPerPixel));
}

}  // namespace platform
