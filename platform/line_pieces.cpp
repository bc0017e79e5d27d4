#include "platform/line_pieces.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <vector>

namespace platform {

namespace {

// The two sides of a piece border: the later paragraph continues the earlier
// one, the earlier goes on in the later. Reading looks at the first alone;
// the second tells what a border was when an edit has joined paragraphs and
// the document kept the format of the later one.
constexpr int kContinuesBefore = QTextFormat::UserProperty + 1;
constexpr int kGoesOnAfter = QTextFormat::UserProperty + 2;

}  // namespace

bool ContinuesLine(const QTextBlock& block) { return block.blockFormat().boolProperty(kContinuesBefore); }

namespace {

bool GoesOn(const QTextBlock& block) { return block.blockFormat().boolProperty(kGoesOnAfter); }

bool BorderAfter(const QTextBlock& block) { return block.next().isValid() && ContinuesLine(block.next()); }

// An empty paragraph with a piece border on either side: no line of the text.
bool EmptyPiece(const QTextBlock& block) { return block.length() == 1 && (ContinuesLine(block) || BorderAfter(block)); }

// The positions of the line separators that stand beside a piece border,
// at the paragraph's start or end (one that is all of it, once).
void SeparatorsAtBorders(const QTextBlock& block, std::vector<int>& found) {
  const int length = block.length() - 1;
  if (length == 0) return;
  const QTextDocument* document = block.document();
  const int first = block.position();
  const int last = first + length - 1;
  const bool atStart = ContinuesLine(block) && document->characterAt(first) == QChar::LineSeparator;
  const bool atEnd = BorderAfter(block) && document->characterAt(last) == QChar::LineSeparator;
  if (atStart) found.push_back(first);
  if (atEnd && !(atStart && last == first)) found.push_back(last);
}

// Sets one side of a border where it differs. The changes make one undo
// step, or join the step before them.
class BorderMarks {
 public:
  BorderMarks(QTextDocument* document, bool joinPrevious) : cursor_(document), joinPrevious_(joinPrevious) {}
  ~BorderMarks() {
    if (open_) cursor_.endEditBlock();
  }
  void Set(const QTextBlock& block, int side, bool on) {
    if (block.blockFormat().boolProperty(side) == on) return;
    Open();
    QTextBlockFormat mark;
    mark.setProperty(side, on);
    cursor_.setPosition(block.position());
    cursor_.mergeBlockFormat(mark);
  }
  // Cuts a paragraph into pieces, from its end so that the positions of the
  // cuts still to make stay where they were. Returns how many borders it
  // made.
  int Cut(const QTextBlock& block) {
    const QString text = block.text();
    std::vector<int> cuts;
    for (int at = kPieceUnits; at < text.size(); at += kPieceUnits) {
      if (text[at - 1].isHighSurrogate() && text[at].isLowSurrogate()) --at;
      cuts.push_back(at);
    }
    if (cuts.empty()) return 0;
    Open();
    const int start = block.position();
    const QTextBlockFormat format = block.blockFormat();
    for (auto cut = cuts.rbegin(); cut != cuts.rend(); ++cut) {
      QTextBlockFormat piece = format;
      piece.setProperty(kContinuesBefore, true);
      if (cut != cuts.rbegin()) piece.setProperty(kGoesOnAfter, true);
      cursor_.setPosition(start + *cut);
      cursor_.insertBlock(piece, cursor_.charFormat());
    }
    QTextBlockFormat head;
    head.setProperty(kGoesOnAfter, true);
    cursor_.setPosition(start);
    cursor_.mergeBlockFormat(head);
    return static_cast<int>(cuts.size());
  }
  // A line separator beside a piece border would show a row the text does
  // not have (an empty one after it, or one it stands on alone): it becomes
  // a line break in its place, the line going on in pieces after it. The
  // break goes in after the separator before the separator goes, so that a
  // caret after it stays after the break and one before it before. Leaves
  // an empty piece at the border, for Join.
  void BreakAt(int separator) {
    Open();
    const QTextBlock block = cursor_.document()->findBlock(separator);
    QTextBlockFormat after = block.blockFormat();
    after.setProperty(kContinuesBefore, false);
    cursor_.setPosition(separator + 1);
    cursor_.insertBlock(after, cursor_.charFormat());
    cursor_.setPosition(separator);
    cursor_.setPosition(separator + 1, QTextCursor::KeepAnchor);
    cursor_.removeSelectedText();
    Set(cursor_.block(), kGoesOnAfter, false);
  }
  // An empty piece goes into its neighbour across the border beside it (the
  // one before it, or, at the line's start, the one after it): a border
  // alone would show a row the text does not have. The paragraph it went
  // into is marked as its neighbours are.
  void Join(const QTextBlock& empty) {
    Open();
    const bool after = !ContinuesLine(empty);
    const int separator = after ? empty.position() : empty.position() - 1;
    cursor_.setPosition(separator);
    cursor_.setPosition(separator + 1, QTextCursor::KeepAnchor);
    cursor_.removeSelectedText();
    const QTextBlock joined = cursor_.document()->findBlock(separator);
    const QTextBlock before = joined.previous();
    const QTextBlock next = joined.next();
    Set(joined, kContinuesBefore, before.isValid() && GoesOn(before));
    Set(joined, kGoesOnAfter, next.isValid() && ContinuesLine(next));
  }

 private:
  void Open() {
    if (open_) return;
    if (joinPrevious_) cursor_.joinPreviousEditBlock();
    else cursor_.beginEditBlock();
    open_ = true;
  }
  QTextCursor cursor_;
  bool joinPrevious_;
  bool open_ = false;
};

// After the borders from `start` to `end` were made or moved: a line
// separator beside one of them becomes a line break, and the pieces left
// empty go.
void Settle(QTextDocument* document, BorderMarks& marks, int start, int end) {
  // A break moves no position after it: a paragraph border goes in, the
  // separator goes. The piece it leaves empty may lie just past `end`.
  std::vector<int> separators;
  for (QTextBlock block = document->findBlock(start); block.isValid() && block.position() <= end;
       block = block.next())
    SeparatorsAtBorders(block, separators);
  for (const int at : separators) {
    marks.BreakAt(at);
    end = std::max(end, at + 1);
  }
  // Pieces left empty, from the last: a join moves what follows it.
  std::vector<int> empty;
  for (QTextBlock block = document->findBlock(start); block.isValid() && block.position() <= end;
       block = block.next())
    if (EmptyPiece(block)) empty.push_back(block.position());
  for (auto at = empty.rbegin(); at != empty.rend(); ++at)
    if (const QTextBlock block = document->findBlock(*at); EmptyPiece(block)) marks.Join(block);
}

}  // namespace

QString JoinedText(const QTextDocument* document, int start, int end) {
  QString text;
  if (end <= start) return text;
  text.reserve(end - start);
  for (QTextBlock block = document->findBlock(start); block.isValid() && block.position() <= end;
       block = block.next()) {
    const int at = block.position();
    if (at - 1 >= start && !ContinuesLine(block)) text += u'\n';
    const int from = std::max(start, at) - at;
    const int to = std::min(end, at + block.length() - 1) - at;
    if (to > from) text += QStringView(block.text()).mid(from, to - from);
  }
  text.replace(QChar(QChar::LineSeparator), u'\n');
  return text;
}

void MendAfterEdit(QTextDocument* document, int start, int end, bool madeBreaks, bool joinPrevious) {
  const QTextBlock first = document->findBlock(start);
  QTextBlock last = document->findBlock(end);
  if (!last.isValid()) last = document->lastBlock();
  if (!first.isValid()) return;
  BorderMarks marks(document, joinPrevious);
  const QTextBlock before = first.previous();
  marks.Set(first, kContinuesBefore, before.isValid() && GoesOn(before));
  std::vector<QTextBlock> tooLong;
  for (QTextBlock block = first;; block = block.next()) {
    if (block != first && madeBreaks) {
      marks.Set(block.previous(), kGoesOnAfter, false);
      marks.Set(block, kContinuesBefore, false);
    }
    if (block.length() - 1 > kLongestParagraph) tooLong.push_back(block);
    if (block == last) break;
  }
  const QTextBlock after = last.next();
  marks.Set(last, kGoesOnAfter, after.isValid() && ContinuesLine(after));
  // The paragraphs touched, whose cuts may fall anywhere in them.
  const int from = first.position();
  const int to = last.position() + last.length() - 1;
  // From the end: a cut moves the positions of what follows it.
  int cuts = 0;
  for (auto block = tooLong.rbegin(); block != tooLong.rend(); ++block) cuts += marks.Cut(*block);
  Settle(document, marks, from, to + cuts);
}

void ReplaceSelection(QTextCursor& cursor, const QString& text) {
  const int start = cursor.selectionStart();
  cursor.removeSelectedText();
  cursor.insertText(text);
  MendAfterEdit(cursor.document(), start, cursor.position(), true, false);
}

void CutLongParagraphs(QTextDocument* document) {
  std::vector<QTextBlock> tooLong;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
    if (block.length() - 1 > kLongestParagraph) tooLong.push_back(block);
  BorderMarks marks(document, false);
  for (auto block = tooLong.rbegin(); block != tooLong.rend(); ++block) {
    const int start = block->position();
    const int end = start + block->length() - 1;
    Settle(document, marks, start, end + marks.Cut(*block));
  }
}

void MakeLineBreak(QTextDocument* document, const QTextBlock& block) {
  BorderMarks marks(document, false);
  marks.Set(block, kContinuesBefore, false);
  if (block.previous().isValid()) marks.Set(block.previous(), kGoesOnAfter, false);
}

}  // namespace platform
