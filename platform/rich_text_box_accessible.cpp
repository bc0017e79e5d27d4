#include "platform/rich_text_box_accessible.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "platform/edit_room.h"
#include "platform/line_pieces.h"
#include "platform/rich_text_box.h"

namespace platform {

bool RichTextBox::ReplaceRange(int start, int end, const QString& text) {
  if (isReadOnly()) return false;
  const int last = document()->characterCount() - 1;
  QTextCursor range(document());
  range.setPosition(std::clamp(start, 0, last));
  range.setPosition(std::clamp(end, 0, last), QTextCursor::KeepAnchor);
  if (ChangeText(RoomToTakeIn(text), Change::kOwnStep, [&] { ReplaceSelection(range, text); }, &range))
    return true;
  emit KeyRefused();
  return false;
}

namespace {

QAccessibleInterface* Make(const QString&, QObject* object) {
  auto* box = qobject_cast<RichTextBox*>(object);
  return box ? new RichTextBoxAccessible(box) : nullptr;
}

}  // namespace

RichTextBoxAccessible::RichTextBoxAccessible(RichTextBox* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

void RichTextBoxAccessible::Install() { QAccessible::installFactory(&Make); }

RichTextBox* RichTextBoxAccessible::Box() const { return static_cast<RichTextBox*>(widget()); }

int RichTextBoxAccessible::Position(int offset) const {
  const QTextDocument* document = Box()->document();
  offset = std::max(offset, 0);
  int borders = 0;
  for (QTextBlock block = document->begin().next(); block.isValid(); block = block.next()) {
    const int through = borders + (ContinuesLine(block) ? 1 : 0);
    if (block.position() - through > offset) break;
    borders = through;
  }
  return std::min(offset + borders, document->characterCount() - 1);
}

int RichTextBoxAccessible::Offset(int position) const {
  const QTextDocument* document = Box()->document();
  int borders = 0;
  for (QTextBlock block = document->begin().next(); block.isValid() && block.position() <= position;
       block = block.next())
    if (ContinuesLine(block)) ++borders;
  return position - borders;
}

QString RichTextBoxAccessible::text(QAccessible::Text t) const {
  if (t != QAccessible::Value) return QAccessibleWidget::text(t);
  const QTextDocument* document = Box()->document();
  return JoinedText(document, 0, document->characterCount() - 1);
}

void RichTextBoxAccessible::setText(QAccessible::Text t, const QString& text) {
  if (t != QAccessible::Value) {
    QAccessibleWidget::setText(t, text);
    return;
  }
  // All of it replaced as one step, which can be undone.
  Box()->ReplaceRange(0, Box()->document()->characterCount() - 1, text);
}

QAccessible::State RichTextBoxAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  if (Box()->isReadOnly()) state.readOnly = true;
  else state.editable = true;
  state.multiLine = true;
  state.selectableText = true;
  return state;
}

void* RichTextBoxAccessible::interface_cast(QAccessible::InterfaceType t) {
  if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  if (t == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
  return QAccessibleWidget::interface_cast(t);
}

void RichTextBoxAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = 0;
  const QTextCursor cursor = Box()->textCursor();
  if (selectionIndex != 0 || !cursor.hasSelection()) return;
  *startOffset = Offset(cursor.selectionStart());
  *endOffset = Offset(cursor.selectionEnd());
}

int RichTextBoxAccessible::selectionCount() const { return Box()->textCursor().hasSelection() ? 1 : 0; }

void RichTextBoxAccessible::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void RichTextBoxAccessible::removeSelection(int selectionIndex) {
  if (selectionIndex != 0) return;
  QTextCursor cursor = Box()->textCursor();
  cursor.clearSelection();
  Box()->setTextCursor(cursor);
}

void RichTextBoxAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
  if (selectionIndex != 0) return;
  QTextCursor cursor = Box()->textCursor();
  cursor.setPosition(Position(startOffset));
  cursor.setPosition(Position(endOffset), QTextCursor::KeepAnchor);
  Box()->setTextCursor(cursor);
}

int RichTextBoxAccessible::cursorPosition() const { return Offset(Box()->textCursor().position()); }

void RichTextBoxAccessible::setCursorPosition(int position) {
  QTextCursor cursor = Box()->textCursor();
  cursor.setPosition(Position(position));
  Box()->setTextCursor(cursor);
}

QString RichTextBoxAccessible::text(int startOffset, int endOffset) const {
  return JoinedText(Box()->document(), Position(startOffset), Position(endOffset));
}

int RichTextBoxAccessible::characterCount() const { return Offset(Box()->document()->characterCount() - 1); }

QRect RichTextBoxAccessible::characterRect(int offset) const {
  // From the caret before the character to the caret after it, where that
  // is on the same row; in screen coordinates, as Qt's own interface gives.
  RichTextBox* box = Box();
  QTextCursor cursor(box->document());
  cursor.setPosition(Position(offset));
  QRect rect = box->cursorRect(cursor);
  if (cursor.movePosition(QTextCursor::NextCharacter)) {
    const QRect after = box->cursorRect(cursor);
    if (after.top() == rect.top() && after.left() > rect.left()) rect.setRight(after.left() - 1);
  }
  rect.moveTopLeft(box->viewport()->mapToGlobal(rect.topLeft()));
  return rect;
}

int RichTextBoxAccessible::offsetAtPoint(const QPoint& point) const {
  RichTextBox* box = Box();
  const QPoint scrolled(box->horizontalScrollBar()->value(), box->verticalScrollBar()->value());
  const int position =
      box->document()->documentLayout()->hitTest(box->viewport()->mapFromGlobal(point) + scrolled, Qt::ExactHit);
  return position < 0 ? -1 : Offset(position);
}

void RichTextBoxAccessible::scrollToSubstring(int startIndex, int endIndex) {
  // The view moved as little as shows the text, its start where not all of
  // it fits; the caret stays.
  RichTextBox* box = Box();
  QTextCursor cursor(box->document());
  cursor.setPosition(Position(startIndex));
  const QRect start = box->cursorRect(cursor);
  cursor.setPosition(Position(endIndex));
  const QRect shown = start.united(box->cursorRect(cursor));
  const QRect view = box->viewport()->rect();
  const auto scroll = [](QScrollBar* bar, int from, int to, int size) {
    int by = to > size ? to - size : 0;
    if (from - by < 0) by = from;
    bar->setValue(bar->value() + by);
  };
  scroll(box->horizontalScrollBar(), shown.left(), shown.right() + 1, view.width());
  scroll(box->verticalScrollBar(), shown.top(), shown.bottom() + 1, view.height());
}

QString RichTextBoxAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = offset;
  return {};
}

void RichTextBoxAccessible::deleteText(int startOffset, int endOffset) {
  Box()->ReplaceRange(Position(startOffset), Position(endOffset), QString());
}

void RichTextBoxAccessible::insertText(int offset, const QString& text) {
  const int at = Position(offset);
  Box()->ReplaceRange(at, at, text);
}

void RichTextBoxAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
  Box()->ReplaceRange(Position(startOffset), Position(endOffset), text);
}

}  // namespace platform
