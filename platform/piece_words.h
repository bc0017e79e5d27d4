// Word moves in a line shown in pieces (line_pieces.h): taken on the user's
// text, as a plain edit holding the line whole takes them, so that a piece
// border stops no word key and cuts no word a double click selects.
#pragma once

#include <QTextCursor>

class QTextDocument;

namespace platform {

// Where a caret at `position` goes by `op` (PreviousWord, NextWord,
// WordLeft, WordRight, StartOfWord or EndOfWord), or -1 where the move
// cannot be made, as QTextCursor::movePosition says.
int WordMove(QTextDocument* document, int position, QTextCursor::MoveOperation op);

// Whether the paragraph at `position` is one of the pieces of a line.
bool InPieces(const QTextDocument* document, int position);

}  // namespace platform
