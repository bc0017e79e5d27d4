#include "app/core/fast_engine.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <climits>
#include <deque>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <queue>
#include <system_error>
#include <thread>
#include <utility>

#include "app/core/built_for_table.h"
#include "app/core/hanzi_pairs.h"
#include "app/core/marker_words.h"
#include "app/core/piece_line.h"
#include "app/core/row_application.h"

namespace quillet {

namespace {

constexpr std::size_t kUnits = 0x10000;

}  // namespace

struct FastEngine::Scratch {
  std::vector<std::uint32_t> count = std::vector<std::uint32_t>(kUnits, 0);
  std::vector<bool> keyed = std::vector<bool>(kUnits, false);  // rows of this key queued
  std::vector<char16_t> touched;
  std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<>> queue;
  PieceLine line;
  std::vector<std::size_t> starts;
  HanziPairSet pairs;
  bool pairsValid = false;  // pairs holds every pair of the line
  int pairRebuilds = 0;
  std::u16string text;
};

FastEngine::FastEngine(const DictionaryTable& table, OutputOption option, std::size_t stretch)
    : table_(table),
      option_(option),
      stretch_(stretch),
      steps_(StepsFor(table, option)),
      tail_(table, option) {
  // How many finds hold each unit: the fewer, the better a key it makes.
  std::vector<std::uint32_t> findsHolding(kUnits, 0);
  // The rows that can change a text, in order; a text step is held as minus
  // one minus its index in the schedule.
  std::vector<int> positions;
  const auto schedule = steps_.Schedule();
  std::size_t nextStep = 0;
  for (const PassRange& pass : PassRanges(option)) {
    for (int i = pass.first; i <= pass.last; ++i) {
      for (; nextStep < schedule.size() && schedule[nextStep].beforePosition <= i; ++nextStep) {
        positions.push_back(-1 - static_cast<int>(nextStep));
      }
      const std::u16string& find = table.DicFrom[i];
      if (find.empty() || find == table.DicTo[i]) continue;
      if (tail_.FirstRow() > 0 && i >= tail_.FirstRow()) continue;  // applied as lines are written
      positions.push_back(i);
      std::u16string distinct = find;
      std::sort(distinct.begin(), distinct.end());
      distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
      for (char16_t u : distinct) ++findsHolding[u];
    }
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
        const auto f = PieceLine::SummaryOf(std::u16string_view(&unit, 1));
        const auto w = PieceLine::SummaryOf(table.DicTo[positions[q]]);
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

bool FastEngine::ConvertLine(std::u16string_view text, Scratch& s) const {
  s.line.Assign(text);
  if (text.empty()) return false;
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
  s.pairs.Assign(text);
  s.pairsValid = true;
  s.pairRebuilds = 0;
  for (char16_t u : text) {
    if (s.count[u]++ == 0) appear(u);
  }
  for (std::uint32_t r : stepRows_) s.queue.push(r);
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

  while (!s.queue.empty()) {
    const std::uint32_t r = s.queue.top();
    s.queue.pop();
    if (r < next) continue;  // a batch queued through more than one of its units
    next = r + 1;
    const Row& row = rows_[r];
    if (row.step >= 0) {
      const ConversionSteps::Step step = steps_.Schedule()[row.step].step;
      // Separators are taken out only where a line holds one.
      if (step == ConversionSteps::Step::kRemoveWordSeparators && s.count[kWordSeparator] == 0) {
        continue;
      }
      rewrite([&](std::u16string& line) { return steps_.Run(step, line); });
      continue;
    }
    if (row.batch >= 0) {
      const Batch& batch = batches_[row.batch];
      s.line.SubstituteUnits(batch.finds, batch.written, batch.slot.data(), batch.replaces,
                             [&](char16_t unit, std::u16string_view replace) {
                               --s.count[unit];
                               for (char16_t u : replace) {
                                 if (s.count[u]++ == 0) appear(u);
                               }
                             });
      if (batch.changesHanzi) hanziChanged();
      continue;
    }
    if (s.count[row.find[row.keyOffset]] == 0) continue;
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
    if (fewest == 0) continue;
    if (row.ending != ControlWordEnd::kNone) {
      // A replace ending in a control word may need a delimiter after it.
      rewrite([&](std::u16string& line) {
        return ApplyRowInPlace(line, row.find, row.replace, row.ending);
      });
      continue;
    }
    s.line.FindAll(row.find, key, s.starts);
    if (s.starts.empty()) continue;
    s.line.ReplaceAll(s.starts, row.find.size(), row.replace);

    if (row.changesHanzi) hanziChanged();
    const auto occurrences = static_cast<std::uint32_t>(s.starts.size());
    for (char16_t u : row.find) s.count[u] -= occurrences;
    for (char16_t u : row.replace) {
      const bool wasAbsent = s.count[u] == 0;
      s.count[u] += occurrences;
      if (wasAbsent) appear(u);
    }
  }
  bool needsFinishing = false;
  for (char16_t u : s.touched) {
    if (s.count[u] > 0 && steps_.NeedsFinishing(u)) needsFinishing = true;
    s.count[u] = 0;
    s.keyed[u] = false;
  }
  s.touched.clear();
  return needsFinishing;
}

const StretchBorders& FastEngine::Borders() const {
  std::call_once(bordersBuilt_,
                 [&] { borders_ = std::make_unique<StretchBorders>(table_, option_); });
  return *borders_;
}

namespace {

// A stretch of the prepared text: whole lines with their breaks (no find
// holds a line break, so lines converted together convert as each alone), or
// a stretch of a long line.
struct Item {
  std::size_t begin;
  std::size_t end;
  std::size_t inputEnd;  // units of the input text up to the item's end
};

}  // namespace

void FastEngine::Run(std::u16string_view text, DocumentSink& sink, const UnitsDone& done) const {
  // Every line prepared as a whole (the begin and end words are judged on
  // the line), and cut into stretches of about stretch_ units: short lines
  // together, long ones where no row can act across.
  std::u16string prepared;
  prepared.reserve(text.size() + text.size() / 8);
  std::vector<Item> items;
  std::vector<std::size_t> cuts;
  std::size_t itemBegin = 0;
  auto endItemAt = [&](std::size_t end, std::size_t inputEnd) {
    if (end - itemBegin < stretch_) return;
    items.push_back({itemBegin, end, inputEnd});
    itemBegin = end;
  };
  std::size_t begin = 0;
  while (begin <= text.size()) {
    std::size_t end = begin;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
    const std::size_t at = prepared.size();
    prepared += steps_.Prepare(text.substr(begin, end - begin));
    const std::u16string_view line = std::u16string_view(prepared).substr(at);
    if (line.size() / 2 >= stretch_) {
      Borders().Cuts(line, stretch_, cuts);
      // Preparing changes a line's length a little: a cut's place in the
      // input is taken in proportion, which is exact enough to report.
      for (std::size_t cut : cuts) endItemAt(at + cut, begin + cut * (end - begin) / line.size());
    }
    if (end == text.size()) break;
    prepared.push_back(text[end]);
    endItemAt(prepared.size(), end + 1);
    begin = end + 1;
  }
  if (itemBegin < prepared.size() || items.empty()) {
    items.push_back({itemBegin, prepared.size(), text.size()});
  }

  const std::size_t workers =
      text.size() < 4096
          ? 1
          : std::clamp<std::size_t>(
                std::min<std::size_t>(std::thread::hardware_concurrency(), items.size()), 1, 8);
  // Converted stretches wait in a ring of slots until they are written; a
  // worker goes no further ahead of the writer than the ring allows.
  const std::size_t window = workers * 8;
  struct Slot {
    std::string bytes;
    bool ready = false;
  };
  std::vector<Slot> slots(window);
  std::mutex mutex;
  std::condition_variable slotReady;
  std::condition_variable slotFree;
  std::size_t written = 0;  // items handed to the sink
  std::atomic<std::size_t> taken{0};
  std::exception_ptr failure;
  bool stop = false;

  // Keeps the first failure, in any thread, and stops every thread.
  auto fail = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    if (!failure) failure = std::current_exception();
    stop = true;
    slotReady.notify_all();
    slotFree.notify_all();
  };
  auto convert = [&](const Item& item, Scratch& scratch, std::string& bytes) {
    bytes.clear();
    const std::u16string_view stretch =
        std::u16string_view(prepared).substr(item.begin, item.end - item.begin);
    const bool finishing = ConvertLine(stretch, scratch);
    if (tail_.FirstRow() > 0) {
      scratch.text.clear();
      scratch.line.AppendTo(scratch.text);
      tail_.Write(scratch.text, steps_, bytes);
    } else if (finishing) {
      scratch.text.clear();
      scratch.line.AppendTo(scratch.text);
      steps_.Finish(scratch.text);
      bytes.assign(scratch.text.begin(), scratch.text.end());
    } else {
      scratch.line.AppendAsciiTo(bytes);
    }
  };
  auto work = [&] {
    try {
      Scratch scratch;
      std::string bytes;
      for (std::size_t k = taken++; k < items.size(); k = taken++) {
        convert(items[k], scratch, bytes);
        std::unique_lock<std::mutex> lock(mutex);
        slotFree.wait(lock, [&] { return stop || k < written + window; });
        if (stop) return;
        Slot& slot = slots[k % window];
        slot.bytes.swap(bytes);
        slot.ready = true;
        slotReady.notify_all();
      }
    } catch (...) {
      fail();
    }
  };
  std::vector<std::thread> threads;
  try {
    for (std::size_t w = 0; w < workers && workers > 1; ++w) threads.emplace_back(work);
  } catch (const std::system_error&) {
    // The system gives no more threads: those that started do the work.
  }
  if (threads.empty()) {  // a short text, or no thread to be had: all here
    Scratch scratch;
    std::string bytes;
    for (const Item& item : items) {
      convert(item, scratch, bytes);
      sink.Append(bytes);
      if (done) done(item.inputEnd);
    }
    return;
  }
  try {
    for (std::size_t k = 0; k < items.size(); ++k) {
      Slot& slot = slots[k % window];
      {
        std::unique_lock<std::mutex> lock(mutex);
        slotReady.wait(lock, [&] { return stop || slot.ready; });
        if (stop) break;
      }
      sink.Append(slot.bytes);
      {
        std::lock_guard<std::mutex> lock(mutex);
        slot.ready = false;
        written = k + 1;
        slotFree.notify_all();
      }
      if (done) done(items[k].inputEnd);
    }
  } catch (...) {
    fail();
  }
  for (std::thread& t : threads) t.join();
  if (failure) std::rethrow_exception(failure);
}

std::u16string FastEngine::Run(std::u16string_view text) const {
  StringSink sink;
  Run(text, sink);
  return std::u16string(sink.Bytes().begin(), sink.Bytes().end());
}

const FastEngine& EngineFor(const DictionaryTable& table, OutputOption option) {
  return BuiltFor<FastEngine>(table, option);
}

}  // namespace quillet
