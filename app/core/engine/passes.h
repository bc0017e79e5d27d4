// The three passes of a conversion and the positions each output option visits.
#pragma once

#include <array>

namespace quillet {

enum class OutputOption { PinyinFont = 1, PhoneticField = 2 };

struct PassRange {
  int first;
  int last;  // inclusive
};

// Symbol pass, annotation pass, document pass.
std::array<PassRange, 3> PassRanges(OutputOption option);

// The progress bar's maximum during a conversion.
constexpr int kProgressMaximum = 168000;

}  // namespace quillet
