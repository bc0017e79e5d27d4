#include "app/core/engine/conversion_rows.h"

#include <algorithm>
#include <string>
#include <utility>

#include "app/core/engine/cut_rule.h"
#include "app/core/engine/hanzi_pairs.h"
#include "app/core/engine/segmented_line.h"

namespace quillet {

RowOrder::RowOrder(const DictionaryTable& table, OutputOption option, const ConversionSteps& steps,
                   int tailFirstRow) {
  const auto schedule = steps.Schedule();
  std::size_t nextStep = 0;
  for (const PassRange& pass : PassRanges(option)) {
    for (int i = pass.first; i <= pass.last; ++i) {
      for (; nextStep < schedule.size() && schedule[nextStep].beforePosition <= i; ++nextStep) {
        positions_.push_back(-1 - static_cast<int>(nextStep));
      }
      const std::u16string& find = table.DicFrom[i];
      if (find.empty() || find == table.DicTo[i]) continue;
      if (tailFirstRow > 0 && i >= tailFirstRow) continue;  // applied as lines are written
      positions_.push_back(i);
    }
  }
  // Runs of spaces are kept as one space where the row that deletes them
  // comes before every step that could see them (taking out the word
  // separators sees none).
  spaceRow_ = SpaceDeletingRow(table, option);
  // The joiner gives a replace ending in a control word at a stretch's end
  // its space; that is what the rows give where no row after it finds a
  // space (but the row that deletes every space).
  bool afterEnding = false;
  for (int position : positions_) {
    if (position <= 0) continue;
    if (afterEnding && position != spaceRow_ &&
        table.DicFrom[position].find(u' ') != std::u16string::npos) {
      endingsJoined_ = false;
    }
    if (EndingControlWord(table.DicTo[position]) != ControlWordEnd::kNone) afterEnding = true;
  }
  for (const ConversionSteps::Scheduled& step : schedule) {
    if (step.step != ConversionSteps::Step::kRemoveWordSeparators &&
        step.beforePosition <= spaceRow_) {
      spaceRow_ = 0;
    }
  }
}

ConversionRows::ConversionRows(const DictionaryTable& table, const RowOrder& order) {
  const std::vector<int>& positions = order.Positions();
  // How many finds hold each unit: the fewer, the better a key it makes.
  std::vector<std::uint32_t> findsHolding(kUnits, 0);
  for (int position : positions) {
    if (position <= 0) continue;
    std::u16string distinct = table.DicFrom[position];
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    for (char16_t u : distinct) ++findsHolding[u];
  }

  // Steps: single rows, or runs of single-unit rows merged into a batch.
  constexpr std::size_t kMinimumBatch = 8;
  std::vector<std::vector<std::uint32_t>> stepKeys;  // the units that queue each step
  for (std::size_t p = 0; p < positions.size();) {
    std::size_t end = p;
    std::vector<bool> written(kUnits, false);
    auto batchable = [&](int position) {
      return position > 0 && table.DicFrom[position].size() == 1 &&
             !written[table.DicFrom[position][0]] &&
             EndingControlWord(table.DicTo[position]) == ControlWordEnd::kNone;
    };
    while (end < positions.size() && batchable(positions[end])) {
      for (char16_t u : table.DicTo[positions[end]]) written[u] = true;
      ++end;
    }
    if (end - p >= kMinimumBatch) {
      Batch batch{{}, {}, std::vector<std::int32_t>(kUnits, -1), {}};
      std::vector<std::uint32_t> keys;
      for (std::size_t q = p; q < end; ++q) {
        const char16_t unit = table.DicFrom[positions[q]][0];
        if (batch.slot[unit] >= 0) continue;  // a repeat finds nothing left
        batch.slot[unit] = static_cast<std::int32_t>(batch.replaces.size());
        batch.replaces.emplace_back(table.DicTo[positions[q]]);
        if (HanziOf(table.DicTo[positions[q]]) != HanziOf(std::u16string_view(&unit, 1))) {
          batch.changesHanzi = true;
        }
        keys.push_back(unit);
        const auto f = SegmentedLine::SummaryOf(std::u16string_view(&unit, 1));
        const auto w = SegmentedLine::SummaryOf(table.DicTo[positions[q]]);
        for (std::size_t k = 0; k < 4; ++k) {
          batch.finds[k] |= f[k];
          batch.written[k] |= w[k];
        }
      }
      rows_.push_back({{}, {}, 0, static_cast<std::int32_t>(batches_.size())});
      batches_.push_back(std::move(batch));
      stepKeys.push_back(std::move(keys));
      p = end;
      continue;
    }
    if (positions[p] < 0) {
      stepRows_.push_back(static_cast<std::uint32_t>(rows_.size()));
      rows_.push_back({{}, {}, 0, -1, -1 - positions[p]});
      stepKeys.emplace_back();
      ++p;
      continue;
    }
    const std::u16string& find = table.DicFrom[positions[p]];
    std::uint32_t key = 0;
    for (std::uint32_t k = 1; k < find.size(); ++k) {
      if (findsHolding[find[k]] < findsHolding[find[key]]) key = k;
    }
    Row row{find, table.DicTo[positions[p]], key};
    row.ending = EndingControlWord(row.replace);
    const std::vector<std::uint32_t> needed = HanziPairs(find);
    row.pairStart = static_cast<std::uint32_t>(pairs_.size());
    row.pairCount = static_cast<std::uint32_t>(needed.size());
    pairs_.insert(pairs_.end(), needed.begin(), needed.end());
    row.changesHanzi = HanziOf(find) != HanziOf(table.DicTo[positions[p]]);
    if (row.pairCount > 0) lastPairRow_ = static_cast<std::uint32_t>(rows_.size());
    if (row.ending != ControlWordEnd::kNone) {
      row.endingIndex = static_cast<std::int32_t>(endingRows_.size());
      endingRows_.push_back(static_cast<std::uint32_t>(rows_.size()));
    }
    rows_.push_back(row);
    stepKeys.push_back({find[key]});
    ++p;
  }
  std::vector<std::uint32_t> keyCount(kUnits, 0);
  for (const auto& keys : stepKeys) {
    for (std::uint32_t u : keys) ++keyCount[u];
  }
  keyStart_.assign(kUnits + 1, 0);
  for (std::size_t u = 0; u < kUnits; ++u) keyStart_[u + 1] = keyStart_[u] + keyCount[u];
  rowsByKey_.resize(keyStart_[kUnits]);
  std::vector<std::uint32_t> fill(keyStart_.begin(), keyStart_.end() - 1);
  for (std::uint32_t r = 0; r < stepKeys.size(); ++r) {
    for (std::uint32_t u : stepKeys[r]) rowsByKey_[fill[u]++] = r;
  }
}

}  // namespace quillet
