#include "app/core/engine/stretch_reader.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "app/core/engine/stretch_conversion.h"

namespace quillet {

bool FastEngine::Reader::Next(Stretch& stretch) {
  while (true) {
    if (Cut(stretch)) return true;
    if (!Fill()) {
      if (base_ == text_.size()) return false;
      Take(text_.size(), stretch, true);
      return true;
    }
  }
}

bool FastEngine::Reader::NextUnits(std::size_t units, std::deque<Stretch>& ahead) {
  std::size_t taken = 0;
  while (taken < units) {
    Stretch stretch;
    if (!Next(stretch)) return true;
    taken += stretch.text.size();
    ahead.push_back(std::move(stretch));
  }
  return false;
}

bool FastEngine::Reader::Fill() {
  if (ended_) return false;
  block_.clear();
  if (source_.Read(block_)) {
    preparer_.Take(block_, read_, text_, ends_);
    read_ += block_.size();
  } else {
    ended_ = true;
    preparer_.Finish(text_, ends_);
  }
  return true;
}

int FastEngine::Reader::Border(std::size_t i) {
  if (!ended_ && i + kKeep > text_.size()) {
    bool lineEnds = false;
    for (std::size_t j = i; j < text_.size() && !lineEnds; ++j) lineEnds = IsBreak(text_[j]);
    if (!lineEnds) return -1;
  }
  return engine_.Borders().CanCutAt(text_, i, startsLine_, ended_) ? 1 : 0;
}

int FastEngine::Reader::CutAt(std::size_t i, Stretch& stretch) {
  const int border = Border(i);
  if (border < 0) scanned_ = i;
  if (border > 0) Take(i, stretch, true);
  return border;
}

bool FastEngine::Reader::Cut(Stretch& stretch) {
  if (flow_) return CutFlow(stretch);
  const std::size_t stretchLength = engine_.stretch_;
  const Flows& flows = engine_.flows_;
  const std::size_t flowAfter =
      flows.after > 0 || flows.toLineEnd ? flows.after
                                         : std::max<std::size_t>(4 * flows.stretch, 16 * stretchLength);
  for (std::size_t i = scanned_; i < text_.size(); ++i) {
    if (IsBreak(text_[i])) {
      lineStart_ = static_cast<std::ptrdiff_t>(i) + 1;
      if (i + 1 - base_ >= stretchLength) {
        Take(i + 1, stretch, true);
        return true;
      }
      continue;
    }
    if (i - base_ < stretchLength || static_cast<std::ptrdiff_t>(i) <= lineStart_) continue;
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
      flowStretch_ = std::max<std::size_t>(engine_.flows_.stretch, 1);
      for (std::size_t period = 1; period <= kLongestPeriod; ++period) {
        bool repeats = true;
        for (std::size_t j = base_ + period; j < i && repeats; ++j) {
          repeats = text_[j] == text_[j - period];
        }
        if (repeats) {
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

bool FastEngine::Reader::CutFlow(Stretch& stretch) {
  const std::size_t until = base_ + flowStretch_;
  for (std::size_t i = std::max(scanned_, base_ + 1); i <= until && i < text_.size(); ++i) {
    if (IsBreak(text_[i - 1])) {
      lineStart_ = static_cast<std::ptrdiff_t>(i);
      Take(i, stretch, true);
      return true;
    }
    if (IsBreak(text_[i]) || engine_.flows_.toLineEnd) continue;
    if (const int cut = CutAt(i, stretch); cut != 0) return cut > 0;
    scanned_ = i + 1;
  }
  if (text_.size() < until + kKeep && !ended_) return false;
  if (text_.size() <= until) return false;  // the text has ended: Next takes the rest
  Take(until, stretch, false);
  return true;
}

void FastEngine::Reader::Take(std::size_t at, Stretch& stretch, bool last) {
  stretch.text.assign(text_, base_, at - base_);
  stretch.end = ends_[at - 1];
  stretch.flow = flow_;
  stretch.index = flowIndex_++;
  stretch.last = !flow_ || last;
  if (stretch.last) flow_.reset();
  // What is handed out is dropped from time to time, a little kept as
  // context.
  std::size_t drop = at > kKeep ? at - kKeep : 0;
  if (drop < (1u << 16) || drop < text_.size() / 2) drop = 0;
  if (drop > 0) {
    startsLine_ = IsBreak(text_[drop - 1]) || static_cast<std::ptrdiff_t>(drop) == lineStart_;
    text_.erase(0, drop);
    ends_.erase(ends_.begin(), ends_.begin() + static_cast<std::ptrdiff_t>(drop));
    lineStart_ -= static_cast<std::ptrdiff_t>(drop);
  }
  base_ = at - drop;
  scanned_ = base_;
}

}  // namespace quillet
