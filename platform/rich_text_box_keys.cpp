// The editor's keys: those that edit go through the gate, those that move
// the caret pass the piece borders as a plain edit's rows.
#include "platform/rich_text_box.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "platform/edit_room.h"
#include "platform/line_pieces.h"
#include "platform/piece_rows.h"
#include "platform/piece_words.h"
#include "platform/rich_text_box_shared.h"

namespace platform {

namespace {

// Whether the control edits the text on a key other than a typed character
// (the direction keys set the paragraph's direction).
bool EditingKey(const QKeyEvent* event) {
  if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Direction_L ||
      event->key() == Qt::Key_Direction_R)
    return true;
  for (const QKeySequence::StandardKey key :
       {QKeySequence::Cut, QKeySequence::Delete, QKeySequence::Backspace, QKeySequence::DeleteStartOfWord,
        QKeySequence::DeleteEndOfWord, QKeySequence::DeleteEndOfLine, QKeySequence::DeleteCompleteLine,
        QKeySequence::InsertLineSeparator})
    if (event->matches(key)) return true;
  return false;
}

// Whether the key types its text, by the text control's own rule
// (QInputControl::isAcceptableInput of a text edit): a format character
// (U+200D) with any keys held, else, without Ctrl or Ctrl+Shift, a
// printable or private-use character, a surrogate pair or a tab. A control
// character (Ctrl+V's, as X sends it) types nothing.
bool TypesText(const QKeyEvent* event) {
  const QString text = event->text();
  if (text.isEmpty()) return false;
  const QChar first = text.front();
  if (first.category() == QChar::Other_Format) return true;
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  if (modifiers == Qt::ControlModifier || modifiers == (Qt::ShiftModifier | Qt::ControlModifier)) return false;
  return first.isPrint() || first.category() == QChar::Other_PrivateUse ||
         (first.isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate()) || first == u'\t';
}

// Whether a selection holds piece borders and no character.
bool SelectsOnlyBorders(const QTextCursor& cursor) {
  const int start = cursor.selectionStart();
  const int end = cursor.selectionEnd();
  for (QTextBlock b = cursor.document()->findBlock(start); b.isValid() && b.position() <= end; b = b.next()) {
    if (b.position() > start && !ContinuesLine(b)) return false;  // the line break before it
    if (std::min(end, b.position() + b.length() - 1) > std::max(start, b.position())) return false;
  }
  return true;
}

}  // namespace

void RichTextBox::keyPressEvent(QKeyEvent* event) {
  // Ctrl+Y redoes as Ctrl+Shift+Z does, through the control's one redo.
  const bool redoes =
      event->matches(QKeySequence::Redo) || event->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y);
  if (!isReadOnly() && (redoes || event->matches(QKeySequence::Undo))) {
    if (!Replay(redoes)) emit KeyRefused();
    event->accept();
    return;
  }
  if (!isReadOnly() && event->matches(QKeySequence::InsertParagraphSeparator)) {
    QTextCursor cursor = textCursor();
    if (ChangeText(RoomToTakeIn(QStringLiteral("\n")), Change::kOwnStep, [&] { BreakLine(cursor); })) {
      setTextCursor(cursor);
      ensureCursorVisible();
    } else {
      emit KeyRefused();
    }
    event->accept();
    return;
  }
  // Every other key that edits asks for the room of what it types, as a
  // paste does. What an editing key does (Backspace, Delete, cut) is one
  // undo step with the mending of the piece borders after it; so is a
  // typed character that makes its paragraph too long, with the cut. Other
  // typed characters stay single steps, which the document runs together.
  // Ctrl+V (which X sends with a control character as its text) types
  // nothing: the paste asks for its own room and makes its own step.
  const bool types = TypesText(event);
  if (!isReadOnly() && (types || EditingKey(event))) {
    const QTextCursor cursor = textCursor();
    const bool cuts = !cursor.hasSelection() && types &&
                      cursor.block().length() - 1 + event->text().size() > kLongestParagraph;
    const Change change = EditingKey(event) || cuts ? Change::kControlStep : Change::kTyping;
    if (!ChangeText(RoomToTakeIn(event->text()), change, [&] { EditByKey(event); })) emit KeyRefused();
    event->accept();
    return;
  }
  // Caret keys get no step: inside one, the control cannot find the rows of
  // a paragraph and moves by whole paragraphs.
  if (TakeWordKey(event)) return;
  if (MovesByRows(event)) {
    MoveByRows(event);
    return;
  }
  if (event->matches(QKeySequence::Paste)) {
    // Ctrl+Shift+Insert pastes the primary selection, where there is one.
    QClipboard::Mode mode = QClipboard::Clipboard;
    if (QGuiApplication::clipboard()->supportsSelection() && event->key() == Qt::Key_Insert &&
        event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier))
      mode = QClipboard::Selection;
    if (!HasTextToPaste(mode)) {
      event->accept();
      return;
    }
  }
  const int before = textCursor().position();
  QTextEdit::keyPressEvent(event);
  MoveOnPastPieceBorder(event, before);
}

void RichTextBox::EditByKey(QKeyEvent* event) {
  if (TakeWordKey(event)) return;
  if (!textCursor().hasSelection()) {
    if (event->matches(QKeySequence::Backspace) || event->key() == Qt::Key_Backspace) StepOverPieceBorder(true);
    if (event->matches(QKeySequence::Delete)) StepOverPieceBorder(false);
  }
  QTextEdit::keyPressEvent(event);
}

bool RichTextBox::TakeWordKey(QKeyEvent* event) {
  QTextCursor cursor = textCursor();
  if (!InPieces(document(), cursor.position())) return false;
  // A selection of nothing but a piece border selects nothing of the text.
  if (cursor.hasSelection() && SelectsOnlyBorders(cursor)) cursor.clearSelection();
  QTextCursor::MoveOperation op = QTextCursor::NoMove;
  QTextCursor::MoveMode mode = QTextCursor::MoveAnchor;
  bool removes = false;
  if (event->matches(QKeySequence::MoveToNextWord)) op = QTextCursor::WordRight;
  if (event->matches(QKeySequence::MoveToPreviousWord)) op = QTextCursor::WordLeft;
  if (event->matches(QKeySequence::SelectNextWord)) op = QTextCursor::WordRight, mode = QTextCursor::KeepAnchor;
  if (event->matches(QKeySequence::SelectPreviousWord)) op = QTextCursor::WordLeft, mode = QTextCursor::KeepAnchor;
  if (!isReadOnly() && !cursor.hasSelection()) {
    if (event->matches(QKeySequence::DeleteEndOfWord)) op = QTextCursor::NextWord, removes = true;
    if (event->matches(QKeySequence::DeleteStartOfWord)) op = QTextCursor::PreviousWord, removes = true;
  }
  if (op == QTextCursor::NoMove) return false;
  const int to = WordMove(document(), cursor.position(), op);
  if (removes && to >= 0 && to != cursor.position()) {
    // The word's characters selected, the control removes them as its key
    // does a selection: one undo step, mended.
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    return false;
  }
  if (!removes && to >= 0) {
    cursor.setPosition(to, mode);
    setTextCursor(cursor);
    OfferSelection();
  }
  event->accept();
  return true;
}

void RichTextBox::MoveOnPastPieceBorder(const QKeyEvent* event, int before) {
  // A piece border is no character of the user's text: a step over it alone
  // would leave the caret where it was in the text, only drawn a row lower.
  const bool select = event->matches(QKeySequence::SelectNextChar) || event->matches(QKeySequence::SelectPreviousChar);
  const bool forward = event->matches(QKeySequence::MoveToNextChar) || event->matches(QKeySequence::SelectNextChar);
  const bool backward = event->matches(QKeySequence::MoveToPreviousChar) || event->matches(QKeySequence::SelectPreviousChar);
  if (!forward && !backward) return;
  QTextCursor cursor = textCursor();
  const QTextBlock later = forward ? cursor.block() : cursor.block().next();
  const bool borderAlone = forward ? cursor.position() == before + 1 && cursor.atBlockStart()
                                   : cursor.position() == before - 1 && cursor.atBlockEnd();
  if (!borderAlone || !later.isValid() || !ContinuesLine(later)) return;
  cursor.movePosition(forward ? QTextCursor::NextCharacter : QTextCursor::PreviousCharacter,
                      select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
  setTextCursor(cursor);
}

void RichTextBox::MoveByRows(QKeyEvent* event) {
  QTextCursor cursor = textCursor();
  const bool pageDown = event->matches(QKeySequence::MoveToNextPage) || event->matches(QKeySequence::SelectNextPage);
  const bool pageUp =
      event->matches(QKeySequence::MoveToPreviousPage) || event->matches(QKeySequence::SelectPreviousPage);
  const bool select = event->matches(QKeySequence::SelectNextPage) || event->matches(QKeySequence::SelectPreviousPage);
  // Where the caret moves by keys at all; else the control scrolls the view.
  const bool caretKeys = textInteractionFlags() & (select ? Qt::TextSelectableByKeyboard
                                                          : Qt::TextSelectableByKeyboard | Qt::TextEditable);
  if ((pageDown || pageUp) && caretKeys) {
    if (MovePage(cursor, pageDown, select, viewport()->height()))
      verticalScrollBar()->triggerAction(pageDown ? QAbstractSlider::SliderPageStepAdd
                                                  : QAbstractSlider::SliderPageStepSub);
    setTextCursor(cursor);
    OfferSelection();
    event->accept();
    return;
  }
  if (AtPieceEnd(cursor)) {
    ToNextRow(cursor);
    setTextCursor(cursor);
  }
  const int before = cursor.position();
  QTextEdit::keyPressEvent(event);
  cursor = textCursor();
  if (cursor.position() == before || !AtPieceEnd(cursor)) return;
  OffPieceEnd(cursor, event->matches(QKeySequence::MoveToEndOfLine) || event->matches(QKeySequence::SelectEndOfLine));
  setTextCursor(cursor);
  ensureCursorVisible();
  OfferSelection();
}

void RichTextBox::BreakLine(QTextCursor& cursor) {
  // At a piece border the border becomes the line break, without a
  // paragraph that would show an empty line.
  const QTextBlock block = cursor.block();
  const QTextBlock border = cursor.hasSelection() ? QTextBlock()
                            : cursor.atBlockStart() ? block
                            : cursor.atBlockEnd()   ? block.next()
                                                    : QTextBlock();
  if (!border.isValid() || !ContinuesLine(border)) {
    ReplaceSelection(cursor, QStringLiteral("\n"));
    return;
  }
  MakeLineBreak(document(), border);
  cursor.setPosition(border.position());
}

void RichTextBox::StepOverPieceBorder(bool backward) {
  QTextCursor cursor = textCursor();
  QTextBlock block = cursor.block();
  if (backward) {
    while (cursor.position() == block.position() && ContinuesLine(block)) {
      block = block.previous();
      cursor.setPosition(block.position() + block.length() - 1);
    }
  } else {
    while (cursor.position() == block.position() + block.length() - 1 && block.next().isValid() &&
           ContinuesLine(block.next())) {
      block = block.next();
      cursor.setPosition(block.position());
    }
  }
  setTextCursor(cursor);
}

}  // namespace platform
