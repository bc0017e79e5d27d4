/*
 * Gives assistive technology the box's text as the user wrote it, although the document holds long
 * lines cut into pieces. Two numberings meet here: document positions, which count the border
 * between two pieces, and offsets in the user's text, which do not. Offsets that come in pass
 * through Position to reach the document, and positions go back out through Offset. Edits end in
 * RichTextBox::ReplaceRange, which passes the same gate as the box's own changes and so can be
 * refused. Searches for characters, words, sentences and lines read a few lines around the offset
 * instead of the whole text.
 */
#include "platform/rich_text_box_accessible.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/edit_room.h"
#include "platform/line_pieces.h"
#include "platform/rich_text_box.h"

namespace platform {

bool RichTextBox::ReplaceRange(int start, int end, const QString& text) {
  // A read-only box refuses without a signal; KeyRefused below follows only a change that
  // ChangeText turned down.
  if (isReadOnly()) return false;
  // The count includes the separator that ends every document, so this is the last position a
  // cursor can take: 0 in an empty document, whose count is 1.
  const int last = document()->characterCount() - 1;
  QTextCursor range(document());
  range.setPosition(std::clamp(start, 0, last));
  range.setPosition(std::clamp(end, 0, last), QTextCursor::KeepAnchor);
  // The range is handed over as `taken` as well, because the text that goes out is the range's and
  // not the box's selection.
  if (ChangeText(RoomToTakeIn(text), Change::kOwnStep, [&] { ReplaceSelection(range, text); }, &range))
    return true;
  emit KeyRefused();
  return false;
}

namespace {

// Qt may ask about any object, so the object's type decides and not the class name; null leaves
// the object to other factories.
QAccessibleInterface* Make(const QString&, QObject* object) {
  auto* box = qobject_cast<RichTextBox*>(object);
  return box ? new RichTextBoxAccessible(box) : nullptr;
}

}  // namespace

RichTextBoxAccessible::RichTextBoxAccessible(RichTextBox* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

void RichTextBoxAccessible::Install() { QAccessible::installFactory(&Make); }

// The cast is unchecked: it holds because the constructor takes nothing but a RichTextBox.
RichTextBox* RichTextBoxAccessible::Box() const { return static_cast<RichTextBox*>(widget()); }

namespace {

// Whether a paragraph goes on from the one before, asked once for each of
// the document's paragraph formats, which are few.
class Borders {
 public:
  // The answer is kept under the format's index, so ContinuesLine must depend on the paragraph's
  // format alone. Each walk makes its own Borders: an index means something only within one
  // document, and formats may change between walks.
  bool Before(const QTextBlock& block) {
    const int format = block.blockFormatIndex();
    const auto known = std::find_if(known_.begin(), known_.end(), [&](const auto& k) { return k.first == format; });
    if (known != known_.end()) return known->second;
    known_.emplace_back(format, ContinuesLine(block));
    return known_.back().second;
  }

 private:
  std::vector<std::pair<int, bool>> known_;
};

}  // namespace

// Both walk the paragraphs, adding up their lengths: over 200,000 lines a
// walk that asked each paragraph its position and its format took 45 ms,
// this one 3-5 ms.
int RichTextBoxAccessible::Position(int offset) const {
  // Take "abcdef" shown as the pieces "abc" and "def", then a line "gh": the paragraphs start at
  // positions 0, 4 and 8. Offset 3 passes the border at 4, as 4 - 1 is not above 3, and stops
  // before 8, as 8 - 1 is; the result is 3 + 1 = 4, the start of "def". An offset at a piece
  // border thus lands in the later piece.
  const QTextDocument* document = Box()->document();
  offset = std::max(offset, 0);
  Borders continues;
  int borders = 0;
  int at = document->begin().length();  // the next paragraph's position
  for (QTextBlock block = document->begin().next(); block.isValid(); at += block.length(), block = block.next()) {
    const int through = borders + (continues.Before(block) ? 1 : 0);
    if (at - through > offset) break;
    borders = through;
  }
  // An offset past the end of the text gives the document's last position.
  return std::min(offset + borders, document->characterCount() - 1);
}

// The reverse of Position, except that the two sides of a piece border share one offset: with
// pieces starting at 0 and 4, positions 3 and 4 both give 3. Position(Offset(p)) can therefore be
// p + 1.
int RichTextBoxAccessible::Offset(int position) const {
  const QTextDocument* document = Box()->document();
  Borders continues;
  int borders = 0;
  int at = document->begin().length();
  for (QTextBlock block = document->begin().next(); block.isValid() && at <= position;
       at += block.length(), block = block.next())
    if (continues.Before(block)) ++borders;
  return position - borders;
}

QString RichTextBoxAccessible::text(QAccessible::Text t) const {
  if (t != QAccessible::Value) return QAccessibleWidget::text(t);
  const QTextDocument* document = Box()->document();
  return JoinedText(document, 0, document->characterCount() - 1);
}

// A refusal is not reported to the caller, here or in the other edits: ReplaceRange's result is
// dropped.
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

// Each cast moves the pointer to the base asked for; the caller reads the void pointer as that
// type, so returning plain `this` would give it the wrong address.
void* RichTextBoxAccessible::interface_cast(QAccessible::InterfaceType t) {
  if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  if (t == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
  return QAccessibleWidget::interface_cast(t);
}

void RichTextBoxAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = 0;
  const QTextCursor cursor = Box()->textCursor();
  // The box has a single selection, number 0; any other number, or no selection, answers with an
  // empty range at 0.
  if (selectionIndex != 0 || !cursor.hasSelection()) return;
  *startOffset = Offset(cursor.selectionStart());
  *endOffset = Offset(cursor.selectionEnd());
}

int RichTextBoxAccessible::selectionCount() const { return Box()->textCursor().hasSelection() ? 1 : 0; }

// With one selection to hold, adding replaces the present one.
void RichTextBoxAccessible::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void RichTextBoxAccessible::removeSelection(int selectionIndex) {
  if (selectionIndex != 0) return;
  QTextCursor cursor = Box()->textCursor();
  // The caret stays where it is and the anchor joins it. textCursor() gives a copy, so nothing
  // shows until it is set back.
  cursor.clearSelection();
  Box()->setTextCursor(cursor);
}

void RichTextBoxAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
  if (selectionIndex != 0) return;
  QTextCursor cursor = Box()->textCursor();
  // The anchor goes to the start and the caret to the end, so an end before the start selects
  // backwards.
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

namespace {

// A stretch of the user's text, read as a text of its own.
class Stretch final : public QAccessibleTextInterface {
 public:
  // Lets Qt's own boundary searches, which read through text() and characterCount(), run over a
  // few lines as if they were the whole text.
  explicit Stretch(QString text) : text_(std::move(text)) {}
  QString text(int startOffset, int endOffset) const override {
    return text_.mid(startOffset, endOffset - startOffset);
  }
  int characterCount() const override { return static_cast<int>(text_.size()); }
  // Never asked: only read by the boundaries.
  void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = offset;
    return {};
  }

 private:
  QString text_;
};

// The first paragraph of the line a paragraph is of, and the last.
QTextBlock LineStart(QTextBlock block) {
  while (ContinuesLine(block)) block = block.previous();
  return block;
}
QTextBlock LineEnd(QTextBlock block) {
  while (block.next().isValid() && ContinuesLine(block.next())) block = block.next();
  return block;
}

// The stretch of `text` between two boundaries of a kind: the one at
// `offset` (`which` 0), the one before it (-1) or after it (1); none at the
// end of the text, as no character is there.
QString Segment(const QString& text, QTextBoundaryFinder::BoundaryType type, int which, int offset, int* startOffset,
                int* endOffset) {
  *startOffset = *endOffset = -1;
  const int size = static_cast<int>(text.size());
  QTextBoundaryFinder finder(type, text);
  // The boundary after `from`, or -1 when `from` is the end of the text or is itself -1 from an
  // earlier search.
  const auto next = [&](int from) {
    finder.setPosition(from);
    return from < size ? static_cast<int>(finder.toNextBoundary()) : -1;
  };
  finder.setPosition(offset);
  // In "ab cd" the word boundaries are 0, 2, 3 and 5. Offset 4 falls back to 3, giving 3 to 5,
  // "cd"; the stretch before it is 2 to 3, the space, since gaps between words count as stretches
  // too.
  int from = finder.isAtBoundary() ? offset : static_cast<int>(finder.toPreviousBoundary());
  int to = next(from);
  if (which < 0) {
    // Only `from` matters here, so the end of the text still has a stretch before it: offset 5 in
    // "ab cd" gives 3 to 5.
    to = from;
    finder.setPosition(to);
    from = to > 0 ? static_cast<int>(finder.toPreviousBoundary()) : -1;
  } else if (which > 0) {
    from = to;
    to = from < 0 ? -1 : next(from);
  }
  // Both offsets are still -1 here, which tells TextAround not to shift them.
  if (from < 0 || to < 0) return {};
  *startOffset = from;
  *endOffset = to;
  return text.mid(from, to - from);
}

}  // namespace

QString RichTextBoxAccessible::TextAround(int which, int offset, QAccessible::TextBoundaryType boundaryType,
                                          int* startOffset, int* endOffset) const {
  const auto lines = [&](const QAccessibleTextInterface& text, int at) {
    // The base class is named in the call to bypass the override: a virtual call on *this would
    // come back to TextAround without end.
    if (which < 0) return text.QAccessibleTextInterface::textBeforeOffset(at, boundaryType, startOffset, endOffset);
    if (which > 0) return text.QAccessibleTextInterface::textAfterOffset(at, boundaryType, startOffset, endOffset);
    return text.QAccessibleTextInterface::textAtOffset(at, boundaryType, startOffset, endOffset);
  };
  // Without a boundary the whole text is meant, so the few lines read below would not do.
  if (boundaryType == QAccessible::NoBoundary) return lines(*this, offset);
  *startOffset = *endOffset = -1;
  const int count = characterCount();
  if (offset == -1) offset = count;  // the end, as Qt takes it
  if (offset < 0 || offset > count) return {};
  // Read off the lines before, at and after the offset's: every boundary
  // of these lies at a line break too.
  const QTextDocument* document = Box()->document();
  const QTextBlock at = document->findBlock(Position(offset));
  QTextBlock first = LineStart(at), last = LineEnd(at);
  // The paragraph before is the last piece of its line, and the one after the first piece of its
  // own, so each is widened to its whole line again.
  if (first.previous().isValid()) first = LineStart(first.previous());
  if (last.next().isValid()) last = LineEnd(last.next());
  // Where a line follows, its start is taken as the end, so the stretch keeps the line break that
  // closes its last line.
  const int end = last.next().isValid() ? last.next().position() : document->characterCount() - 1;
  const QString stretch = JoinedText(document, first.position(), end);
  // The searches count from the stretch's start. With the stretch at offset 120, offset 130 is
  // searched as 10, and a word found at 8 to 12 is returned as 128 to 132.
  const int from = Offset(first.position());
  QString text;
  switch (boundaryType) {
    case QAccessible::CharBoundary:
      // Graphemes, so that a surrogate pair or a letter with combining marks comes back as one
      // character.
      text = Segment(stretch, QTextBoundaryFinder::Grapheme, which, offset - from, startOffset, endOffset);
      break;
    case QAccessible::WordBoundary:
      text = Segment(stretch, QTextBoundaryFinder::Word, which, offset - from, startOffset, endOffset);
      break;
    case QAccessible::SentenceBoundary:
      text = Segment(stretch, QTextBoundaryFinder::Sentence, which, offset - from, startOffset, endOffset);
      break;
    // Line and paragraph boundaries are left to Qt's own search, run on the stretch.
    default: text = lines(Stretch(stretch), offset - from); break;
  }
  if (*startOffset >= 0) {
    *startOffset += from;
    *endOffset += from;
  }
  return text;
}

QString RichTextBoxAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                                int* startOffset, int* endOffset) const {
  return TextAround(-1, offset, boundaryType, startOffset, endOffset);
}

QString RichTextBoxAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                               int* startOffset, int* endOffset) const {
  return TextAround(1, offset, boundaryType, startOffset, endOffset);
}

QString RichTextBoxAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int* startOffset, int* endOffset) const {
  return TextAround(0, offset, boundaryType, startOffset, endOffset);
}

int RichTextBoxAccessible::characterCount() const { return Offset(Box()->document()->characterCount() - 1); }

QRect RichTextBoxAccessible::characterRect(int offset) const {
  // From the caret before the character to the caret after it, where that
  // is on the same row; in screen coordinates, as Qt's own interface gives.
  RichTextBox* box = Box();
  QTextCursor cursor(box->document());
  cursor.setPosition(Position(offset));
  QRect rect = box->cursorRect(cursor);
  // At the end of the text there is no next character, and the rectangle stays that of the caret.
  if (cursor.movePosition(QTextCursor::NextCharacter)) {
    const QRect after = box->cursorRect(cursor);
    // QRect's right edge is inclusive, hence the 1: carets at 10 and 18 give 10 to 17, 8 wide. The
    // last character of a wrapped row can have its next caret on the row below and then keeps the
    // caret's width.
    if (after.top() == rect.top() && after.left() > rect.left()) rect.setRight(after.left() - 1);
  }
  rect.moveTopLeft(box->viewport()->mapToGlobal(rect.topLeft()));
  return rect;
}

int RichTextBoxAccessible::offsetAtPoint(const QPoint& point) const {
  RichTextBox* box = Box();
  // hitTest counts from the top left of the whole document, so what is scrolled away is added to
  // the point in the viewport.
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
  // With a view of 100, text from 90 to 130 moves it by 30. Text from 20 to 150 would need 50,
  // which pushes its start out, so it moves by 20. Text starting at -15 moves it back by 15, and
  // text already in view by 0.
  const auto scroll = [](QScrollBar* bar, int from, int to, int size) {
    int by = to > size ? to - size : 0;
    if (from - by < 0) by = from;
    bar->setValue(bar->value() + by);
  };
  // right() and bottom() are the last pixel inside, while the lambda takes the one after it.
  scroll(box->horizontalScrollBar(), shown.left(), shown.right() + 1, view.width());
  scroll(box->verticalScrollBar(), shown.top(), shown.bottom() + 1, view.height());
}

QString RichTextBoxAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = offset;
  return {};
}

void RichTextBoxAccessible::deleteText(int startOffset, int endOffset) {
  // A piece border at the end of the range goes with it: with pieces at 0 and 4, deleting offsets
  // 0 to 3 takes out positions 0 to 4.
  Box()->ReplaceRange(Position(startOffset), Position(endOffset), QString());
}

void RichTextBoxAccessible::insertText(int offset, const QString& text) {
  const int at = Position(offset);
  // An empty range replaces nothing, which makes this an insertion wherever the user's selection
  // is.
  Box()->ReplaceRange(at, at, text);
}

void RichTextBoxAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
  Box()->ReplaceRange(Position(startOffset), Position(endOffset), text);
}

}  // namespace platform
