// What assistive technology (a screen reader, an on-screen keyboard, reached
// through AT-SPI) reads of the editor and changes in it. Qt's own interface
// for a text edit changes the document directly, past the room the editor
// asks and its mending of piece borders, and in a read-only box too.
#pragma once

#include <QAccessibleWidget>

class QObject;
class QString;

namespace platform {

class RichTextBox;

// Offsets are positions in the user's text, pieces joined (a piece border
// takes no place), as text() reads it with a '\n' at each line break; every
// read and every edit takes them so. An edit goes through the box's gate as
// one undo step: refused in a read-only box, and for want of room (the box
// then says KeyRefused), the text and its undo steps as they were.
class RichTextBoxAccessible : public QAccessibleWidget,
                              public QAccessibleTextInterface,
                              public QAccessibleEditableTextInterface {
 public:
  explicit RichTextBoxAccessible(RichTextBox* box);

  // Makes Qt ask for this interface for every RichTextBox; once is enough.
  static void Install();

  QString text(QAccessible::Text t) const override;
  void setText(QAccessible::Text t, const QString& text) override;
  QAccessible::State state() const override;
  void* interface_cast(QAccessible::InterfaceType t) override;

  void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
  int selectionCount() const override;
  void addSelection(int startOffset, int endOffset) override;
  void removeSelection(int selectionIndex) override;
  void setSelection(int selectionIndex, int startOffset, int endOffset) override;
  int cursorPosition() const override;
  void setCursorPosition(int position) override;
  QString text(int startOffset, int endOffset) const override;
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                           int* endOffset) const override;
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                          int* endOffset) const override;
  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                       int* endOffset) const override;
  int characterCount() const override;
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int startIndex, int endIndex) override;
  QString attributes(int offset, int* startOffset, int* endOffset) const override;

  void deleteText(int startOffset, int endOffset) override;
  void insertText(int offset, const QString& text) override;
  void replaceText(int startOffset, int endOffset, const QString& text) override;

 private:
  RichTextBox* Box() const;
  // A position of the document for an offset of the user's text: at a piece
  // border, the next piece's start; and back.
  int Position(int offset) const;
  int Offset(int position) const;
  // The character, word, sentence, line or paragraph before (`which` -1),
  // at (0) or after (1) an offset, read off the lines around the offset's
  // alone. Qt's own reading takes the whole text each time, and never ends
  // for a word at the start or end of a Chinese text: a word or a sentence
  // here is what lies between two boundaries of its kind (a Chinese
  // character, a space, a punctuation mark are words of their own).
  QString TextAround(int which, int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                     int* endOffset) const;
};

}  // namespace platform
