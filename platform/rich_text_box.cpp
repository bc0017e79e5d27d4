#include "platform/rich_text_box.h"

#include <QClipboard>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QRawFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

#include "app/core/files/output_file.h"
#include "platform/edit_room.h"
#include "platform/line_pieces.h"
#include "platform/rich_text_box_accessible.h"
#include "platform/rich_text_box_shared.h"

namespace platform {

bool HasTextToPaste(QClipboard::Mode mode) {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData(mode);
  return data && data->hasText();
}

namespace {

// The font with the family it takes Chinese characters from named after its
// own: without it every Chinese character is looked for in the fallback
// fonts one after another, which makes laying out Chinese text three times
// slower. The characters are drawn from the same font either way.
QFont WithChineseFamily(QFont font) {
  QTextLayout probe(QStringLiteral("中"), font);
  probe.beginLayout();
  probe.createLine();
  probe.endLayout();
  const QList<QGlyphRun> runs = probe.glyphRuns();
  if (runs.isEmpty()) return font;
  const QString chinese = runs.front().rawFont().familyName();
  QStringList families = font.families();
  if (families.isEmpty()) families.append(font.family());
  if (chinese.isEmpty() || families.contains(chinese)) return font;
  families.append(chinese);
  font.setFamilies(families);
  return font;
}

}  // namespace

RichTextBox::RichTextBox(QWidget* parent) : QTextEdit(parent) {
  setAcceptRichText(false);  // pasted text arrives as plain text
  setContextMenuPolicy(Qt::NoContextMenu);
  setLineWrapMode(QTextEdit::WidgetWidth);
  setFont(WithChineseFamily(font()));
  document()->setDefaultFont(font());
  WatchDocument();
  // Assistive technology edits through the gate too.
  static const bool accessible = (RichTextBoxAccessible::Install(), true);
  (void)accessible;
}

void RichTextBox::ShowDocument(QTextDocument* document) {
  // The box deletes only a document it made itself, not one it was given:
  // the one it showed before is deleted here, else every opened file would
  // stay in memory. Asked before: the box's own is gone once it is replaced.
  QTextDocument* earlier = this->document()->parent() == this ? this->document() : nullptr;
  document->setUndoRedoEnabled(true);
  setDocument(document);
  if (earlier != document) delete earlier;
  WatchDocument();
}

void RichTextBox::WatchDocument() {
  // The room of every step is measured before the control's edits are
  // mended, and kept once they are.
  for (const QMetaObject::Connection& connection : watched_) disconnect(connection);
  undoRoom_.Watch(document());
  watched_[0] = connect(document(), &QTextDocument::contentsChange, this, [this](int position, int removed, int added) {
    undoRoom_.Measure(position, removed, added);
    MendAfterControlEdit(position, removed, added);
    undoRoom_.Keep();
  });
  watched_[1] = connect(document(), &QTextDocument::blockCountChanged, this,
                        [this](int blocks) { undoRoom_.Counted(blocks); });
}

void RichTextBox::MendAfterControlEdit(int position, int, int added) {
  // Every edit made by the text control (typing, Backspace, Delete, cut, a
  // drag moving text to another window) leaves the piece borders as they
  // must be; undo and redo bring back the borders they stored. The control
  // makes no paragraph border of its own, and each of its edits takes text
  // out and puts text in at one place: Enter, pastes, drops and input
  // methods are edited by the box itself, an edit block of the control
  // around them only holds back this call.
  // Memory running out here is not let through the document's signal: an
  // exception through contentsChange leaves the document never telling a
  // change again, and so never mending one.
  if (ownEdit_) return;
  const OwnEdit own(ownEdit_);
  try {
    MendAfterEdit(document(), position, position + added, false, true);
  } catch (const std::bad_alloc&) {
  }
}

void RichTextBox::PasteText(const QString& text) {
  if (!InsertText(text)) emit PasteRefused();
}

bool RichTextBox::InsertText(const QString& text) {
  QTextCursor cursor = textCursor();
  if (!ChangeText(RoomToTakeIn(text), Change::kOwnStep, [&] { ReplaceSelection(cursor, text); })) return false;
  setTextCursor(cursor);
  ensureCursorVisible();
  return true;
}

bool RichTextBox::CutSelection() {
  // The control's cut, as Ctrl+X makes it: the selection copied, then taken out.
  if (ChangeText(RoomToTakeIn(QString()), Change::kControlStep, [this] { QTextEdit::cut(); })) return true;
  emit KeyRefused();
  return false;
}

bool RichTextBox::canInsertFromMimeData(const QMimeData* source) const { return source && source->hasText(); }

void RichTextBox::insertFromMimeData(const QMimeData* source) {
  if (!source || !source->hasText()) return;
  QString text;
  try {
    text = source->text();
  } catch (const std::bad_alloc&) {
    emit PasteRefused();
    return;
  }
  PasteText(text);
}

QMimeData* RichTextBox::createMimeDataFromSelection() const {
  // The text as the user wrote it: pieces joined, nothing replaced.
  auto* data = new QMimeData;
  data->setText(SelText());
  return data;
}

std::u16string RichTextBox::Text() const {
  const QString text = JoinedText(document(), 0, document()->characterCount() - 1);
  return quillet::WithCrLfLineBreaks(text.toStdU16String());
}

int RichTextBox::SelStart() const { return textCursor().selectionStart(); }

void RichTextBox::SetSelStart(int start) {
  QTextCursor cursor = textCursor();
  QTextCursor end(document());
  end.movePosition(QTextCursor::End);
  cursor.setPosition(std::clamp(start, 0, end.position()));
  setTextCursor(cursor);
}

int RichTextBox::SelLength() const {
  const QTextCursor cursor = textCursor();
  return cursor.selectionEnd() - cursor.selectionStart();
}

void RichTextBox::SetSelLength(int length) {
  QTextCursor cursor = textCursor();
  const int start = cursor.selectionStart();
  QTextCursor end(document());
  end.movePosition(QTextCursor::End);
  cursor.setPosition(start);
  cursor.setPosition(std::clamp(start + std::max(length, 0), start, end.position()),
                     QTextCursor::KeepAnchor);
  setTextCursor(cursor);
}

QString RichTextBox::SelText() const {
  const QTextCursor cursor = textCursor();
  return JoinedText(document(), cursor.selectionStart(), cursor.selectionEnd());
}

bool RichTextBox::SetSelText(const QString& text) { return InsertText(text); }

QString RichTextBox::FontName() const { return font().family(); }

float RichTextBox::FontSize() const { return static_cast<float>(font().pointSizeF()); }

bool RichTextBox::ShowInFont(const QString& name, float points) {
  QFont f = font();
  f.setFamilies({name});
  f = WithChineseFamily(f);
  if (points > 0) f.setPointSizeF(points);  // a size the control cannot take leaves the size as it is
  // The document lays all of its text out again for any font it is given,
  // the same one too.
  if (f == font() && f == document()->defaultFont()) return true;
  const QFont was = font();
  const auto show = [this](const QFont& shown) {
    setFont(shown);
    document()->setDefaultFont(shown);
  };
  const std::size_t room =
      RoomToTakeIn(static_cast<std::size_t>(document()->characterCount()), document()->blockCount());
  bool begun = false;
  if (ChangeText(room, Change::kLayout, [&] {
        begun = true;
        show(f);
      }))
    return true;
  // Memory ran out midway: the font it was shown in before.
  try {
    if (begun) show(was);
  } catch (const std::bad_alloc&) {
  }
  return false;
}

void RichTextBox::OfferSelection() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (textCursor().hasSelection() && clipboard->supportsSelection())
    clipboard->setMimeData(createMimeDataFromSelection(), QClipboard::Selection);
}

void RichTextBox::inputMethodEvent(QInputMethodEvent* event) {
  // What an input method changes in the text (the selection it replaces,
  // the text it commits) is done here, each part mended exactly: the
  // control would report it as one change that spans the whole paragraph
  // it shows the composed text in, and the borders inside it could not be
  // told apart. What is still being composed then goes to the control,
  // which only shows it.
  QTextCursor cursor = textCursor();
  const QString commit = event->commitString();
  const bool replaces = !commit.isEmpty() || event->replacementLength() > 0;
  const bool composes = event->preeditString() != cursor.block().layout()->preeditAreaText();
  if (isReadOnly() || !(replaces || (composes && cursor.hasSelection()))) {
    QTextEdit::inputMethodEvent(event);
    return;
  }
  // A commit needs the room of any text taken in, as a paste does.
  const bool refused = !ChangeText(RoomToTakeIn(commit), Change::kOwnStep, [&] {
    // What was being composed goes first, as the control clears it, before
    // a cut could leave it shown in another piece.
    QTextLayout* composed = cursor.block().layout();
    if (!composed->preeditAreaText().isEmpty()) composed->setPreeditArea(-1, QString());
    ReplaceSelection(cursor, QString());
    if (replaces) {
      const int end = document()->characterCount() - 1;
      // The replaced text lies around the caret, as the control takes it.
      const int at = cursor.position() + event->replacementStart();
      cursor.setPosition(std::clamp(at, 0, end));
      cursor.setPosition(std::clamp(at + event->replacementLength(), 0, end), QTextCursor::KeepAnchor);
      ReplaceSelection(cursor, commit);
    }
  });
  if (refused) emit CommitRefused();
  else setTextCursor(cursor);
  // A refused commit leaves the selection; the control would remove it.
  if (!refused || !textCursor().hasSelection()) {
    QInputMethodEvent composing(event->preeditString(), event->attributes());
    QTextEdit::inputMethodEvent(&composing);
  }
  event->accept();
}

}  // namespace platform
