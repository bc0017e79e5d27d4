// The progress value a conversion shows, from how far it has got: the values
// that walking the passes position by position gives (1 before the passes,
// the first position of the annotation and document passes at their starts,
// one more after each visited position), spread evenly over the units of the
// text converted.
#pragma once

#include <cstdint>

#include "app/core/engine/passes.h"

namespace quillet {

class ProgressValues {
 public:
  explicit ProgressValues(OutputOption option);
  // The value once `units` of `total` units are converted: 1 at none, the
  // last value of the passes at all (an empty text is converted at once);
  // never less for more units.
  int At(std::uint64_t units, std::uint64_t total) const;
  int Last() const;

 private:
  // The walk's values form three runs, one per pass: first, first + 1, ...
  std::array<PassRange, 3> runs_{};
  std::uint64_t count_ = 0;  // values in the walk
};

}  // namespace quillet
