/*
 * Turns source blocks into stretches through one sliding buffer: Fill appends prepared text and
 * its source offsets, Cut looks for a place to end the stretch, and Take copies it out and moves
 * base_ past it. Next alternates Cut and Fill until a cut succeeds or the source is drained. A
 * false from Cut asks for more text, and scanned_ tells the following attempt where to resume.
 * While flow_ is set, CutFlow does the cutting.
 */
#include "app/core/engine/stretch_reader.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace quillet {

bool StretchReader::Next(Stretch& stretch) {
  while (true) {
    if (Cut(stretch)) return true;
    if (!Fill()) {
      if (base_ == text_.size()) return false;
      Take(text_.size(), stretch, true);
      return true;
    }
  }
}

bool StretchReader::NextUnits(std::size_t units, std::deque<Stretch>& ahead) {
  std::size_t taken = 0;
  while (taken < units) {
    Stretch stretch;
    if (!Next(stretch)) return true;
    taken += stretch.text.size();
    ahead.push_back(std::move(stretch));
  }
  return false;
}

bool StretchReader::Fill() {
  if (ended_) return false;
  block_.clear();
  if (source_.Read(block_)) {
    preparer_.Take(block_, read_, text_, ends_);
    read_ += block_.size();
  } else {
    // Still returns true, so that Cut runs once more over what Finish added, now with ended_ set;
    // only the call after that reports false.
    ended_ = true;
    preparer_.Finish(text_, ends_);
  }
  return true;
}

int StretchReader::Border(std::size_t i) {
  if (!ended_ && i + kKeep > text_.size()) {
    bool lineEnds = false;
    for (std::size_t j = i; j < text_.size() && !lineEnds; ++j) lineEnds = IsBreak(text_[j]);
    if (!lineEnds) return -1;
  }
  return cutRule_.Get().CanCutAt(text_, i, startsLine_, ended_) ? 1 : 0;
}

int StretchReader::CutAt(std::size_t i, Stretch& stretch) {
  const int border = Border(i);
  if (border < 0) scanned_ = i;
  if (border > 0) Take(i, stretch, true);
  return border;
}

bool StretchReader::Cut(Stretch& stretch) {
  if (flow_) return CutFlow(stretch);
  const std::size_t flowAfter =
      flows_.after > 0 || flows_.toLineEnd ? flows_.after
                                           : std::max<std::size_t>(4 * flows_.stretch, 16 * stretch_);
  for (std::size_t i = scanned_; i < text_.size(); ++i) {
    if (IsBreak(text_[i])) {
      lineStart_ = static_cast<std::ptrdiff_t>(i) + 1;
      if (i + 1 - base_ >= stretch_) {
        Take(i + 1, stretch, true);
        return true;
      }
      continue;
    }
    if (i - base_ < stretch_ || static_cast<std::ptrdiff_t>(i) <= lineStart_) continue;
    if (i - base_ >= flowAfter) {
      // No border for long: the lines before go on their own, and the rest
      // of this part of the line is a flow.
      if (lineStart_ > static_cast<std::ptrdiff_t>(base_)) {
        Take(static_cast<std::size_t>(lineStart_), stretch, true);
        return true;
      }
      flow_ = std::make_shared<Flow>();
      flowIndex_ = 0;
      scanned_ = base_;
      // A run of one unit repeated converts its stretches all alike when
      // they are a whole number of the unit long.
      flowStretch_ = std::max<std::size_t>(flows_.stretch, 1);
      for (std::size_t period = 1; period <= kLongestPeriod; ++period) {
        bool repeats = true;
        for (std::size_t j = base_ + period; j < i && repeats; ++j) {
          repeats = text_[j] == text_[j - period];
        }
        if (repeats) {
          // Rounds down to whole periods, but to one at least: 1024 with a period of 3 gives 341 *
          // 3 = 1023.
          flowStretch_ = std::max<std::size_t>(flowStretch_ / period, 1) * period;
          break;
        }
      }
      return CutFlow(stretch);
    }
    if (const int cut = CutAt(i, stretch); cut != 0) return cut > 0;
  }
  scanned_ = text_.size();
  return false;
}

bool StretchReader::CutFlow(Stretch& stretch) {
  const std::size_t until = base_ + flowStretch_;
  for (std::size_t i = std::max(scanned_, base_ + 1); i <= until && i < text_.size(); ++i) {
    // The break stays with the flow's last stretch, which is why a border just before a break is
    // skipped below.
    if (IsBreak(text_[i - 1])) {
      lineStart_ = static_cast<std::ptrdiff_t>(i);
      Take(i, stretch, true);
      return true;
    }
    if (IsBreak(text_[i]) || flows_.toLineEnd) continue;
    if (const int cut = CutAt(i, stretch); cut != 0) return cut > 0;
    scanned_ = i + 1;
  }
  if (text_.size() < until + kKeep && !ended_) return false;
  if (text_.size() <= until) return false;  // the text has ended: Next takes the rest
  // Passing false keeps flow_ set, so the next Cut continues this flow with the following index.
  Take(until, stretch, false);
  return true;
}

void StretchReader::Take(std::size_t at, Stretch& stretch, bool last) {
  stretch.text.assign(text_, base_, at - base_);
  stretch.end = ends_[at - 1];
  stretch.flow = flow_;
  stretch.index = flowIndex_++;
  stretch.last = !flow_ || last;
  // The stretch holds its own reference to the flow, so it outlives this reset.
  if (stretch.last) flow_.reset();
  // What is handed out is dropped from time to time, a little kept as
  // context.
  std::size_t drop = at > kKeep ? at - kKeep : 0;
  // Erasing waits until at least 65536 units and half the buffer can go, so it never moves more
  // units than it removes: 70000 of 150000 stay for now, 80000 would go.
  if (drop < (1u << 16) || drop < text_.size() / 2) drop = 0;
  if (drop > 0) {
    // Must be read before the erase, while the unit in front of the new start still exists.
    startsLine_ = IsBreak(text_[drop - 1]) || static_cast<std::ptrdiff_t>(drop) == lineStart_;
    text_.erase(0, drop);
    ends_.erase(ends_.begin(), ends_.begin() + static_cast<std::ptrdiff_t>(drop));
    lineStart_ -= static_cast<std::ptrdiff_t>(drop);
  }
  base_ = at - drop;
  scanned_ = base_;
}

}  // namespace quillet
