#include "app/core/engine/stretch_conversion.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>

#include "app/core/engine/marker_words.h"
#include "app/core/engine/row_application.h"

namespace quillet {

bool StretchConverter::ConvertLine(std::u16string_view text, Scratch& s, Converted& out,
                                   Flow* flow, bool last) const {
  out.firstUnits.assign(rows_.EndingRows().size(), -1);
  out.endsWith.assign(rows_.EndingRows().size(), false);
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
    for (std::uint32_t pair : rows_.PairsOf(row)) {
      if (!s.pairs.Contains(pair)) return false;
    }
    return true;
  };
  // Queues the rows keyed on this unit that are still to come.
  auto queueKeyed = [&](char16_t u) {
    const std::span<const std::uint32_t> keyed = rows_.KeyedOn(u);
    for (auto it = std::lower_bound(keyed.begin(), keyed.end(), next); it != keyed.end(); ++it) {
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
  for (std::uint32_t r : rows_.StepRows()) s.queue.push(r);
  // Every row whose replace ends in a control word is looked at, to tell the
  // joiner the stretch's first unit when it acts.
  for (std::uint32_t r : rows_.EndingRows()) s.queue.push(r);
  for (const auto& held : incoming) s.queue.push(held.first);
  for (std::uint32_t r : spaces) s.queue.push(r);
  // A step that changes the line's Chinese characters makes new neighbours:
  // the pairs are read again from the line a few times, then no longer used.
  auto hanziChanged = [&] {
    if (!s.pairsValid) return;
    if (next > rows_.LastPairRow()) {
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
      const Batch& batch = rows_.BatchOf(row);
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

const HoldIndex& StretchConverter::Holds() const {
  return holds_.Get([&] { return std::make_unique<HoldIndex>(rows_); });
}

void StretchConverter::ConvertStretch(std::u16string_view text, Scratch& scratch, Converted& out,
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

void StretchConverter::Convert(Stretch& stretch, Scratch& scratch, Converted& out) const {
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
