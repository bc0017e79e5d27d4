#include "platform/edit_step.h"

#include <QTextDocument>
#include <QTextEdit>

namespace platform {

namespace {

// Ends every edit block left open on the document. The document counts its
// revision up when its first block opens and not when another opens inside
// it: a block opened here that does not count it up shows one left open.
void CloseLeftOpen(QTextDocument* document) {
  QTextCursor probe(document);
  for (;;) {
    const int revision = document->revision();
    probe.beginEditBlock();
    const bool leftOpen = document->revision() == revision;
    probe.endEditBlock();
    if (!leftOpen) return;
    probe.endEditBlock();
  }
}

}  // namespace

std::size_t RoomToLayOut(const QString& text) {
  std::size_t lines = 1;
  for (const QChar c : text)
    if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator) ++lines;
  return static_cast<std::size_t>(text.size()) * kLayoutBytesPerUnit + lines * kLayoutBytesPerLine;
}

EditStep::EditStep(QTextEdit* box, bool& own, std::size_t reserve)
    : box_(box),
      own_(own),
      block_(box->document()),
      anchor_(box->textCursor().anchor()),
      position_(box->textCursor().position()),
      undoSteps_(box->document()->availableUndoSteps()),
      // Address space taken, not memory: the pages are never touched.
      reserve_(reserve > 0 ? new char[reserve] : nullptr) {
  block_.beginEditBlock();
}

EditStep::~EditStep() {
  if (open_) RollBack();
}

void EditStep::Close() {
  open_ = false;
  reserve_.reset();
  block_.endEditBlock();
}

void EditStep::RollBack() noexcept {
  QTextDocument* document = box_->document();
  reserve_.reset();
  const bool wasOwn = own_;
  own_ = true;
  try {
    block_.endEditBlock();
    CloseLeftOpen(document);
    // A block's first change is never merged into the step before it: more
    // steps than before means the edit changed something. Undoing it takes
    // no new room for text (the document keeps what it removed).
    if (document->availableUndoSteps() > undoSteps_) {
      document->undo();
      document->clearUndoRedoStacks(QTextDocument::RedoStack);
    }
    QTextCursor selection(document);
    selection.setPosition(anchor_);
    selection.setPosition(position_, QTextCursor::KeepAnchor);
    box_->setTextCursor(selection);
  } catch (...) {
    // Nothing more can be done without memory; the exception that ended the
    // edit goes on.
  }
  own_ = wasOwn;
}

}  // namespace platform
