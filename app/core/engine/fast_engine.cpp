#include "app/core/engine/fast_engine.h"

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
#include <new>
#include <queue>
#include <system_error>
#include <thread>
#include <utility>

#include "app/core/engine/built_for_table.h"
#include "app/core/engine/hanzi_pairs.h"
#include "app/core/engine/marker_words.h"
#include "app/core/engine/piece_line.h"
#include "app/core/engine/row_application.h"

namespace quillet {

namespace {

constexpr std::size_t kUnits = 0x10000;

// Once the documents of converted stretches that wait to be joined hold
// this much, no worker takes a new stretch but the one the joiner waits for
// (a stretch of the second option can make megabytes). The stretches being
// converted then still land: the wait can reach this plus one stretch's
// document per worker.
constexpr std::size_t kWaitingBytes = 16 << 20;
// A stretch's buffers larger than this are given back once it is joined,
// rather than kept for the next stretch in its slot: the slots keep at most
// this much each.
constexpr std::size_t kKeptBytes = 64 << 10;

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

// The rows by the starts of their finds: for an end of a line, the first
// row from a given one on whose find begins with it.
class FastEngine::HoldIndex {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;
  explicit HoldIndex(const std::vector<Row>& rows) {
    for (std::uint32_t r = 0; r < rows.size(); ++r) {
      const Row& row = rows[r];
      if (row.step >= 0 || row.batch >= 0 || row.find.size() < 2) continue;
      longest_ = std::max(longest_, row.find.size() - 1);
      for (std::size_t k = 1; k < row.find.size(); ++k) {
        entries_.push_back({Hash(row.find.substr(0, k)), r});
      }
    }
    std::sort(entries_.begin(), entries_.end());
  }
  // The longest proper start of a find.
  std::size_t Longest() const { return longest_; }
  // The first row from `from` on whose find begins with an end of `tail`
  // (and is longer than it).
  std::uint32_t Next(std::u16string_view tail, std::uint32_t from,
                     const std::vector<Row>& rows) const {
    std::uint32_t best = kNone;
    for (std::size_t k = 1; k <= tail.size() && k <= longest_; ++k) {
      const std::u16string_view end = tail.substr(tail.size() - k);
      const std::uint64_t hash = Hash(end);
      for (auto it = std::lower_bound(entries_.begin(), entries_.end(), Entry{hash, from});
           it != entries_.end() && it->hash == hash && it->row < best; ++it) {
        const std::u16string_view find = rows[it->row].find;
        if (find.size() > k && find.substr(0, k) == end) {
          best = it->row;
          break;
        }
      }
    }
    return best;
  }

 private:
  struct Entry {
    std::uint64_t hash;
    std::uint32_t row;
    bool operator<(const Entry& other) const {
      return hash != other.hash ? hash < other.hash : row < other.row;
    }
  };
  static std::uint64_t Hash(std::u16string_view units) {
    std::uint64_t h = 1469598103934665603ull;
    for (char16_t u : units) h = (h ^ u) * 1099511628211ull;
    return h;
  }
  std::vector<Entry> entries_;
  std::size_t longest_ = 0;
};

struct FastEngine::Flow {
  // What a row held back at the end of the last stretch, by row.
  std::vector<std::pair<std::uint32_t, std::u16string>> held;
  // The rows whose replace, ending in a control word, ended the last
  // stretch: the next one's first unit decides on its space.
  std::vector<std::uint32_t> spaces;
  // Stretches of the flow are converted in order.
  std::size_t next = 0;
  // The last few stretches converted: what came in and what came out, so
  // that a stretch that comes in as one before did converts as it did (a
  // run of one unit repeated converts in the same few ways over and over).
  struct Seen {
    std::vector<std::pair<std::uint32_t, std::u16string>> held;
    std::vector<std::uint32_t> spaces;
    std::u16string text;
    bool last;
    std::shared_ptr<Converted> out;
    std::vector<std::pair<std::uint32_t, std::u16string>> heldAfter;
    std::vector<std::uint32_t> spacesAfter;
  };
  std::deque<Seen> seen;
};

struct FastEngine::Converted {
  std::string bytes;
  std::u16string pretail;  // with a tail: the line before it
  ExpansionTail::Expanded expanded;
  // Per row whose replace ends in a control word: the stretch's first unit
  // before the row acts (-1: the stretch is empty), and whether an
  // occurrence ended at the stretch's end.
  std::vector<std::int32_t> firstUnits;
  std::vector<bool> endsWith;
  std::uint64_t end = 0;  // where the stretch's text ends in the source
};

FastEngine::FastEngine(const DictionaryTable& table, OutputOption option, std::size_t stretch)
    : FastEngine(table, option, stretch, Flows()) {}

FastEngine::FastEngine(const DictionaryTable& table, OutputOption option, std::size_t stretch,
                       Flows flows)
    : table_(table),
      option_(option),
      stretch_(stretch),
      flows_(flows),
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
  // Runs of spaces are kept as one space where the row that deletes them
  // comes before every step that could see them (taking out the word
  // separators sees none).
  spaceRow_ = SpaceDeletingRow(table, option);
  // The joiner gives a replace ending in a control word at a stretch's end
  // its space; that is what the rows give where no row after it finds a
  // space (but the row that deletes every space).
  bool afterEnding = false;
  for (int position : positions) {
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

  // Where long lines may be cut is worked out while the rows are built, on a
  // thread of its own where the system gives one (it needs only what is
  // known by now).
  std::thread borders;
  try {
    borders = std::thread([this] {
      try {
        Borders();
      } catch (...) {
        // Worked out again where it is needed, and failing there.
      }
    });
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  try {
    BuildRows(table, positions, findsHolding);
  } catch (...) {
    if (borders.joinable()) borders.join();
    throw;
  }
  if (borders.joinable()) borders.join();
}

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

const StretchBorders& FastEngine::Borders() const {
  return borders_.Get([&] {
    return std::make_unique<StretchBorders>(table_, option_, tail_.FirstRow(), spaceRow_, endingsJoined_);
  });
}

FastEngine::~FastEngine() = default;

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

struct FastEngine::Handed {
  std::u16string text;
  std::uint64_t end = 0;       // where its text ends in the source
  std::shared_ptr<Flow> flow;  // the flow it belongs to, if any
  std::size_t index = 0;       // its place in the flow
  bool last = true;            // the flow's last stretch
};

// Reads the text, prepares it and cuts it into stretches: whole lines with
// their breaks, together until a stretch holds at least the stretch length
// (no find holds a line break, so lines converted together convert as each
// alone), and long lines cut where no row can act across. A part of a line
// that no border cuts for long is handed out as a flow: stretches of a fixed
// length converted one after another, each taking what the one before held
// back, up to the next border that may be cut or the line's end.
class FastEngine::Reader {
 public:
  Reader(const FastEngine& engine, TextSource& source)
      : engine_(engine),
        source_(source),
        preparer_(engine.steps_, engine.option_, engine.spaceRow_ > 0) {}

  using Stretch = Handed;

  // The next stretch; false at the end of the text.
  bool Next(Stretch& stretch) {
    while (true) {
      if (Cut(stretch)) return true;
      if (!Fill()) {
        if (base_ == text_.size()) return false;
        Take(text_.size(), stretch, true);
        return true;
      }
    }
  }

  std::uint64_t Read() const { return read_; }

 private:
  // Units of context kept before a stretch, and units looked ahead of a
  // border: what CanCutAt reads, with a space between any two.
  static constexpr std::size_t kKeep = StretchBorders::kReach + 2;

  static bool IsBreak(char16_t u) { return u == u'\r' || u == u'\n'; }
  // The longest unit whose runs a flow's stretches keep whole.
  static constexpr std::size_t kLongestPeriod = 256;

  bool Fill() {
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

  // Whether the border before text_[i] inside a line may be cut, or -1 when
  // more text must be read first.
  int Border(std::size_t i) {
    if (!ended_ && i + kKeep > text_.size()) {
      bool lineEnds = false;
      for (std::size_t j = i; j < text_.size() && !lineEnds; ++j) lineEnds = IsBreak(text_[j]);
      if (!lineEnds) return -1;
    }
    return engine_.Borders().CanCutAt(text_, i, startsLine_, ended_) ? 1 : 0;
  }

  // Cuts before text_[i] where the border allows: 1 when it did, 0 when the
  // border holds, -1 when more text must be read first (scanning resumes at i).
  int CutAt(std::size_t i, Stretch& stretch) {
    const int border = Border(i);
    if (border < 0) scanned_ = i;
    if (border > 0) Take(i, stretch, true);
    return border;
  }

  bool Cut(Stretch& stretch) {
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

  // A flow's next stretch: up to a line break or a border that may be cut,
  // if one comes within a flow stretch's length, else of that length.
  bool CutFlow(Stretch& stretch) {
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

  // Hands out text_[base_, at) and keeps a little of it as context.
  void Take(std::size_t at, Stretch& stretch, bool last) {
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

  const FastEngine& engine_;
  TextSource& source_;
  StreamPreparer preparer_;
  std::u16string block_;
  std::uint64_t read_ = 0;  // units read from the source
  bool ended_ = false;
  std::u16string text_;  // prepared: context, then the stretch being formed
  std::vector<std::uint64_t> ends_;  // per unit of text_: where it ends in the source
  std::size_t base_ = 0;     // the stretch being formed starts here
  std::size_t scanned_ = 0;  // borders before this one have been looked at
  std::ptrdiff_t lineStart_ = 0;  // the line being read starts here (may be before text_)
  bool startsLine_ = true;        // text_ starts at a line's start
  std::shared_ptr<Flow> flow_;    // the flow being handed out
  std::size_t flowIndex_ = 0;
  std::size_t flowStretch_ = 1;   // the length of its stretches
};

// Joins the stretches' documents in order and hands them to the sink:
// - a replace ending in a control word at a stretch's end gets its space
//   when the next stretch's unit would extend the word (the rows write the
//   space after the replace, and no later row finds a space there);
// - with a tail, the expansions of two stretches are written as one where
//   an expansion stands across their border, and the later rows are applied
//   to the whole document as it goes (ExpansionTail::Stream).
class FastEngine::Joiner {
 public:
  Joiner(const FastEngine& engine, DocumentSink& sink, const UnitsDone& done)
      : engine_(engine), sink_(sink), done_(done) {
    if (engine.tail_.FirstRow() > 0) {
      stream_ = std::make_unique<ExpansionTail::Stream>(engine.tail_, engine.steps_, sink);
    }
  }

  void Take(Converted& c) {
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
        pending_.emplace_back(static_cast<std::int32_t>(e),
                              engine_.rows_[engine_.endingRows_[e]].ending);
      }
    }
    std::sort(pending_.begin(), pending_.end());
    if (!stream_) {
      if (space) sink_.Append(" ");
      sink_.Append(c.bytes);
      Done();
      return;
    }
    if (space && holding_) {
      held_.pretail.push_back(u' ');
      Expand(held_);
    } else if (space) {
      c.pretail.insert(c.pretail.begin(), u' ');
      Expand(c);
    }
    if (c.pretail.empty()) {
      Done();
      return;
    }
    if (holding_) {
      bool between = false;
      if (engine_.tail_.Joins(held_.pretail, held_.expanded, c.pretail, c.expanded, between)) {
        stream_->Append(held_.bytes, held_.expanded, heldNumber_);
        if (between) stream_->Append(" ", {}, heldNumber_);
        std::swap(held_, c);
        heldNumber_ = number;
      } else {
        // An expansion stands across: the two are expanded as one.
        held_.pretail += c.pretail;
        Expand(held_);
      }
    } else {
      std::swap(held_, c);
      heldNumber_ = number;
      holding_ = true;
    }
    Done();
  }

  // The end of the text, `total` units long.
  void Finish(std::uint64_t total) {
    if (stream_) {
      if (holding_) stream_->Append(held_.bytes, held_.expanded, heldNumber_);
      holding_ = false;
      stream_->Finish();
    }
    Done();
    // The total, once, even for an empty text.
    if (done_ && (total > value_ || value_ == 0)) done_(total);
  }

 private:
  void Expand(Converted& c) {
    c.bytes.clear();
    c.expanded = engine_.tail_.Expand(c.pretail, engine_.steps_, c.bytes);
  }

  // Tells how much of the text has its document handed on: every stretch
  // before the first whose bytes may still be held.
  void Done() {
    std::uint64_t number = next_;
    if (holding_) number = std::min(number, heldNumber_);
    if (stream_) number = std::min(number, stream_->Held());
    if (number <= reported_) return;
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

  const FastEngine& engine_;
  DocumentSink& sink_;
  const UnitsDone& done_;
  std::unique_ptr<ExpansionTail::Stream> stream_;
  std::vector<std::pair<std::int32_t, ControlWordEnd>> pending_;
  Converted held_;
  bool holding_ = false;
  std::uint64_t heldNumber_ = 0;
  std::uint64_t next_ = 0;
  std::deque<std::uint64_t> ends_;  // per stretch from first_ on: where its text ends
  std::uint64_t first_ = 0;
  std::uint64_t reported_ = 0;  // stretches before this one have been reported
  std::uint64_t value_ = 0;     // the last value told
};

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

void FastEngine::Run(TextSource& source, DocumentSink& sink, const UnitsDone& done) const {
  Reader reader(*this, source);
  Joiner joiner(*this, sink, done);
  // The first stretches: a short text is converted here, without threads.
  std::deque<Handed> ahead;
  std::size_t units = 0;
  bool readAll = false;
  while (units < 4096) {
    Handed stretch;
    if (!reader.Next(stretch)) {
      readAll = true;
      break;
    }
    units += stretch.text.size();
    ahead.push_back(std::move(stretch));
  }
  auto here = [&] {
    Scratch scratch;
    Converted converted;
    for (Handed& stretch : ahead) {
      ConvertHanded(stretch, scratch, converted);
      joiner.Take(converted);
    }
    ahead.clear();
    Handed stretch;
    while (reader.Next(stretch)) {
      ConvertHanded(stretch, scratch, converted);
      joiner.Take(converted);
    }
    joiner.Finish(reader.Read());
  };
  if (readAll) {
    here();
    return;
  }
  const std::size_t workers = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);

  // Stretches read wait in a ring of slots to be converted, and then to be
  // joined in order; the reader goes no further ahead of the joiner than the
  // ring allows. A long ring keeps the workers busy while a thread waits for
  // the processor; the reader, once it finds the ring full, comes back when
  // a quarter of it is free.
  const std::size_t window = workers * 32;
  struct Slot {
    Handed stretch;
    Converted converted;
    std::size_t bytes = 0;  // what converted holds
    bool ready = false;
  };
  auto bytesOf = [](const Converted& c) {
    return c.bytes.capacity() + c.pretail.capacity() * sizeof(char16_t);
  };
  std::vector<Slot> slots(window);
  std::mutex mutex;
  std::condition_variable toWork;   // a stretch to take, or the end
  std::condition_variable toJoin;   // a stretch converted, or the end
  std::condition_variable room;     // a slot freed
  std::size_t produced = 0;  // stretches placed in the ring
  std::size_t taken = 0;     // stretches taken by a worker
  std::size_t written = 0;   // stretches joined and handed on
  std::size_t idle = 0;      // workers waiting for a stretch
  std::size_t waiting = 0;   // bytes of the stretches converted and not yet joined
  bool exhausted = false;    // every stretch has been placed
  std::exception_ptr failure;
  bool stop = false;

  // Keeps the first failure, in any thread, and stops every thread.
  auto fail = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    if (!failure) failure = std::current_exception();
    stop = true;
    toWork.notify_all();
    toJoin.notify_all();
    room.notify_all();
  };
  // A stretch may be taken once the stretch of its flow before it is done:
  // a flow's stretches are converted one after another.
  // Nor while the documents waiting to be joined are many, unless the joiner
  // waits for this one.
  auto takeable = [&] {
    if (taken == produced) return false;
    if (waiting >= kWaitingBytes && taken != written) return false;
    const Handed& next = slots[taken % window].stretch;
    return !next.flow || next.flow->next == next.index;
  };
  auto work = [&] {
    try {
      Scratch scratch;
      Converted converted;
      Handed stretch;
      std::unique_lock<std::mutex> lock(mutex);
      while (true) {
        ++idle;
        toWork.wait(lock, [&] { return stop || takeable() || (exhausted && taken == produced); });
        --idle;
        if (stop || taken == produced) return;
        const std::size_t k = taken++;
        std::swap(stretch, slots[k % window].stretch);
        if (idle > 0 && takeable()) toWork.notify_one();
        lock.unlock();
        ConvertHanded(stretch, scratch, converted);
        lock.lock();
        if (stretch.flow) {
          ++stretch.flow->next;  // this worker takes the next one itself if it waits
          stretch.flow.reset();
        }
        if (stop) return;
        Slot& slot = slots[k % window];
        std::swap(slot.converted, converted);
        slot.bytes = bytesOf(slot.converted);
        waiting += slot.bytes;
        slot.ready = true;
        if (k == written) toJoin.notify_one();
      }
    } catch (...) {
      fail();
    }
  };
  // Reads the text and places its stretches in the ring while it has room.
  auto read = [&] {
    try {
      Handed next;
      while (true) {
        if (!ahead.empty()) {
          next = std::move(ahead.front());
          ahead.pop_front();
        } else if (!reader.Next(next)) {
          break;
        }
        std::unique_lock<std::mutex> lock(mutex);
        room.wait(lock, [&] { return stop || produced < written + window; });
        if (stop) return;
        Slot& slot = slots[produced % window];
        std::swap(slot.stretch, next);
        slot.ready = false;
        ++produced;
        if (idle > 0) toWork.notify_one();
      }
      std::lock_guard<std::mutex> lock(mutex);
      exhausted = true;
      toWork.notify_all();
      toJoin.notify_all();
    } catch (...) {
      fail();
    }
  };
  // A thread that cannot be started, for want of a thread or of the memory
  // for its state, leaves the work to those that started, or to this one:
  // what runs short later fails there as every allocation does.
  std::vector<std::thread> threads;
  threads.reserve(workers);
  try {
    for (std::size_t w = 0; w < workers; ++w) threads.emplace_back(work);
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  if (threads.empty()) {  // no thread to be had: all here
    here();
    return;
  }
  std::thread reading;
  try {
    reading = std::thread(read);
  } catch (...) {
    // No thread to read with: the workers stop, and all is done here.
    {
      std::lock_guard<std::mutex> lock(mutex);
      stop = true;
      toWork.notify_all();
    }
    for (std::thread& t : threads) t.join();
    here();
    return;
  }
  try {
    while (true) {
      Slot& slot = slots[written % window];
      {
        std::unique_lock<std::mutex> lock(mutex);
        toJoin.wait(lock, [&] { return stop || slot.ready || (exhausted && written == produced); });
        if (stop || !slot.ready) break;
      }
      joiner.Take(slot.converted);
      if (bytesOf(slot.converted) > kKeptBytes) {
        Converted released;  // assigning an empty string would keep the buffer
        std::swap(slot.converted, released);
      }
      std::lock_guard<std::mutex> lock(mutex);
      slot.ready = false;
      waiting -= slot.bytes;
      ++written;
      if (written + window - produced >= window / 4) room.notify_one();
      if (idle > 0 && takeable()) toWork.notify_one();
    }
    bool failed;
    {
      std::lock_guard<std::mutex> lock(mutex);
      failed = stop;
    }
    if (!failed) joiner.Finish(reader.Read());
  } catch (...) {
    fail();
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    stop = true;
    toWork.notify_all();
    toJoin.notify_all();
    room.notify_all();
  }
  reading.join();
  for (std::thread& t : threads) t.join();
  if (failure) std::rethrow_exception(failure);
}

void FastEngine::Run(std::u16string_view text, DocumentSink& sink, const UnitsDone& done) const {
  StringSource source(text);
  Run(source, sink, done);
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
