#include "app/core/engine/progress_values.h"

#include <algorithm>

namespace quillet {

ProgressValues::ProgressValues(OutputOption option) {
  const auto passes = PassRanges(option);
  for (std::size_t p = 0; p < passes.size(); ++p) {
    // The symbol pass starts from 1 whatever its first position; every pass
    // ends one past its last position.
    const int first = p == 0 ? 1 : passes[p].first;
    runs_[p] = {first, first + (passes[p].last - passes[p].first) + 1};
    count_ += static_cast<std::uint64_t>(runs_[p].last - runs_[p].first) + 1;
  }
}

int ProgressValues::At(std::uint64_t units, std::uint64_t total) const {
  std::uint64_t step = count_ - 1;
  if (units < total) {
    // units * step stays far below 2^64: a text of 2^40 units would still fit.
    step = units * step / total;
  }
  for (const PassRange& run : runs_) {
    const auto length = static_cast<std::uint64_t>(run.last - run.first) + 1;
    if (step < length) return run.first + static_cast<int>(step);
    step -= length;
  }
  return Last();
}

int ProgressValues::Last() const { return runs_.back().last; }

}  // namespace quillet
