#include "app/core/engine/stretch_conversion.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "app/core/engine/hold_index.h"
#include "app/core/engine/marker_words.h"
#include "app/core/engine/row_application.h"
#include "app/core/engine/stretch_reader.h"

namespace quillet {

void FastEngine::BuildRows(const DictionaryTable& table, const std::vector<int>& positions,
                           const std::vector<std::uint32_t>& findsHolding) {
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

bool FastEngine::ConvertLine(std::u16string_view text, Scratch& s, Converted& out, Flow* flow,
                             bool last) const {
  out.firstUnits.assign(endingRows_.size(), -1);
  out.endsWith.assign(endingRows_.size(), false);
  s.line.Assign(text);
  // A stretch of a flow holds back, row by row, what may begin an occurrence
  // with the flow's next stretch, and takes what the one before held back.
  const bool holding = flow && !last;
  std::vector<std::pair<std::uint32_t, std::u16string>> incoming;
  std::vector<std::uint32_t> spaces;
  if (flow) {
    incoming.swap(flow->held);
    spaces.swap(flow->spaces);
  }
  if (text.empty() && incoming.empty() && spaces.empty()) return false;
  const HoldIndex* holds = holding ? &Holds() : nullptr;
  std::uint32_t next = 0;  // rows before this one have been applied
  // A row whose pairs of Chinese characters the line lacks cannot act until
  // the line's characters change.
  auto pairsPresent = [&](const Row& row) {
    if (!s.pairsValid) return true;
    for (std::uint32_t k = 0; k < row.pairCount; ++k) {
      if (!s.pairs.Contains(pairs_[row.pairStart + k])) return false;
    }
    return true;
  };
  // Queues the rows keyed on this unit that are still to come.
  auto queueKeyed = [&](char16_t u) {
    const auto first = rowsByKey_.begin() + keyStart_[u];
    const auto last = rowsByKey_.begin() + keyStart_[u + 1];
    for (auto it = std::lower_bound(first, last, next); it != last; ++it) {
      if (pairsPresent(rows_[*it])) s.queue.push(*it);
    }
  };
  auto appear = [&](char16_t u) {
    s.touched.push_back(u);
    if (s.keyed[u]) return;
    s.keyed[u] = true;
    queueKeyed(u);
  };
  // Units put into the line or taken out of it other than by a row.
  auto added = [&](std::u16string_view units) {
    for (char16_t u : units) {
      if (s.count[u]++ == 0) appear(u);
    }
  };
  auto removed = [&](std::u16string_view units) {
    for (char16_t u : units) --s.count[u];
  };
  s.pairs.Assign(text);
  s.pairsValid = true;
  s.pairRebuilds = 0;

  added(text);
  for (std::uint32_t r : stepRows_) s.queue.push(r);
  // Every row whose replace ends in a control word is looked at, to tell the
  // joiner the stretch's first unit when it acts.
  for (std::uint32_t r : endingRows_) s.queue.push(r);
  for (const auto& held : incoming) s.queue.push(held.first);
  for (std::uint32_t r : spaces) s.queue.push(r);
  // A step that changes the line's Chinese characters makes new neighbours:
  // the pairs are read again from the line a few times, then no longer used.
  auto hanziChanged = [&] {
    if (!s.pairsValid) return;
    if (next > lastPairRow_) {
      s.pairsValid = false;  // no row that needs a pair is still to come
      return;
    }
    if (++s.pairRebuilds > 4) {
      s.pairsValid = false;
    } else {
      s.text.clear();
      s.line.AppendTo(s.text);
      s.pairs.Assign(s.text);
    }
    // Rows held back for a pair may now act: queue them again (a row queued
    // twice is applied once).
    std::vector<char16_t> units;
    for (char16_t u : s.touched) {
      if (s.keyed[u]) {
        s.keyed[u] = false;
        units.push_back(u);
      }
    }
    for (char16_t u : units) {
      s.keyed[u] = true;
      queueKeyed(u);
    }
  };

  // Rewrites the line as a whole, keeping the unit counts exact; change
  // returns whether it changed the text.
  auto rewrite = [&](auto&& change) {
    s.text.clear();
    s.line.AppendTo(s.text);
    for (char16_t u : s.text) --s.count[u];
    const bool changed = change(s.text);
    for (char16_t u : s.text) {
      if (s.count[u]++ == 0) appear(u);
    }
    if (!changed) return;
    s.line.Assign(s.text);
    if (s.pairsValid) s.pairs.Assign(s.text);
  };

  // Holding back: the row after `next` whose find begins with an end of the
  // line is queued, so that what may begin its occurrence is held back even
  // where its key is missing.
  std::u16string tail;
  std::u16string lastTail;
  std::uint32_t holder = HoldIndex::kNone;  // the row queued for the line's end
  auto queueHolder = [&] {
    if (!holds) return;
    tail.clear();
    s.line.TailTo(std::min(holds->Longest(), s.line.size()), tail);
    if (tail == lastTail && (holder == HoldIndex::kNone || holder >= next)) return;
    lastTail = tail;
    holder = holds->Next(tail, next, rows_);
    if (holder != HoldIndex::kNone) s.queue.push(holder);
  };
  // Holds back the longest end of the line after `from` that begins the
  // row's find.
  auto hold = [&](std::uint32_t r, std::size_t from) {
    const std::u16string_view find = rows_[r].find;
    const std::size_t most = std::min(find.size() - 1, s.line.size() - from);
    if (most == 0) return;
    tail.clear();
    s.line.TailTo(most, tail);
    for (std::size_t k = most; k > 0; --k) {
      if (std::u16string_view(tail).substr(most - k) == find.substr(0, k)) {
        flow->held.emplace_back(r, std::u16string());
        s.line.TakeTail(k, flow->held.back().second);
        removed(flow->held.back().second);
        return;
      }
    }
  };

  queueHolder();
  while (!s.queue.empty()) {
    const std::uint32_t r = s.queue.top();
    s.queue.pop();
    if (r < next) continue;  // a row queued more than once
    next = r + 1;
    const Row& row = rows_[r];
    // What the flow's stretch before held back for this row comes first.
    const auto in = std::find_if(incoming.begin(), incoming.end(),
                                 [&](const auto& held) { return held.first == r; });
    if (in != incoming.end()) {
      s.line.Prepend(in->second);
      added(in->second);
      // Its Chinese characters make new neighbours.
      if (!HanziOf(in->second).empty()) hanziChanged();
    }
    // A replace ending in a control word that ended the stretch before: the
    // first unit here decides on its space, written before it.
    bool space = false;
    if (std::find(spaces.begin(), spaces.end(), r) != spaces.end()) {
      const std::int32_t front = s.line.Front();
      if (front < 0) {
        if (!last) flow->spaces.push_back(r);  // still nothing after it
      } else {
        space = ExtendsControlWord(row.ending, static_cast<char16_t>(front));
      }
    }
    // Where the text the row writes ends: nothing after it is looked at by it again.
    std::size_t written = 0;
    if (row.step >= 0) {
      const ConversionSteps::Step step = steps_.Schedule()[row.step].step;
      // Separators are taken out only where a line holds one.
      if (step != ConversionSteps::Step::kRemoveWordSeparators || s.count[kWordSeparator] > 0) {
        std::size_t left = 0;
        rewrite([&](std::u16string& line) {
          return holding ? steps_.Run(step, line, left) : steps_.Run(step, line);
        });
        if (left > 0) {
          flow->held.emplace_back(r, std::u16string());
          s.line.TakeTail(left, flow->held.back().second);
          removed(flow->held.back().second);
        }
      }
    } else if (row.batch >= 0) {
      const Batch& batch = batches_[row.batch];
      s.line.SubstituteUnits(batch.finds, batch.written, batch.slot.data(), batch.replaces,
                             [&](char16_t unit, std::u16string_view replace) {
                               --s.count[unit];
                               for (char16_t u : replace) {
                                 if (s.count[u]++ == 0) appear(u);
                               }
                             });
      if (batch.changesHanzi) hanziChanged();
    } else {
      if (row.endingIndex >= 0) out.firstUnits[row.endingIndex] = s.line.Front();
      // Every unit of the find must be present; search through the rarest.
      std::size_t key = 0;
      std::uint32_t fewest = UINT32_MAX;
      for (std::size_t k = 0; k < row.find.size() && fewest != 0; ++k) {
        const std::uint32_t n = s.count[row.find[k]];
        if (n < fewest) {
          fewest = n;
          key = k;
        }
      }
      if (fewest == 0) {
        // Nothing to replace.
      } else if (row.ending != ControlWordEnd::kNone) {
        // A replace ending in a control word may need a delimiter after it.
        bool atEnd = false;
        rewrite([&](std::u16string& line) {
          return ApplyRowInPlace(line, row.find, row.replace, row.ending, atEnd, written);
        });
        if (atEnd && flow && !last) {
          flow->spaces.push_back(r);  // the next stretch's first unit decides
        } else {
          out.endsWith[row.endingIndex] = atEnd;
        }
      } else {
        s.line.FindAll(row.find, key, s.starts);
        if (!s.starts.empty()) {
          s.line.ReplaceAll(s.starts, row.find.size(), row.replace);
          if (row.changesHanzi) hanziChanged();
          const auto occurrences = static_cast<std::uint32_t>(s.starts.size());
          for (char16_t u : row.find) s.count[u] -= occurrences;
          for (char16_t u : row.replace) {
            const bool wasAbsent = s.count[u] == 0;
            s.count[u] += occurrences;
            if (wasAbsent) appear(u);
          }
          written = s.starts.back() + occurrences * row.replace.size() -
                    (occurrences - 1) * row.find.size();
        }
      }
      if (holding) hold(r, written);
    }
    if (space) {
      s.line.Prepend(u" ");
      added(u" ");
    }
    if (holding) queueHolder();
  }
  bool needsFinishing = false;
  for (char16_t u : s.touched) {
    if (s.count[u] > 0 && steps_.NeedsFinishing(u)) needsFinishing = true;
    s.count[u] = 0;
    s.keyed[u] = false;
  }
  s.touched.clear();
  if (flow) std::sort(flow->held.begin(), flow->held.end());
  return needsFinishing;
}

const FastEngine::HoldIndex& FastEngine::Holds() const {
  return holds_.Get([&] { return std::make_unique<HoldIndex>(rows_); });
}

void FastEngine::ConvertStretch(std::u16string_view text, Scratch& scratch, Converted& out,
                                Flow* flow, bool last) const {
  out.bytes.clear();
  const bool finishing = ConvertLine(text, scratch, out, flow, last);
  if (tail_.FirstRow() > 0) {
    out.pretail.clear();
    scratch.line.AppendTo(out.pretail);
    out.expanded = tail_.Expand(out.pretail, steps_, out.bytes);
  } else if (finishing) {
    scratch.text.clear();
    scratch.line.AppendTo(scratch.text);
    steps_.Finish(scratch.text);
    out.bytes.assign(scratch.text.begin(), scratch.text.end());
  } else {
    scratch.line.AppendAsciiTo(out.bytes);
  }
}

void FastEngine::ConvertHanded(Handed& stretch, Scratch& scratch, Converted& out) const {
  out.end = stretch.end;
  Flow* flow = stretch.flow.get();
  if (!flow) {
    ConvertStretch(stretch.text, scratch, out);
    return;
  }
  // A stretch that comes in as one before did converts as it did.
  for (const Flow::Seen& seen : flow->seen) {
    if (seen.last == stretch.last && seen.text == stretch.text && seen.held == flow->held &&
        seen.spaces == flow->spaces) {
      const std::uint64_t end = out.end;
      out = *seen.out;
      out.end = end;
      flow->held = seen.heldAfter;
      flow->spaces = seen.spacesAfter;
      return;
    }
  }

  Flow::Seen seen{flow->held, flow->spaces, stretch.text, stretch.last, nullptr, {}, {}};
  ConvertStretch(stretch.text, scratch, out, flow, stretch.last);
  seen.out = std::make_shared<Converted>(out);
  seen.heldAfter = flow->held;
  seen.spacesAfter = flow->spaces;
  if (flow->seen.size() == 4) flow->seen.pop_front();
  flow->seen.push_back(std::move(seen));
}

}  // namespace quillet
