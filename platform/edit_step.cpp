#include "platform/edit_step.h"

#include <algorithm>

#include <QTextDocument>
#include <QTextEdit>

namespace platform {

void CloseLeftOpen(QTextDocument* document) {
  // The document counts its revision up when its first block opens and not
  // when another opens inside it: a block opened here that does not count
  // it up shows one left open.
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

namespace {

// The steps open now, innermost first; they are opened and left in order.
EditStep* innermost = nullptr;

}  // namespace

EditStep::EditStep(QTextEdit* box, bool& own)
    : box_(box),
      own_(own),
      enclosing_(innermost),
      outer_(nullptr),
      block_(box->document()),
      anchor_(box->textCursor().anchor()),
      position_(box->textCursor().position()),
      undoSteps_(box->document()->availableUndoSteps()) {
  for (EditStep* step = enclosing_; step; step = step->enclosing_)
    if (step->box_->document() == box->document()) outer_ = step;
  if (!outer_) {
    block_.beginEditBlock();
    blockOpen_ = true;
  }
  innermost = this;
}

EditStep::~EditStep() {
  if (open_) {
    if (outer_) outer_->innerFailed_ = true;
    else RollBack();
  }
  innermost = enclosing_;
}

bool EditStep::Close() {
  if (outer_) {
    open_ = false;
    return true;
  }
  if (innerFailed_) {
    RollBack();
    open_ = false;
    return false;
  }
  // The block counts as closed from here: memory running out inside the
  // close leaves it closed, and the destructor undoes the edit.
  blockOpen_ = false;
  block_.endEditBlock();
  open_ = false;
  return true;
}

void EditStep::RollBack() noexcept {
  QTextDocument* document = box_->document();
  const bool wasOwn = own_;
  own_ = true;
  try {
    if (blockOpen_) {
      blockOpen_ = false;
      block_.endEditBlock();
    }
    CloseLeftOpen(document);
    // A block's first change is never merged into the step before it: more
    // steps than before means the edit changed something. Undoing it takes
    // no new room for text (the document keeps what it removed).
    bool undone = false;
    for (int steps = document->availableUndoSteps(); steps > undoSteps_;) {
      document->undo();
      undone = true;
      const int now = document->availableUndoSteps();
      if (now >= steps) break;
      steps = now;
    }
    if (undone) document->clearUndoRedoStacks(QTextDocument::RedoStack);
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
