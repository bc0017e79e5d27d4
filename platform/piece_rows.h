// The caret keys that move by rows (Up, Down, PageUp, PageDown, Home, End,
// with Shift or not) in a line shown in pieces (line_pieces.h): a piece's
// last row is a row like any other of its line, as in a plain edit holding
// the line whole. There a caret between two rows of a line is shown at the
// start of the later one, and a move up or down that goes right of a row's
// text stops before the row's last character. The text control takes a
// piece's last row for a paragraph's and leaves the caret at the piece's
// end, after the row's text, where End and Shift+End would find nothing more
// of the row though the line goes on.
#pragma once

class QKeyEvent;
class QTextCursor;

namespace platform {

// Whether a key moves the caret by the rows on the screen.
bool MovesByRows(const QKeyEvent* event);

// Whether the caret stands at the end of a piece that its line goes on from.
bool AtPieceEnd(const QTextCursor& cursor);

// A caret at the end of a piece that its line goes on from, before a key
// moves it by rows: taken to the next piece's start, the same place of the
// user's text, on the row a plain edit shows it on. A selection keeps its
// anchor.
void ToNextRow(QTextCursor& cursor);

// A caret that a key moving by rows (`endKey`: End) left at the end of a
// piece that its line goes on from, taken where a plain edit leaves it: End
// at the next row's start, or before a space the row ends with; a move up
// or down before the row's last character if it went right of the row's
// text, else at the next row's start, keeping the x it moves at (to a whole
// pixel).
void OffPieceEnd(QTextCursor& cursor, bool endKey);

// PageUp (`down` false) or PageDown, with Shift (`select`) or not, as the
// text control moves by a page, but with each row's step taken as Up or
// Down takes it, off a piece's end: the caret goes a row at a time until
// it is `pageHeight` from where it was or stops moving (at the first or
// last row, or where a step lands at the end of the row it came from,
// which is the start of the next), then a row back if it moved at the last
// step. Returns whether it went that whole page, which the view then
// scrolls by.
bool MovePage(QTextCursor& cursor, bool down, bool select, int pageHeight);

}  // namespace platform
