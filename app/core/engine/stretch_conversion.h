// Converting a stretch: the rows (conversion_rows.h) are applied to it
// (ConvertLine), and the document is written from what they leave, through
// the tail (expansion_tail.h) or the finishing step.
#pragma once

#include <cstdint>
#include <functional>
#include <queue>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/core/engine/built_once.h"
#include "app/core/engine/conversion_rows.h"
#include "app/core/engine/conversion_steps.h"
#include "app/core/engine/expansion_tail.h"
#include "app/core/engine/hanzi_pairs.h"
#include "app/core/engine/hold_index.h"
#include "app/core/engine/segmented_line.h"
#include "app/core/engine/stretch.h"

namespace quillet {

class StretchConverter {
 public:
  // What converting a stretch needs besides its text, kept from one stretch
  // to the next by the thread that converts them.
  struct Scratch {
    std::vector<std::uint32_t> count = std::vector<std::uint32_t>(ConversionRows::kUnits, 0);
    // Rows of this key queued.
    std::vector<bool> keyed = std::vector<bool>(ConversionRows::kUnits, false);
    std::vector<char16_t> touched;
    std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<>> queue;
    SegmentedLine line;
    std::vector<std::size_t> starts;
    HanziPairSet pairs;
    bool pairsValid = false;  // pairs holds every pair of the line
    int pairRebuilds = 0;
    std::u16string text;
  };

  // The converter keeps the rows: they are read for every row of every
  // stretch.
  StretchConverter(ConversionRows&& rows, const ConversionSteps& steps, const ExpansionTail& tail)
      : rows_(std::move(rows)), steps_(steps), tail_(tail) {}

  // Converts a stretch, of a flow or not, into `out`.
  void Convert(Stretch& stretch, Scratch& scratch, Converted& out) const;

  const ConversionRows& Rows() const { return rows_; }

 private:
  void ConvertStretch(std::u16string_view text, Scratch& scratch, Converted& out,
                      Flow* flow = nullptr, bool last = true) const;
  // Leaves the converted line in scratch.line; returns whether it holds a
  // unit that the finishing step changes. A stretch of a flow takes what the
  // stretch before held back and, unless it is the last, holds back what may
  // begin an occurrence with the next.
  bool ConvertLine(std::u16string_view text, Scratch& scratch, Converted& out, Flow* flow = nullptr,
                   bool last = true) const;
  // The rows by the starts of their finds, worked out when the first flow comes.
  const HoldIndex& Holds() const;

  const ConversionRows rows_;
  const ConversionSteps& steps_;
  const ExpansionTail& tail_;  // the last rows, applied as a line is written
  BuiltOnce<HoldIndex> holds_;
};

}  // namespace quillet
