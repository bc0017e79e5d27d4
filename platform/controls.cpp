#include "platform/controls.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QMovie>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QRawFont>
#include <QToolButton>
#include <cerrno>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/core/files/file_error_reason.h"
#include "app/core/files/input_file.h"
#include "app/core/files/output_file.h"
#include "app/core/text/text_encoding.h"
#include "platform/edit_step.h"
#include "platform/forms.h"
#include "platform/line_pieces.h"
#include "platform/piece_rows.h"
#include "platform/piece_words.h"
#include "platform/rtf_reader.h"

namespace platform {

namespace {

// Whether the clipboard, or the primary selection, holds text to paste. An X
// clipboard without an owner yields data that offers no format at all.
bool HasTextToPaste(QClipboard::Mode mode) {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData(mode);
  return data && data->hasText();
}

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

// Reads at most `limit` bytes of a file the user named, opened as every
// input is (OpenInputFile). Returns why it could not, in the user's words,
// or nothing. The file is opened without waiting (a FIFO without a writer
// would keep the opening from returning) and refused unless it is regular:
// a FIFO, a device or a socket could wait for a writer, or never end.
QString ReadFileUpTo(const QString& path, qint64 limit, QByteArray& bytes) {
  const QString notARegularFile = QStringLiteral("这不是普通文件，不能打开。");
  const quillet::InputFile input = quillet::OpenInputFile(QFile::encodeName(path).toStdString(), O_NONBLOCK);
  using Kind = quillet::FileError::Kind;
  if (input.error.kind == Kind::kSocketInput) return notARegularFile;
  if (input.error.kind == Kind::kInputChanged) return QStringLiteral("文件在打开时被换掉了，请再打开一次。");
  if (input.error) return QString::fromStdString(quillet::FileErrorReason(input.error));
  if (!S_ISREG(input.opened.st_mode)) return notARegularFile;
  char chunk[65536];
  while (bytes.size() < limit) {
    const auto wanted = static_cast<std::size_t>(std::min<qint64>(sizeof chunk, limit - bytes.size()));
    const ssize_t n = ::read(input.fd.Get(), chunk, wanted);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return QString::fromStdString(quillet::FileErrorReason(errno));
    if (n == 0) break;
    bytes.append(chunk, n);
  }
  return {};
}

// A new document of the box's font, owned by the caller until the box
// shows it; what builds it is no step to undo.
std::unique_ptr<QTextDocument> NewDocument(const QTextEdit* box) {
  auto document = std::make_unique<QTextDocument>();
  document->setDefaultFont(box->font());
  document->setUndoRedoEnabled(false);
  return document;
}

// The room an RTF document's text needs in the editor, as a paste of it.
std::size_t RoomToTakeIn(const RtfDocument& doc) {
  std::size_t units = 0;
  for (const RtfParagraph& paragraph : doc.paragraphs) {
    ++units;
    for (const RtfRun& run : paragraph.runs) units += run.text.size();
  }
  return platform::RoomToTakeIn(units, doc.paragraphs.size());
}

std::unique_ptr<QTextDocument> RtfShown(const QTextEdit* box, const RtfDocument& doc) {
  std::unique_ptr<QTextDocument> document = NewDocument(box);
  QTextCursor cursor(document.get());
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
  return document;
}

// Marks the box's own changes of its document while it lives, also when
// an exception (memory running out) ends them early.
class OwnEdit {
 public:
  explicit OwnEdit(bool& flag) : flag_(flag) { flag_ = true; }
  ~OwnEdit() { flag_ = false; }
  OwnEdit(const OwnEdit&) = delete;
  OwnEdit& operator=(const OwnEdit&) = delete;

 private:
  bool& flag_;
};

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
}

QString RichTextBox::LoadFile(const QString& path) {
  QByteArray bytes;
  if (const QString error = ReadFileUpTo(path, kMaxLoadBytes + 1, bytes); !error.isEmpty()) return error;
  if (bytes.size() > kMaxLoadBytes)
    return QStringLiteral("文件太大（超过 %1 MB），未能载入。").arg(kMaxLoadBytes / (1024 * 1024));
  const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  // The text is read whole first, and its document made only where the room
  // the editor needs for it is there: memory running out inside the
  // document crashes it. Held until shown, memory running out on the way
  // frees it.
  const auto show = [this](std::unique_ptr<QTextDocument> document) {
    CutLongParagraphs(document.get());
    document->setParent(this);
    ShowDocument(document.release());
  };
  bool shown = false;
  if (LooksLikeRtf(view)) {
    const RtfDocument rtf = ReadRtf(view);
    shown = ChangeText(RoomToTakeIn(rtf), Change::kNewDocument, [&] { show(RtfShown(this, rtf)); });
  } else {
    const QString text = QString::fromStdU16String(quillet::DecodePlainText(view));
    shown = ChangeText(RoomToTakeIn(text), Change::kNewDocument, [&] {
      std::unique_ptr<QTextDocument> document = NewDocument(this);
      document->setPlainText(text);
      show(std::move(document));
    });
  }
  return shown ? QString() : QStringLiteral("内存不足。");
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

void RichTextBox::SetRoomCheck(std::function<bool(std::size_t)> fits) { roomFits_ = std::move(fits); }

bool RichTextBox::HasRoomFor(std::size_t bytes) const {
  return (!roomFits_ || roomFits_(bytes)) && AddressSpaceFree(bytes + RoomToPaint());
}

bool RichTextBox::ChangeText(std::size_t room, Change change, const std::function<void()>& make) {
  const bool edit = change == Change::kOwnStep || change == Change::kControlStep || change == Change::kTyping;
  try {
    // An edit takes the selection out, or moves it.
    if (edit) {
      const QTextCursor selection = textCursor();
      room += RoomToTakeOut(static_cast<std::size_t>(
          document()->findBlock(selection.selectionEnd()).blockNumber() -
          document()->findBlock(selection.selectionStart()).blockNumber() + (selection.hasSelection() ? 1 : 0)));
    }
    if (!HasRoomFor(room)) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  const UndoRoom::Mark before = undoRoom_.Before();
  bool done = false;
  try {
    switch (change) {
      case Change::kNewDocument:
      case Change::kTyping:
      case Change::kLayout:
        make();
        done = true;
        break;
      case Change::kUndo:
      case Change::kRedo: {
        // The document's undo brings back the piece borders it stored.
        const OwnEdit own(ownEdit_);
        undoRoom_.Replay(change == Change::kRedo);
        try {
          make();
        } catch (const std::bad_alloc&) {
          // Qt's undo has no way back from midway: its block is closed and
          // its steps taken up again, and the rest stays as it went.
          CloseLeftOpen(document());
          document()->setUndoRedoEnabled(true);
          undoRoom_.Replayed();
          throw;
        }
        undoRoom_.Replayed();
        done = true;
        break;
      }
      case Change::kOwnStep:
      case Change::kControlStep: {
        std::optional<OwnEdit> own;
        if (change == Change::kOwnStep) own.emplace(ownEdit_);
        EditStep step(this, ownEdit_);
        make();
        done = step.Close();
        break;
      }
    }
  } catch (const std::bad_alloc&) {
    // Undone by its step where it had one.
  }
  if (!done && edit) undoRoom_.Undone(before);
  return done;
}

bool RichTextBox::Replay(bool redo) {
  if (!(redo ? document()->isRedoAvailable() : document()->isUndoAvailable())) return true;
  const std::size_t room = redo ? undoRoom_.ToRedo() : undoRoom_.ToUndo();
  return ChangeText(room, redo ? Change::kRedo : Change::kUndo, [&] {
    if (redo) QTextEdit::redo();
    else QTextEdit::undo();
  });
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

void RichTextBox::CutSelection() {
  // The control's cut, as Ctrl+X makes it: the selection copied, then taken out.
  if (!ChangeText(RoomToTakeIn(QString()), Change::kControlStep, [this] { QTextEdit::cut(); })) emit KeyRefused();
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

bool RichTextBox::DraggedFromHere(const QDropEvent& event) const {
  return event.source() == this || event.source() == viewport();
}

// The program a drag comes from removes a moved text by the last answer it
// had while the drag was over the box, not by what the drop did: the room
// its text needs is worked out when the drag comes in and asked for at
// every move, as the drop asks for it; a text without room is answered as
// a copy, so that nothing goes there, and the drop then says why it is
// refused.
void RichTextBox::dragEnterEvent(QDragEnterEvent* event) {
  dragRoom_ = 0;
  if (!isReadOnly() && !DraggedFromHere(*event) && canInsertFromMimeData(event->mimeData())) {
    try {
      dragRoom_ = RoomToTakeIn(event->mimeData()->text());
    } catch (const std::bad_alloc&) {
      dragRoom_ = std::numeric_limits<std::size_t>::max();
    }
  }
  QTextEdit::dragEnterEvent(event);
  AnswerDrag(event);
}

void RichTextBox::dragMoveEvent(QDragMoveEvent* event) {
  QTextEdit::dragMoveEvent(event);
  AnswerDrag(event);
}

void RichTextBox::AnswerDrag(QDragMoveEvent* event) const {
  if (dragRoom_ == 0 || !event->isAccepted() || event->dropAction() != Qt::MoveAction) return;
  if (dragRoom_ != std::numeric_limits<std::size_t>::max() && HasRoomFor(dragRoom_)) return;
  if (event->possibleActions() & Qt::CopyAction) {
    event->setDropAction(Qt::CopyAction);
  } else {
    event->ignore();
  }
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

void RichTextBox::OfferSelection() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (textCursor().hasSelection() && clipboard->supportsSelection())
    clipboard->setMimeData(createMimeDataFromSelection(), QClipboard::Selection);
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

QPixmap MaskedPixmap(const QString& file, QRgb maskColor) {
  QImage image(file);
  if (image.isNull()) return {};
  image = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if ((line[x] & 0xffffff) == (maskColor & 0xffffff)) line[x] = 0;
  }
  return QPixmap::fromImage(image);
}

Toolbar::Toolbar(QWidget* parent) : QToolBar(parent) {
  setMovable(false);
  setFloatable(false);
  setIconSize(QSize(20, 20));
  setToolButtonStyle(Qt::ToolButtonIconOnly);
}

void Toolbar::SetImageList(std::vector<QPixmap> images) { images_ = std::move(images); }

void Toolbar::AddButton(const QString& key, int image, const QString& tooltip) {
  QAction* action = addAction(QString());
  if (image >= 1 && image <= static_cast<int>(images_.size())) action->setIcon(images_[image - 1]);
  action->setToolTip(tooltip);
  if (auto* button = qobject_cast<QToolButton*>(widgetForAction(action))) {
    button->setFixedSize(27, 26);
    button->setFocusPolicy(Qt::NoFocus);
  }
  buttons_.push_back({key, action, false});
  connect(action, &QAction::triggered, this, [this, key] { emit ButtonClick(key); });
}

void Toolbar::AddSeparator() { buttons_.push_back({{}, addSeparator(), true}); }

QString Toolbar::Key(int position) const {
  return position >= 1 && position <= Count() ? buttons_[position - 1].key : QString();
}

bool Toolbar::IsSeparator(int position) const {
  return position >= 1 && position <= Count() && buttons_[position - 1].separator;
}

QAction* Toolbar::Button(int position) const {
  return position >= 1 && position <= Count() ? buttons_[position - 1].action : nullptr;
}

void Toolbar::SetButtonEnabled(int position, bool enabled) {
  if (QAction* action = Button(position)) action->setEnabled(enabled);
}

bool Toolbar::ButtonEnabled(int position) const {
  QAction* action = Button(position);
  return action && action->isEnabled();
}

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {
  setTextVisible(false);
  setRange(0, 100);
}

void ProgressBar::SetMin(float v) {
  min_ = v;
  setMinimum(static_cast<int>(v));
}
void ProgressBar::SetMax(float v) {
  max_ = v;
  setMaximum(static_cast<int>(v));
}
void ProgressBar::SetValue(float v) {
  value_ = v;
  setValue(static_cast<int>(v));
}

PictureBox::PictureBox(QWidget* parent) : QFrame(parent) {}

void PictureBox::SetPicture(const QPixmap& picture) {
  picture_ = picture;
  update();
}

void PictureBox::SetSunkenBorder(bool on) {
  setFrameStyle(on ? (QFrame::Panel | QFrame::Sunken) : QFrame::NoFrame);
  setLineWidth(2);
  if (client_) client_->setGeometry(contentsRect());
}

void PictureBox::SetBackColor(const QColor& color) {
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, color);
  setPalette(p);
}

QWidget* PictureBox::Client() {
  if (!client_) {
    client_ = new QWidget(this);
    client_->setGeometry(contentsRect());
    client_->show();
  }
  return client_;
}

void PictureBox::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  if (client_) client_->setGeometry(contentsRect());
}

void PictureBox::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (picture_.isNull()) return;
  QPainter painter(this);
  const QRect inner = contentsRect();
  painter.setClipRect(inner);
  painter.drawPixmap(inner.topLeft(), picture_);
}

LineControl::LineControl(QWidget* parent, double x1, double y1, double x2, double y2,
                         QPalette::ColorRole role)
    : QWidget(parent), role_(role) {
  // A horizontal or vertical rule, one pixel thick.
  Place(this, std::min(x1, x2), std::min(y1, y2), std::max(std::abs(x2 - x1), kTwipsPerPixel),
        std::max(std::abs(y2 - y1), kTwipsPerPixel));
}

void LineControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(role_));
}

Label::Label(const QString& caption, QWidget* parent) : QLabel(caption, parent) {}

void Label::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit Click();
}

AnimatedGif::AnimatedGif(QWidget* parent) : QLabel(parent) { setAlignment(Qt::AlignLeft | Qt::AlignTop); }

bool AnimatedGif::SetFile(const QString& path) {
  auto* movie = new QMovie(path, QByteArray(), this);
  if (!movie->isValid()) {
    delete movie;
    return false;
  }
  delete movie_;
  movie_ = movie;
  setMovie(movie_);
  return true;
}

void AnimatedGif::Play() {
  if (movie_) movie_->start();
}

bool AnimatedGif::Playing() const { return movie_ && movie_->state() == QMovie::Running; }

}  // namespace platform
