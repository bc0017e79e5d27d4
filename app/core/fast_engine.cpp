#include "app/core/fast_engine.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <queue>
#include <thread>
#include <utility>

namespace quillet {

namespace {

constexpr std::size_t kUnits = 0x10000;
constexpr std::size_t kNpos = std::u16string_view::npos;

// First index >= from at which text holds unit, eight units at a time.
std::size_t FindUnit(const char16_t* text, std::size_t size, char16_t unit, std::size_t from) {
  std::size_t i = from;
  const __m128i needle = _mm_set1_epi16(static_cast<short>(unit));
  for (; i + 8 <= size; i += 8) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(block, needle));
    if (mask != 0) return i + (__builtin_ctz(static_cast<unsigned>(mask)) >> 1);
  }
  for (; i < size; ++i) {
    if (text[i] == unit) return i;
  }
  return kNpos;
}

// Leftmost occurrence of the row's find starting at or after from.
std::size_t FindRow(std::u16string_view text, const FastEngine::Row& row, std::size_t from) {
  const std::size_t length = row.find.size();
  const std::size_t key = row.keyOffset;
  const char16_t keyUnit = row.find[key];
  std::size_t p = from + key;
  while (true) {
    p = FindUnit(text.data(), text.size(), keyUnit, p);
    if (p == kNpos) return kNpos;
    const std::size_t start = p - key;
    if (start + length > text.size()) return kNpos;
    if (std::memcmp(text.data() + start, row.find.data(), length * sizeof(char16_t)) == 0) {
      return start;
    }
    ++p;
  }
}

}  // namespace

struct FastEngine::Scratch {
  std::vector<std::uint32_t> count = std::vector<std::uint32_t>(kUnits, 0);
  std::vector<bool> keyed = std::vector<bool>(kUnits, false);  // rows of this key queued
  std::vector<char16_t> touched;
  std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<>> queue;
  std::u16string buffer;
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
  std::vector<std::uint32_t> keyCount(kUnits + 1, 0);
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

void FastEngine::ConvertLine(std::u16string& line, Scratch& s) const {
  if (line.empty()) return;
  std::uint32_t current = 0;  // rows before this one have been applied
  auto appear = [&](char16_t u) {
    if (s.count[u]++ == 0) s.touched.push_back(u);
    if (s.keyed[u]) return;
    s.keyed[u] = true;
    // Queue the rows keyed on this unit that are still to come.
    const auto first = rowsByKey_.begin() + keyStart_[u];
    const auto last = rowsByKey_.begin() + keyStart_[u + 1];
    for (auto it = std::lower_bound(first, last, current); it != last; ++it) s.queue.push(*it);
  };
  for (char16_t u : line) appear(u);

  while (!s.queue.empty()) {
    const std::uint32_t r = s.queue.top();
    s.queue.pop();
    current = r + 1;
    const Row& row = rows_[r];
    bool possible = true;
    for (char16_t u : row.find) {
      if (s.count[u] == 0) {
        possible = false;
        break;
      }
    }
    if (!possible) continue;
    std::size_t hit = FindRow(line, row, 0);
    if (hit == kNpos) continue;

    s.buffer.clear();
    std::size_t scan = 0;
    std::uint32_t occurrences = 0;
    while (hit != kNpos) {
      s.buffer.append(line, scan, hit - scan);
      s.buffer.append(row.replace);
      ++occurrences;
      scan = hit + row.find.size();
      hit = FindRow(line, row, scan);
    }
    s.buffer.append(line, scan, kNpos);
    line.swap(s.buffer);

    for (char16_t u : row.find) s.count[u] -= occurrences;
    for (char16_t u : row.replace) {
      if (s.count[u] != 0) {
        s.count[u] += occurrences;
      } else {
        appear(u);
        s.count[u] += occurrences - 1;
      }
    }
  }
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
  const std::size_t workers = std::clamp<std::size_t>(
      std::min<std::size_t>(std::thread::hardware_concurrency(), text.size() / 2048 + 1), 1, 8);
  auto work = [&](std::size_t worker) {
    Scratch scratch;
    for (std::size_t l = worker; l < spans.size(); l += workers) {
      lines[l].assign(text.substr(spans[l].first, spans[l].second - spans[l].first));
      ConvertLine(lines[l], scratch);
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
  for (std::size_t l = 0; l < lines.size(); ++l) total += lines[l].size() + 1;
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
