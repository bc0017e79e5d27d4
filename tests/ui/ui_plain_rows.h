// Where a plain text edit's Up, Down, PageUp, PageDown, Home and End (with
// Shift or not) take the caret among the rows an editor shows, in the user's
// text (pieces joined): a piece's last row is a row like any other of its
// line, and a caret between two rows of a line stands at the start of the
// later one, as a plain edit holding the line whole shows it. The rules are
// Qt's for a paragraph that wraps; the tests check them against a plain
// QTextEdit.
#pragma once

#include <QTextBlock>
#include <QTextLine>
#include <string>
#include <utility>
#include <vector>

class QTextDocument;
class QTextEdit;

namespace quillet::testing {

class PlainRows {
 public:
  // The rows of a shown document, laid out as it is now (what is not laid
  // out yet is laid out first); PageUp and PageDown move by `pageHeight`
  // (the edit's viewport).
  explicit PlainRows(QTextDocument* document, int pageHeight = 0);

  // A caret in the user's text, with the x it keeps for moves up and down
  // (a text cursor's vertical movement x is this cut to a whole number).
  struct Caret {
    int anchor = 0, position = 0;
    qreal x = 0;
  };
  // A caret put at an offset (a click, a word key, any move but up and
  // down): its x is where it is shown.
  Caret At(int offset) const;
  // Where a key takes the caret: Qt::Key_Up, Key_Down, Key_PageUp,
  // Key_PageDown, Key_Home or Key_End.
  Caret Key(const Caret& from, int key, bool shift) const;
  // The first row that shows nothing of the text where the text has no empty
  // line (an empty row, or one of a line separator alone), or -1.
  int RowTheTextDoesNotHave() const;

  int RowCount() const { return static_cast<int>(rows_.size()); }
  // The row a caret at an offset is shown on.
  int RowOf(int offset) const;
  int RowStart(int row) const { return rows_[static_cast<std::size_t>(row)].start; }
  int RowEnd(int row) const { return rows_[static_cast<std::size_t>(row)].end; }

 private:
  struct Row {
    int start, end;      // in the user's text
    bool lastOfLine;     // no row of the same line follows
    QTextBlock block;    // the paragraph (piece) the row is in
    int blockStart;      // where that paragraph starts in the user's text
    int lineNumber;      // in the paragraph's layout
    qreal top;           // in the document
  };
  QTextLine Line(const Row& row) const { return row.block.layout()->lineAt(row.lineNumber); }
  // Where a move up or down with the caret's x puts it in a row.
  Caret Land(int row, const Caret& from) const;
  // A move up or down by a row; false where the caret stays where it was.
  bool Step(Caret& at, bool down) const;
  // Takes the caret where PageUp (`down` false) or PageDown does; false
  // where it has no row to go to.
  bool Page(Caret& at, bool down) const;
  std::vector<Row> rows_;
  std::u16string text_;  // the user's text
  int pageHeight_;
};

// Where a position of a document stands in the user's text: the piece
// borders before it are no characters.
int UserOffset(const QTextDocument* document, int position);

// Presses keys (Qt::Key_Up, Key_Down, Key_PageUp, Key_PageDown, Key_Home
// or Key_End, and whether with Shift) on an edit from its caret, each
// checked against where a plain edit's keys take the caret among the edit's
// rows. Returns what first differs, or a row the text does not have, or
// nothing.
std::string WalkRows(QTextEdit& edit, const std::vector<std::pair<int, bool>>& keys);

}  // namespace quillet::testing
