// Besides its rows, a conversion takes a few steps that keep the user's text
// whole in the document: before the first row, between rows at fixed
// positions, and after the last row. The fast engine and the literal
// algorithm take the same steps at the same points, and apply rows whose
// replace ends in a control word with the delimiter rule (control_words.h).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/dictionary_table.h"
#include "app/core/passes.h"

namespace quillet {

// In the first option the user's bars are held back as this noncharacter
// until the last row has run, so that the rows, which use bars as markup and
// delete them at the end, keep them.
inline constexpr char16_t kBarPlaceholder = u'\uFDD1';

class ConversionSteps {
 public:
  ConversionSteps(const DictionaryTable& table, OutputOption option);

  // Before the first row: the two noncharacters the steps use become U+FFFD
  // where the text holds them; begin and end spellings inside words get a
  // separator; in the first option the RTF characters are escaped and bars
  // held back. Line breaks stay where they are.
  std::u16string Prepare(std::u16string_view text) const;

  enum class Step { kWrapBareCharacters, kRemoveWordSeparators };
  struct Scheduled {
    int beforePosition;  // the step runs before this row
    Step step;
  };
  // In position order.
  std::span<const Scheduled> Schedule() const { return schedule_; }
  // Returns whether the text changed.
  bool Run(Step step, std::u16string& text) const;

  // After the last row: bars given back, and every unit that needs it
  // written as an RTF escape. Changes nothing in a text without such units.
  void Finish(std::u16string& text) const;
  bool NeedsFinishing(char16_t unit) const;

 private:
  OutputOption option_;
  std::vector<bool> fieldUnits_;  // second option: "|X|" the document pass sets
  std::vector<Scheduled> schedule_;
};

// The steps for a loaded table and an option, built on first use and kept.
const ConversionSteps& StepsFor(const DictionaryTable& table, OutputOption option);

}  // namespace quillet
