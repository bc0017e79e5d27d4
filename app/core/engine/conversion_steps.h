// Besides its rows, a conversion takes a few steps that keep the user's text
// whole in the document: before the first row, between rows at fixed
// positions, and after the last row. The fast engine and the literal
// algorithm take the same steps at the same points, and apply rows whose
// replace ends in a control word with the delimiter rule (control_words.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/dictionary_table.h"
#include "app/core/engine/passes.h"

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
  // The same for a text that more units may follow: sets `held` to the number
  // of last units left as they are, to be taken with what follows.
  bool Run(Step step, std::u16string& text, std::size_t& held) const;

  // After the last row: bars given back, and every unit that needs it
  // written as an RTF escape. Changes nothing in a text without such units.
  void Finish(std::u16string& text) const;
  bool NeedsFinishing(char16_t unit) const;

 private:
  OutputOption option_;
  std::vector<bool> fieldUnits_;  // second option: "|X|" the document pass sets
  std::vector<Scheduled> schedule_;
};

// Prepare for a text that comes in blocks: every line prepared as it comes,
// without being held whole. The begin and end words are judged on windows
// of a line that reach far enough on either side of what is written out:
// whether a spelling is a word of its own depends only on its letters, on
// the units between them and on the unit on either side of it, all within a
// few units that are not spaces (SeparateMarkersInsideWords), and a run of
// spaces tells what one space tells. With `oneSpace` a run of spaces becomes
// one space (the engine's rows give the same for both, cut_rule.h).
class StreamPreparer {
 public:
  StreamPreparer(const ConversionSteps& steps, OutputOption option, bool oneSpace);
  // Takes the next units of the text; `position` is the number of units of
  // the text before them. Appends the prepared units to `out` and, for each, where the
  // text's units it comes from end, to `ends`.
  void Take(std::u16string_view units, std::uint64_t position, std::u16string& out,
            std::vector<std::uint64_t>& ends);
  // The end of the text: the last line is written out.
  void Finish(std::u16string& out, std::vector<std::uint64_t>& ends);

 private:
  void Write(bool lineEnds, std::u16string& out, std::vector<std::uint64_t>& ends);
  void Put(char16_t unit, std::uint64_t end, std::u16string& out,
           std::vector<std::uint64_t>& ends) const;

  OutputOption option_;
  bool oneSpace_;
  std::u16string line_;  // the line's units not yet written out
  std::vector<std::uint64_t> lineEnds_;
  std::u16string before_;  // the last units written out of the line, for context
  std::uint64_t lastBefore_ = 0;  // where the last unit written out ends
};

// The steps for a loaded table and an option, built on first use and kept.
const ConversionSteps& StepsFor(const DictionaryTable& table, OutputOption option);

}  // namespace quillet
