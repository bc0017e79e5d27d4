// The controls the windows are built from, as thin layers over Qt widgets.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QString>
#include <QTextEdit>
#include <QToolBar>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/undo_room.h"

class QAction;
class QMovie;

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
  // Asked with the room (bytes, RoomToTakeIn of edit_step.h) of every change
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
  // Cuts the selection to the clipboard, through the check, as Ctrl+X does.
  void CutSelection();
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
  // memory ran out inside it (a step is then undone whole).
  bool ChangeText(std::size_t room, Change change, const std::function<void()>& make);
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

// Images addressed by position 1..n; a mask colour is not drawn.
QPixmap MaskedPixmap(const QString& file, QRgb maskColor);

// A toolbar whose buttons are addressed by position (1..n, separators
// included) and by key.
class Toolbar : public QToolBar {
  Q_OBJECT
 public:
  explicit Toolbar(QWidget* parent = nullptr);
  void SetImageList(std::vector<QPixmap> images);
  void AddButton(const QString& key, int image, const QString& tooltip);
  void AddSeparator();
  int Count() const { return static_cast<int>(buttons_.size()); }
  QString Key(int position) const;
  bool IsSeparator(int position) const;
  QAction* Button(int position) const;
  void SetButtonEnabled(int position, bool enabled);
  bool ButtonEnabled(int position) const;

 signals:
  void ButtonClick(const QString& key);

 private:
  struct Entry {
    QString key;
    QAction* action = nullptr;  // the separator's too
    bool separator = false;
  };
  std::vector<Entry> buttons_;
  std::vector<QPixmap> images_;
};

// A progress bar whose properties are single-precision numbers.
class ProgressBar : public QProgressBar {
 public:
  explicit ProgressBar(QWidget* parent = nullptr);
  void SetMin(float v);
  void SetMax(float v);
  void SetValue(float v);
  float Min() const { return min_; }
  float Max() const { return max_; }
  float Value() const { return value_; }

 private:
  float min_ = 0, max_ = 100, value_ = 0;
};

// A picture box: an optional picture drawn at its natural size from the top
// left corner, cut off at the edges.
class PictureBox : public QFrame {
 public:
  explicit PictureBox(QWidget* parent = nullptr);
  void SetPicture(const QPixmap& picture);
  void SetSunkenBorder(bool on);
  void SetBackColor(const QColor& color);
  // The area inside the border, where contained controls are placed.
  QWidget* Client();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QPixmap picture_;
  QWidget* client_ = nullptr;
};

// A drawn line between two points given in twips of the parent.
class LineControl : public QWidget {
 public:
  LineControl(QWidget* parent, double x1, double y1, double x2, double y2, QPalette::ColorRole role);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPalette::ColorRole role_;
};

// A label that reports clicks.
class Label : public QLabel {
  Q_OBJECT
 public:
  explicit Label(const QString& caption = {}, QWidget* parent = nullptr);
 signals:
  void Click();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// Plays an animated GIF file.
class AnimatedGif : public QLabel {
 public:
  explicit AnimatedGif(QWidget* parent = nullptr);
  bool SetFile(const QString& path);  // false: missing or unreadable; the area stays empty
  void Play();
  bool Playing() const;

 private:
  QMovie* movie_ = nullptr;
};

}  // namespace platform
