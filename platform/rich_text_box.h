// The editor: a multi-line text box whose every change passes one gate of
// the room it needs, and which shows a long line in pieces.
#pragma once

#include <QPoint>
#include <QString>
#include <QTextCursor>
#include <QTextEdit>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "platform/undo_room.h"

namespace platform {

// Files larger than this are not loaded into a rich-text box.
inline constexpr qint64 kMaxLoadBytes = 32 * 1024 * 1024;

// A multi-line rich-text edit control. A paste of nothing (no clipboard data,
// or no primary selection for the middle button) does nothing: Qt 6.4's text
// control crashes on clipboard data that offers no format at all.
// Long lines are shown cut into pieces (line_pieces.h); every way of reading
// the text (Text, SelText, copy, cut, drag) gives it whole.
class RichTextBox : public QTextEdit {
  Q_OBJECT
 public:
  explicit RichTextBox(QWidget* parent = nullptr);
  // Loads a file by its name: an RTF document is shown formatted, any other
  // file as plain text in UTF-8 or code page 936 (text_encoding.h). Only a
  // regular file is read; nothing waits for a writer. The previous content
  // is replaced, where the room the text needs is there (as for a paste of
  // it).
  // Returns an empty string, or what failed (the content is then unchanged).
  QString LoadFile(const QString& path);
  // Asked with the room (bytes, RoomToTakeIn of edit_room.h) of every change
  // of the text before it is made: the text it brings in (pasted, dropped,
  // moved within the box, committed by an input method, typed, opened) or
  // brings back (an undo or redo). False refuses it, and PasteRefused,
  // KeyRefused or CommitRefused follows. Whether or not there is one, a
  // change is refused where that much address space and RoomToPaint's
  // beside it cannot be had.
  void SetRoomCheck(std::function<bool(std::size_t bytes)> fits);
  // Pastes a text in place of the selection, through the check, as the
  // paste keys, the middle button and a drop do.
  void PasteText(const QString& text);
  // Cuts the selection to the clipboard, through the check, as Ctrl+X does;
  // false when refused (the clipboard then as it was).
  bool CutSelection();
  // The plain text with CR LF line breaks.
  std::u16string Text() const;
  int SelStart() const;
  void SetSelStart(int start);  // collapses the selection
  int SelLength() const;
  void SetSelLength(int length);
  QString SelText() const;
  // Replaces the selection, or inserts at the caret, through the check;
  // false when refused.
  bool SetSelText(const QString& text);
  QString FontName() const;
  float FontSize() const;
  // Shows the text in the font of that family and size (a size not above 0
  // leaves the size as it is): all of it is laid out again, so it asks the
  // check for the room of the whole text as a change does. False where
  // refused, the font then as it was.
  bool ShowInFont(const QString& name, float points);

 signals:
  // Button as the window system numbers it: 1 left, 2 right, 4 middle.
  void MouseUp(int button, int shift, int x, int y);
  // A paste, drop or move was refused for want of room, or memory ran out
  // taking it; nothing of it went in.
  void PasteRefused();
  // The same for a key that edits (a typed character, Enter, Backspace,
  // Delete, cut, undo, redo), a cut by CutSelection and a drag that would
  // move text out of the box.
  void KeyRefused();
  // The same for an input method's commit.
  void CommitRefused();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  QMimeData* createMimeDataFromSelection() const override;
  // Whether a drop is of text dragged within this box (as Qt's drag
  // manager says).
  virtual bool DraggedFromHere(const QDropEvent& event) const;

 private:
  // How a change is made: as one undo step, by the box itself (which mends
  // the piece borders as it goes) or by the text control (mended after
  // it); as typing, which the document runs together with the characters
  // typed before; as the document's undo or redo of a step; as a new
  // document shown; or as the text laid out again in another font.
  enum class Change { kOwnStep, kControlStep, kTyping, kUndo, kRedo, kNewDocument, kLayout };
  // The one way every change of the text, or of its font, goes: asks for
  // `room` bytes (HasRoomFor), then makes it. False when refused, or when
  // memory ran out inside it (a step is then undone whole). An edit takes
  // the selection out, or the one of `taken` where it edits elsewhere.
  bool ChangeText(std::size_t room, Change change, const std::function<void()>& make,
                  const QTextCursor* taken = nullptr);
  // Whether the check and the address space leave room for a change.
  bool HasRoomFor(std::size_t bytes) const;
  // Undoes or redoes a step through ChangeText, with the room of the text
  // it brings back; true where there is none.
  bool Replay(bool redo);
  void ShowDocument(QTextDocument* document);
  void WatchDocument();
  void MendAfterControlEdit(int position, int removed, int added);
  // A key that edits, made by the control (with the box's handling of
  // piece borders) inside ChangeText.
  void EditByKey(QKeyEvent* event);
  // The text in place of the selection, as one undo step; false when
  // refused.
  bool InsertText(const QString& text);
  // The text in place of the document's positions from `start` to `end`, as
  // one undo step, the caret and selection left in the text around (as
  // assistive technology edits, rich_text_box_accessible.h). False when
  // refused: in a read-only box, or for want of room (KeyRefused follows).
  bool ReplaceRange(int start, int end, const QString& text);
  friend class RichTextBoxAccessible;
  // Text dragged within the box and dropped at a position: it goes there
  // and leaves where it was, as one undo step; false when refused for want
  // of room.
  bool MoveSelection(int position);
  // A drag whose text does not fit is answered as a copy (or not at all).
  void AnswerDrag(QDragMoveEvent* event) const;
  // A drop taken in by nothing: answered so that a move leaves its source.
  void RefuseDrop(QDropEvent* event);
  // A word key (Ctrl+arrows, Ctrl+Backspace, Ctrl+Delete) in a line of
  // pieces, taken on the user's text: true when done here; a word to remove
  // is left selected for the control.
  bool TakeWordKey(QKeyEvent* event);
  // The selection made here goes to the primary selection, as the
  // control's own does.
  void OfferSelection();
  // Enter: a line break in place of the selection; the caret after it.
  void BreakLine(QTextCursor& cursor);
  // A Backspace or Delete at a piece border acts on the character beyond it.
  void StepOverPieceBorder(bool backward);
  // A key that moves the caret by rows, which leaves no caret at the end
  // of a piece its line goes on from (piece_rows.h).
  void MoveByRows(QKeyEvent* event);
  // Left or Right (with Shift or not) that crossed a piece border alone,
  // from the caret's position `before`, goes on by one character.
  void MoveOnPastPieceBorder(const QKeyEvent* event, int before);

  std::function<bool(std::size_t)> roomFits_;
  UndoRoom undoRoom_;
  QMetaObject::Connection watched_[2];
  // Where the left button went down on the selection, from where the
  // control drags it (and, on a move answer, takes it out of the box).
  std::optional<QPoint> dragFrom_;
  bool dragRefused_ = false;  // until the button goes up
  // The room the text of the drag over the box needs (none: from this box,
  // or nothing it takes; the largest: it could not even be read).
  std::size_t dragRoom_ = 0;
  bool ownEdit_ = false;  // the document changes by this box's own doing (or by undo)
  // The word a double click selected, as the control found it in its piece
  // and in the user's text; kept while the button is held.
  struct WordClick {
    int pieceStart = 0, pieceEnd = 0;
    int start = 0, end = 0;
  } wordClick_;
};

}  // namespace platform
