/*
 * Passes converted stretches to the sink in the order Take receives them, so they must come in
 * text order, with Finish after the last. Without a tail, their bytes go straight out. With one,
 * the latest non-empty stretch is held back until the next shows whether an expansion crosses
 * their border, and then goes through the stream. Progress stops short of whatever is still held
 * in either place.
 */
#include "app/core/engine/document_joiner.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace quillet {

DocumentJoiner::DocumentJoiner(DocumentSink& sink, const UnitsDone& done,
                               const ConversionRows& rows, const ConversionSteps& steps,
                               const ExpansionTail& tail)
    : sink_(sink), done_(done), rows_(rows), steps_(steps), tail_(tail) {
  if (tail.FirstRow() > 0) stream_ = std::make_unique<ExpansionTail::Stream>(tail, steps, sink);
}

void DocumentJoiner::Take(Converted& c) {
  const std::uint64_t number = next_++;
  ends_.push_back(c.end);
  // The control-word rows: the unit after an occurrence at the end of
  // what came before is this stretch's first unit when the row acts.
  bool space = false;
  std::vector<std::pair<std::int32_t, ControlWordEnd>> still;
  for (const auto& [index, ending] : pending_) {
    const std::int32_t unit = c.firstUnits[index];
    if (unit < 0) {
      still.emplace_back(index, ending);  // nothing here yet: the next stretch's
    } else if (ExtendsControlWord(ending, static_cast<char16_t>(unit))) {
      space = true;  // the rows after it see the space
      still.clear();
      break;
    }
  }
  pending_.swap(still);
  for (std::size_t e = 0; e < c.endsWith.size(); ++e) {
    if (c.endsWith[e]) {
      pending_.emplace_back(static_cast<std::int32_t>(e), rows_[rows_.EndingRows()[e]].ending);
    }
  }
  // The loop above stops at the first entry that yields a space, so the lowest index must come
  // first.
  std::sort(pending_.begin(), pending_.end());
  if (!stream_) {
    if (space) sink_.Append(" ");
    sink_.Append(c.bytes);
    Done();
    return;
  }
  // The space goes into the unexpanded line, and the bytes are rebuilt from it, so that the
  // expansion details Joins reads still match.
  if (space && holding_) {
    held_.pretail.push_back(u' ');
    Expand(held_);
  } else if (space) {
    c.pretail.insert(c.pretail.begin(), u' ');
    Expand(c);
  }
  // Joins reads the second line's first unit, so an empty line must not reach it.
  if (c.pretail.empty()) {
    Done();
    return;
  }
  if (holding_) {
    bool between = false;
    if (tail_.Joins(held_.pretail, held_.expanded, c.pretail, c.expanded, between)) {
      stream_->Append(held_.bytes, held_.expanded, heldNumber_);
      if (between) stream_->Append(" ", {}, heldNumber_);
      std::swap(held_, c);
      heldNumber_ = number;
    } else {
      // An expansion stands across: the two are expanded as one.
      held_.pretail += c.pretail;
      // heldNumber_ stays that of the earlier stretch, so neither is reported before the merged
      // bytes leave.
      Expand(held_);
    }
  } else {
    std::swap(held_, c);
    heldNumber_ = number;
    holding_ = true;
  }
  Done();
}

void DocumentJoiner::Finish(std::uint64_t total) {
  if (stream_) {
    if (holding_) stream_->Append(held_.bytes, held_.expanded, heldNumber_);
    holding_ = false;
    stream_->Finish();
  }
  Done();
  // The total, once, even for an empty text.
  if (done_ && (total > value_ || value_ == 0)) done_(total);
}

void DocumentJoiner::Expand(Converted& c) {
  c.bytes.clear();
  c.expanded = tail_.Expand(c.pretail, steps_, c.bytes);
}

void DocumentJoiner::Done() {
  std::uint64_t number = next_;
  if (holding_) number = std::min(number, heldNumber_);
  if (stream_) number = std::min(number, stream_->Held());
  if (number <= reported_) return;
  // With next_ 3 and stretch 2 held, number is 2: stretch 1's end is told and its entry stays as
  // the new front.
  const std::uint64_t end = ends_[number - 1 - first_];
  while (first_ < number - 1) {
    ends_.pop_front();
    ++first_;
  }
  reported_ = number;
  if (done_ && end > value_) {
    value_ = end;
    done_(end);
  }
}

}  // namespace quillet
