// A stretch of a flow holds back, row by row, what may begin an occurrence
// with the next stretch (ConvertLine); this index finds the rows it holds for.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string_view>
#include <vector>

#include "app/core/engine/conversion_rows.h"

namespace quillet {

// The rows by the starts of their finds: for an end of a line, the first
// row from a given one on whose find begins with it.
class HoldIndex {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;
  explicit HoldIndex(const ConversionRows& rows) {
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
                     const ConversionRows& rows) const {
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

}  // namespace quillet
