#include "platform/undo_room.h"

#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

#include "platform/edit_room.h"

namespace platform {

namespace {

UndoRoom::Text Larger(const UndoRoom::Text& a, const UndoRoom::Text& b) {
  return {std::max(a.units, b.units), std::max(a.lines, b.lines)};
}

void Add(UndoRoom::Text& to, const UndoRoom::Text& text) {
  to.units += text.units;
  to.lines += text.lines;
}

// The whole text of a document, as its units and lines.
UndoRoom::Text Whole(const QTextDocument* document) {
  return {static_cast<std::size_t>(document->characterCount()), static_cast<std::size_t>(document->blockCount())};
}

}  // namespace

void UndoRoom::Watch(const QTextDocument* document) {
  document_ = document;
  blocks_ = document->blockCount();
  steps_.clear();
  state_ = document->availableUndoSteps();
  ever_ = Whole(document);
  replaying_ = Replaying::kNo;
}

void UndoRoom::Measure(int position, int removed, int added) {
  // The lines of the text put in are the paragraphs its span now reaches
  // into; those of the text taken out, as many more as the document had
  // before. The span may hold more than what changed (an edit block's
  // changes are told as one), never less.
  const QTextBlock first = document_->findBlock(position);
  QTextBlock last = document_->findBlock(position + added);
  if (!last.isValid()) last = document_->lastBlock();
  const int linesIn = first.isValid() ? last.blockNumber() - first.blockNumber() : 0;
  const int blocks = document_->blockCount();
  const int linesOut = std::max(linesIn - (blocks - blocks_), 0);
  blocks_ = blocks;
  measured_.in = {static_cast<std::size_t>(std::max(added, 0)), static_cast<std::size_t>(linesIn) + 1};
  measured_.out = {static_cast<std::size_t>(std::max(removed, 0)), static_cast<std::size_t>(linesOut) + 1};
}

void UndoRoom::Keep() {
  if (replaying_ != Replaying::kNo) {
    Add(replayed_.in, measured_.in);
    Add(replayed_.out, measured_.out);
    return;
  }
  // An edit: Qt drops the steps to redo when it records one, and all its
  // steps where the undo state went back without an undo (a text set anew).
  const int state = document_->availableUndoSteps();
  const int kept = state < state_ ? state - 1 : state_;
  steps_.erase(steps_.upper_bound(kept), steps_.end());
  Step& step = steps_[state];
  Add(step.out, measured_.out);
  Add(step.in, measured_.in);
  Add(ever_, measured_.in);
  if (!document_->isUndoAvailable() && !document_->isRedoAvailable()) {
    // No step to undo or redo: only the text there now can come back.
    steps_.clear();
    ever_ = Whole(document_);
  }
  state_ = state;
}

std::size_t UndoRoom::RoomOf(const Text& text) const { return RoomToTakeIn(text.units, text.lines); }

std::size_t UndoRoom::ToUndo() const {
  // The step that ends at the undo state, or the first record after it,
  // whose changes went from an earlier state past it.
  const auto step = steps_.lower_bound(document_->availableUndoSteps());
  return RoomOf(step != steps_.end() ? step->second.out : ever_);
}

std::size_t UndoRoom::ToRedo() const {
  const auto step = steps_.upper_bound(document_->availableUndoSteps());
  return RoomOf(step != steps_.end() ? step->second.in : ever_);
}

void UndoRoom::Replay(bool redo) {
  replaying_ = redo ? Replaying::kRedo : Replaying::kUndo;
  replayedFrom_ = document_->availableUndoSteps();
  replayed_ = {};
}

void UndoRoom::Replayed() {
  // What an undo brought back the step took out, and what it took out a
  // redo brings back: measured now, the step's record holds at least that.
  const int state = document_->availableUndoSteps();
  if (replaying_ == Replaying::kUndo && state < replayedFrom_) {
    Step& step = steps_[replayedFrom_];
    step.out = Larger(step.out, replayed_.in);
    step.in = Larger(step.in, replayed_.out);
  } else if (replaying_ == Replaying::kRedo && state > replayedFrom_) {
    Step& step = steps_[state];
    step.in = Larger(step.in, replayed_.in);
    step.out = Larger(step.out, replayed_.out);
  }
  replaying_ = Replaying::kNo;
  state_ = state;
}

UndoRoom::Mark UndoRoom::Before() const {
  Mark mark{document_->availableUndoSteps(), std::nullopt};
  if (const auto step = steps_.find(mark.state); step != steps_.end()) mark.step = step->second;
  return mark;
}

void UndoRoom::Undone(const Mark& mark) {
  if (mark.step) steps_[mark.state] = *mark.step;
  else steps_.erase(mark.state);
  // Steps to redo are gone only where the edit changed something.
  if (!document_->isRedoAvailable()) steps_.erase(steps_.upper_bound(mark.state), steps_.end());
  state_ = document_->availableUndoSteps();
}

}  // namespace platform
