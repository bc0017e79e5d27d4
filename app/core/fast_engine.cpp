#include "app/core/fast_engine.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <queue>
#include <thread>
#include <utility>

#include "app/core/piece_line.h"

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
};

FastEngine::FastEngine(const DictionaryTable& table, OutputOption option) {
  // How many finds hold each unit: the fewer, the better a key it makes.
  std::vector<std::uint32_t> findsHolding(kUnits, 0);
  std::vector<int> positions;
  for (const PassRange& pass : PassRanges(option)) {
    for (int i = pass.first; i <= pass.last; ++i) {
      const std::u16string& find = table.DicFrom[i];
      if (find.empty() || find == table.DicTo[i]) continue;
      positions.push_back(i);
      std::u16string distinct = find;
      std::sort(distinct.begin(), distinct.end());
      distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
      for (char16_t u : distinct) ++findsHolding[u];
    }
  }
  rows_.reserve(positions.size());
  std::vector<std::uint32_t> keyCount(kUnits, 0);
  for (int i : positions) {
    const std::u16string& find = table.DicFrom[i];
    std::uint32_t key = 0;
    for (std::uint32_t k = 1; k < find.size(); ++k) {
      if (findsHolding[find[k]] < findsHolding[find[key]]) key = k;
    }
    rows_.push_back({find, table.DicTo[i], key});
    ++keyCount[find[key]];
  }
  keyStart_.assign(kUnits + 1, 0);
  for (std::size_t u = 0; u < kUnits; ++u) keyStart_[u + 1] = keyStart_[u] + keyCount[u];
  rowsByKey_.resize(rows_.size());
  std::vector<std::uint32_t> fill(keyStart_.begin(), keyStart_.end() - 1);
  for (std::uint32_t r = 0; r < rows_.size(); ++r) {
    rowsByKey_[fill[rows_[r].find[rows_[r].keyOffset]]++] = r;
  }
}

void FastEngine::ConvertLine(std::u16string_view text, Scratch& s, std::u16string& out) const {
  if (text.empty()) return;
  std::uint32_t next = 0;  // rows before this one have been applied
  auto appear = [&](char16_t u) {
    s.touched.push_back(u);
    if (s.keyed[u]) return;
    s.keyed[u] = true;
    // Queue the rows keyed on this unit that are still to come.
    const auto first = rowsByKey_.begin() + keyStart_[u];
    const auto last = rowsByKey_.begin() + keyStart_[u + 1];
    for (auto it = std::lower_bound(first, last, next); it != last; ++it) s.queue.push(*it);
  };
  for (char16_t u : text) {
    if (s.count[u]++ == 0) appear(u);
  }
  s.line.Assign(text);

  while (!s.queue.empty()) {
    const std::uint32_t r = s.queue.top();
    s.queue.pop();
    next = r + 1;
    const Row& row = rows_[r];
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
    s.line.FindAll(row.find, key, s.starts);
    if (s.starts.empty()) continue;
    s.line.ReplaceAll(s.starts, row.find.size(), row.replace);

    const auto occurrences = static_cast<std::uint32_t>(s.starts.size());
    for (char16_t u : row.find) s.count[u] -= occurrences;
    for (char16_t u : row.replace) {
      const bool wasAbsent = s.count[u] == 0;
      s.count[u] += occurrences;
      if (wasAbsent) appear(u);
    }
  }
  s.line.AppendTo(out);
  for (char16_t u : s.touched) {
    s.count[u] = 0;
    s.keyed[u] = false;
  }
  s.touched.clear();
}

std::u16string FastEngine::Run(std::u16string_view text) const {
  // Lines and the breaks between them; breaks are never touched by a row.
  std::vector<std::pair<std::size_t, std::size_t>> spans;  // [begin, end) of each line
  std::size_t begin = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' || text[i] == u'\n') {
      spans.emplace_back(begin, i);
      begin = i + 1;
    }
  }
  spans.emplace_back(begin, text.size());

  std::vector<std::u16string> lines(spans.size());
  // Threads only pay off beyond a few thousand characters.
  const std::size_t workers =
      text.size() < 4096
          ? 1
          : std::clamp<std::size_t>(
                std::min<std::size_t>(std::thread::hardware_concurrency(), spans.size()), 1, 8);
  auto work = [&](std::size_t worker) {
    Scratch scratch;
    for (std::size_t l = worker; l < spans.size(); l += workers) {
      ConvertLine(text.substr(spans[l].first, spans[l].second - spans[l].first), scratch, lines[l]);
    }
  };
  if (workers == 1) {
    work(0);
  } else {
    std::vector<std::thread> threads;
    for (std::size_t w = 0; w < workers; ++w) threads.emplace_back(work, w);
    for (std::thread& t : threads) t.join();
  }

  std::size_t total = 0;
  for (const std::u16string& line : lines) total += line.size() + 1;
  std::u16string out;
  out.reserve(total);
  for (std::size_t l = 0; l < lines.size(); ++l) {
    out.append(lines[l]);
    std::u16string().swap(lines[l]);
    if (l + 1 < lines.size()) out.push_back(text[spans[l].second]);
  }
  return out;
}

const FastEngine& EngineFor(const DictionaryTable& table, OutputOption option) {
  static std::mutex mutex;
  static std::map<std::pair<unsigned long long, OutputOption>, std::unique_ptr<FastEngine>>
      engines;
  std::lock_guard<std::mutex> lock(mutex);
  auto& engine = engines[{table.generation, option}];
  if (!engine) engine = std::make_unique<FastEngine>(table, option);
  return *engine;
}

}  // namespace quillet
