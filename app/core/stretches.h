// A long line is converted in stretches, each on its own, where the rows can
// never act across the border between two stretches. Every character of the
// text stays its own group of units as the rows rewrite it (an "atom"); a row
// acts across two atoms only where its find holds their characters side by
// side (a word and its neighbour), or where it holds structure that joins an
// atom to whatever stands beside it. Cutting anywhere else gives exactly the
// text that converting the whole line gives, and keeps the cost of a long
// line growing with its length.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "app/core/dictionary_table.h"
#include "app/core/passes.h"

namespace quillet {

class StretchBorders {
 public:
  StretchBorders(const DictionaryTable& table, OutputOption option);

  // Whether no row can act across the border between two neighbouring units
  // of a prepared line (conversion_steps.h).
  bool CanCut(char16_t before, char16_t after) const;

  // The positions at which a prepared line is cut: every stretch but the last
  // holds at least `minimum` units, and is cut at the first border after that
  // where CanCut holds. Empty for a line shorter than twice `minimum`.
  void Cuts(std::u16string_view line, std::size_t minimum, std::vector<std::size_t>& cuts) const;

 private:
  std::unordered_set<std::uint32_t> pairs_;  // (before << 16) | after
  std::vector<bool> noCutAfter_;
  std::vector<bool> noCutBefore_;
};

}  // namespace quillet
