// The conversion engine the program uses. It gives exactly the text that
// applying every row of the passes to the whole text gives, but only does the
// work that can change something:
// - no find text holds a CR or LF, so no occurrence crosses a line break and
//   every line is converted on its own (lines run in parallel);
// - a row can only match where every code unit of its find is present, so each
//   line keeps exact counts of its code units, and a row is only looked at once
//   the rarest unit of its find (its key) has appeared in the line;
// - empty rows and rows whose replace equals their find change nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/dictionary_table.h"
#include "app/core/passes.h"

namespace quillet {

class FastEngine {
 public:
  FastEngine(const DictionaryTable& table, OutputOption option);

  // Converts the text through every pass, without the first option's
  // escaping step (the caller does it).
  std::u16string Run(std::u16string_view text) const;

  struct Row {
    std::u16string_view find;
    std::u16string_view replace;
    std::uint32_t keyOffset;  // index in find of its rarest code unit
  };

 private:
  struct Scratch;
  void ConvertLine(std::u16string& line, Scratch& scratch) const;

  std::vector<Row> rows_;  // the option's effective rows, in application order
  // Rows by key unit, in application order: rowsByKey_[keyStart_[u] .. keyStart_[u+1]).
  std::vector<std::uint32_t> keyStart_;
  std::vector<std::uint32_t> rowsByKey_;
};

// The engine for a table and option, built on first use and kept.
const FastEngine& EngineFor(const DictionaryTable& table, OutputOption option);

}  // namespace quillet
