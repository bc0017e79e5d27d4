/*
 * Converts a text either row by row, as the reference, or through the engine obtained for the
 * table and option. The reference prepares the text, visits the positions of each pass in order,
 * runs any scheduled step that is due before applying a row, and finishes the result. The other
 * entry points hand their work to the engine.
 */
#include "app/core/engine/conversion.h"

#include "app/core/engine/control_words.h"
#include "app/core/engine/conversion_steps.h"
#include "app/core/engine/fast_engine.h"
#include "app/core/engine/row_application.h"

namespace quillet {

// Visits every position of the option's passes in order, reporting the
// progress value as the driver sets it: visit(i) applies row i, or nothing.
template <typename Visit>
void WalkPasses(OutputOption option, const ProgressReport& progress, Visit&& visit) {
  const auto ranges = PassRanges(option);
  // Counted apart from the row index, since the first pass reports from 1 whatever its first row
  // is.
  int value = 1;
  for (std::size_t pass = 0; pass < ranges.size(); ++pass) {
    if (pass > 0) value = ranges[pass].first;
    if (progress) progress(value);
    for (int i = ranges[pass].first; i <= ranges[pass].last; ++i) {
      visit(i);
      ++value;
      if (progress) progress(value);
    }
  }
}

std::u16string ConvertLiteral(const DictionaryTable& table, std::u16string_view text,
                              OutputOption option, const ProgressReport& progress) {
  const ConversionSteps& steps = StepsFor(table, option);
  std::u16string out = steps.Prepare(text);
  auto next = steps.Schedule().begin();
  WalkPasses(option, progress, [&](int i) {
    // The iterator outlives each visit, so a step runs once, at the first visited position not
    // below its own: one set before 101201 runs ahead of row 101201.
    for (; next != steps.Schedule().end() && next->beforePosition <= i; ++next) {
      steps.Run(next->step, out);
    }
    ApplyRowInPlace(out, table.DicFrom[i], table.DicTo[i], EndingControlWord(table.DicTo[i]));
  });
  // Must follow the last row, which could otherwise take restored bars for markup.
  steps.Finish(out);
  return out;
}

void PrepareConversion(const DictionaryTable& table, OutputOption option) {
  EngineFor(table, option).PrepareLongLines();
}

void Convert(const DictionaryTable& table, std::u16string_view text, OutputOption option,
             DocumentSink& sink, const UnitsDone& done) {
  EngineFor(table, option).Run(text, sink, done);
}

void Convert(const DictionaryTable& table, TextSource& source, OutputOption option,
             DocumentSink& sink, const UnitsDone& done) {
  EngineFor(table, option).Run(source, sink, done);
}

std::u16string Convert(const DictionaryTable& table, std::u16string_view text, OutputOption option) {
  return EngineFor(table, option).Run(text);
}

}  // namespace quillet
