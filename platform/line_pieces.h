// Long lines shown as several paragraphs of the editor's document ("pieces"):
// the editor lays out a whole paragraph at every keystroke and caret blink,
// so a line of megabytes would freeze the window. A piece border is a
// paragraph border marked on both sides as no line break; whatever reads the
// editor's text joins the pieces again, so the user's text never changes.
#pragma once

#include <QString>

class QTextBlock;
class QTextCursor;
class QTextDocument;

namespace platform {

// A paragraph longer than this many UTF-16 units is cut into pieces of
// about kPieceUnits (never inside a surrogate pair).
inline constexpr int kLongestParagraph = 4096;
inline constexpr int kPieceUnits = 2048;

// Whether the paragraph goes on from the one before it (a piece border, not
// a line break, lies between them). This side is what the text is read by.
bool ContinuesLine(const QTextBlock& block);

// The user's text from position `start` to `end` of the document: pieces
// joined, a line break ('\n') at each paragraph border that is one and for
// each line separator (Shift+Enter).
QString JoinedText(const QTextDocument* document, int start, int end);

// After an edit of the document that touched the positions from `start` to
// `end` (as they are now): the borders at either end keep what they were
// (an edit that joins paragraphs may leave the format of either on the
// result), the paragraph borders inside are line breaks when the edit made
// them (`madeBreaks`: inserted text) and stay as they are otherwise,
// paragraphs that grew too long are cut into pieces, a line separator
// (Shift+Enter) beside a piece border becomes a line break in its place,
// and a piece the edit emptied goes into its neighbour, so that no row
// shows a border alone.
// The changes join the undo step before them (`joinPrevious`), or go with
// an edit block the caller has open.
void MendAfterEdit(QTextDocument* document, int start, int end, bool madeBreaks, bool joinPrevious);

// Replaces the selection of `cursor` (or inserts at it) with `text`, and
// mends once after both: the paragraph borders the text brings are line
// breaks, the borders around it keep what they were, and what grew too long
// is cut. The cursor ends after the text. For an edit block the caller has
// open: mending in between could cut a paragraph where the text goes and
// take that piece border for one of the text's line breaks.
void ReplaceSelection(QTextCursor& cursor, const QString& text);

// Cuts every paragraph of a document into pieces where it is too long, a
// line separator beside a cut becoming a line break; for a document being
// built (no undo steps).
void CutLongParagraphs(QTextDocument* document);

// Makes the piece border at the start of `block` a line break (an undo step
// of its own).
void MakeLineBreak(QTextDocument* document, const QTextBlock& block);

}  // namespace platform
