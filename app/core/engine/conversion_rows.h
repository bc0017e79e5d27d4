// The rows the engine applies to a stretch, built once as the engine is: the
// option's rows that can change a text, in order, with the text steps where
// they are scheduled, and runs of rows that each replace one unit merged into
// a batch. Each row carries what lets a stretch pass it by: the rarest unit
// of its find (its key), which must have appeared in the stretch, and the
// pairs of Chinese characters its find needs side by side.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "app/core/dictionary_table.h"
#include "app/core/engine/control_words.h"
#include "app/core/engine/conversion_steps.h"
#include "app/core/engine/passes.h"

namespace quillet {

// A step of the rows: one row, a batch, or a text step.
struct Row {
  std::u16string_view find;
  std::u16string_view replace;
  std::uint32_t keyOffset;  // index in find of its rarest code unit
  std::int32_t batch = -1;  // >= 0: this step applies that batch instead
  std::int32_t step = -1;   // >= 0: this step runs that scheduled text step instead
  ControlWordEnd ending = ControlWordEnd::kNone;  // how the replace ends
  std::int32_t endingIndex = -1;  // >= 0: its place among the rows whose replace ends so
  // The pairs of Chinese characters the find needs next to each other
  // (ConversionRows::PairsOf).
  std::uint32_t pairStart = 0;
  std::uint32_t pairCount = 0;
  bool changesHanzi = false;  // its replace holds other Chinese characters than its find
};

// A run of rows that each find one code unit, none finding a unit that an
// earlier one writes: applying them one after another is the same as
// replacing each unit of the text by the replace of the first row that
// finds it, which one pass does.
struct Batch {
  std::array<std::uint64_t, 4> finds;    // summary of the units found
  std::array<std::uint64_t, 4> written;  // summary of the units written
  std::vector<std::int32_t> slot;        // per unit: index into replaces, or -1
  std::vector<std::u16string_view> replaces;
  bool changesHanzi = false;
};

// The order in which the option's rows act, and what it tells before the
// rows are built (the cut rule needs it).
class RowOrder {
 public:
  // Rows from `tailFirstRow` on (when it is above 0) are left to the tail,
  // which applies them as lines are written.
  RowOrder(const DictionaryTable& table, OutputOption option, const ConversionSteps& steps,
           int tailFirstRow);

  // The rows that can change a text, in order; a text step is held as minus
  // one minus its index in the schedule.
  const std::vector<int>& Positions() const { return positions_; }
  // > 0: the row that deletes spaces; a run of spaces is kept as one.
  int SpaceRow() const { return spaceRow_; }
  // Whether the joiner gives a replace ending in a control word at a
  // stretch's end its space.
  bool EndingsJoined() const { return endingsJoined_; }

 private:
  std::vector<int> positions_;
  int spaceRow_ = 0;
  bool endingsJoined_ = true;
};

class ConversionRows {
 public:
  // Every code unit a find may hold.
  static constexpr std::size_t kUnits = 0x10000;

  ConversionRows(const DictionaryTable& table, const RowOrder& order);

  std::size_t size() const { return rows_.size(); }
  const Row& operator[](std::uint32_t r) const { return rows_[r]; }
  const Batch& BatchOf(const Row& row) const { return batches_[row.batch]; }
  std::span<const std::uint32_t> PairsOf(const Row& row) const {
    return {pairs_.data() + row.pairStart, row.pairCount};
  }
  // The last row that needs a pair.
  std::uint32_t LastPairRow() const { return lastPairRow_; }
  // The rows that run text steps.
  const std::vector<std::uint32_t>& StepRows() const { return stepRows_; }
  // The rows whose replace ends in a control word, in order: the unit after
  // an occurrence at a stretch's end is the next stretch's, which the joiner
  // looks at.
  const std::vector<std::uint32_t>& EndingRows() const { return endingRows_; }
  // The rows keyed on a unit, in order.
  std::span<const std::uint32_t> KeyedOn(char16_t unit) const {
    return {rowsByKey_.data() + keyStart_[unit], rowsByKey_.data() + keyStart_[unit + 1]};
  }

 private:
  std::vector<Row> rows_;
  std::vector<Batch> batches_;
  std::vector<std::uint32_t> pairs_;
  std::uint32_t lastPairRow_ = 0;
  std::vector<std::uint32_t> stepRows_;
  std::vector<std::uint32_t> endingRows_;
  // Rows by key unit, in order: rowsByKey_[keyStart_[u] .. keyStart_[u + 1]).
  std::vector<std::uint32_t> keyStart_;
  std::vector<std::uint32_t> rowsByKey_;
};

}  // namespace quillet
