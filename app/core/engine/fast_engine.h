// The conversion engine the program uses. It gives exactly the text that
// applying every row of the passes to the whole text gives, but only does the
// work that can change something:
// - no find text holds a CR or LF, so no occurrence crosses a line break:
//   the text is read and prepared as it comes (conversion_steps.h), and
//   converted in stretches of a few hundred units, short lines together and
//   long lines cut where no row can act across (cut_rule.h), in parallel;
//   the stretches' documents are joined and handed on in order as they are
//   done, so memory does not grow with the text;
// - a row can only match where every code unit of its find is present, so each
//   stretch keeps exact counts of its code units, and a row is only looked at
//   once the rarest unit of its find (its key) has appeared in the stretch;
// - a stretch is held as short segments, each with a summary of the units it
//   holds, so a search only reads the segments that can hold the key, and a
//   replacement only rewrites the segments it touches;
// - empty rows and rows whose replace equals their find change nothing;
// - the second option's last rows are applied as a stretch is written
//   (expansion_tail.h), those that find expanded text over the whole
//   document as it is handed on.
// The steps around the rows (conversion_steps.h) run on a stretch as a whole.
//
// Run's pipeline, a file for each step: stretch_reader.* reads, prepares and
// cuts the text; stretch_conversion.* builds the rows and converts a stretch
// through them (ConvertLine); converting_ring.cpp converts stretches on
// threads of their own; document_joiner.* joins their documents in order and
// hands them on, through the tail.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/dictionary_table.h"
#include "app/core/engine/built_once.h"
#include "app/core/engine/control_words.h"
#include "app/core/engine/conversion_steps.h"
#include "app/core/engine/document_sink.h"
#include "app/core/engine/expansion_tail.h"
#include "app/core/engine/passes.h"
#include "app/core/engine/cut_rule.h"
#include "app/core/engine/text_source.h"

namespace quillet {

class FastEngine {
 public:
  // A line is cut into stretches of about `stretch` units where no row can
  // act across (cut_rule.h).
  // That length by default: long enough that a stretch's set-up is small
  // against its conversion, short enough that its line stays short (the
  // second option's lines grow far more as they are converted).
  static constexpr std::size_t StretchFor(OutputOption option) {
    return option == OutputOption::PinyinFont ? 512 : 256;
  }
  // A part of a line that no border cuts for `after` units (0: the engine
  // decides) is converted as a flow of stretches of `stretch` units; with
  // `toLineEnd` a flow goes on to its line's end (for tests).
  struct Flows {
    std::size_t stretch = 1024;  // made a whole number of a run's unit
    std::size_t after = 0;
    bool toLineEnd = false;
  };
  FastEngine(const DictionaryTable& table, OutputOption option, std::size_t stretch, Flows flows);
  FastEngine(const DictionaryTable& table, OutputOption option, std::size_t stretch);
  FastEngine(const DictionaryTable& table, OutputOption option)
      : FastEngine(table, option, StretchFor(option)) {}
  ~FastEngine();

  // Converts the text through every step and every pass of the option and
  // hands the document to the sink in order, reading the text as it goes;
  // stretches are converted in parallel while earlier ones are written. The
  // document is ASCII: every other character is written as an RTF escape.
  // `done` is told, from this thread, each time document bytes are handed to
  // the sink, how many units of the text have their document handed over.
  // A failure in any thread (the source's, the sink's, memory running out)
  // reaches the caller once every thread has ended.
  void Run(TextSource& source, DocumentSink& sink, const UnitsDone& done = {}) const;
  void Run(std::u16string_view text, DocumentSink& sink, const UnitsDone& done = {}) const;
  // The whole document at once.
  std::u16string Run(std::u16string_view text) const;

  // Where long lines may be cut, worked out by the constructor; here only
  // where that failed (for want of memory), so that it fails here.
  void PrepareLongLines() const { Borders(); }

  struct Row {
    std::u16string_view find;
    std::u16string_view replace;
    std::uint32_t keyOffset;  // index in find of its rarest code unit
    std::int32_t batch = -1;  // >= 0: this step applies that batch instead
    std::int32_t step = -1;   // >= 0: this step runs that scheduled text step instead
    ControlWordEnd ending = ControlWordEnd::kNone;  // how the replace ends
    std::int32_t endingIndex = -1;  // >= 0: its place among the rows whose replace ends so
    // The pairs of Chinese characters the find needs next to each other:
    // pairs_[pairStart .. pairStart + pairCount).
    std::uint32_t pairStart = 0;
    std::uint32_t pairCount = 0;
    bool changesHanzi = false;  // its replace holds other Chinese characters than its find
  };

  // A run of rows that each find one code unit, none finding a unit that an
  // earlier one writes: applying them one after another is the same as
  // replacing each unit of the text by the replace of the first row that
  // finds it, which one pass does.
  struct Batch {
    std::array<std::uint64_t, 4> finds;    // summary of the units found
    std::array<std::uint64_t, 4> written;  // summary of the units written
    std::vector<std::int32_t> slot;        // per unit: index into replaces, or -1
    std::vector<std::u16string_view> replaces;
    bool changesHanzi = false;
  };

  // A stretch converted on its own, and what joining it to its neighbours
  // needs (stretch_conversion.h).
  struct Converted;
  // A part of a line that no border cuts, converted as a stream of stretches.
  struct Flow;

 private:
  // Every code unit a find may hold.
  static constexpr std::size_t kUnits = 0x10000;

  struct Scratch;
  class Reader;
  class Joiner;
  class Ring;
  class HoldIndex;
  // Leaves the converted line in scratch.line; returns whether it holds a
  // unit that the finishing step changes. A stretch of a flow takes what the
  // stretch before held back and, unless it is the last, holds back what may
  // begin an occurrence with the next.
  bool ConvertLine(std::u16string_view text, Scratch& scratch, Converted& out, Flow* flow = nullptr,
                   bool last = true) const;
  void ConvertStretch(std::u16string_view text, Scratch& scratch, Converted& out,
                      Flow* flow = nullptr, bool last = true) const;
  // A stretch the reader hands out, of a flow or not.
  struct Handed;
  void ConvertHanded(Handed& stretch, Scratch& scratch, Converted& out) const;
  // The stretches `ahead`, then the rest of the reader's, converted and
  // joined: on threads of their own, joined here (false, nothing taken,
  // where no thread could be started), or all in this thread.
  bool ConvertOnThreads(Reader& reader, Joiner& joiner, std::deque<Handed>& ahead) const;
  void ConvertHere(Reader& reader, Joiner& joiner, std::deque<Handed>& ahead) const;

  // The rows, batches and keys of the option's rows that can change a text.
  void BuildRows(const DictionaryTable& table, const std::vector<int>& positions,
                 const std::vector<std::uint32_t>& findsHolding);
  // Where long lines may be cut, worked out as the engine is built.
  const CutRule& Borders() const;
  // The rows by the starts of their finds, worked out when the first flow comes.
  const HoldIndex& Holds() const;

  const DictionaryTable& table_;
  OutputOption option_;
  std::size_t stretch_;
  Flows flows_;
  const ConversionSteps& steps_;
  ExpansionTail tail_;  // the last rows, applied as a line is written
  int spaceRow_ = 0;    // > 0: the row that deletes spaces; a run of spaces is kept as one
  bool endingsJoined_ = true;  // the joiner gives a replace ending in a control word its space
  BuiltOnce<CutRule> borders_;
  BuiltOnce<HoldIndex> holds_;
  std::vector<Row> rows_;  // the option's rows that can change a text, in order
  std::vector<Batch> batches_;
  std::vector<std::uint32_t> pairs_;
  std::uint32_t lastPairRow_ = 0;  // the last row that needs a pair
  std::vector<std::uint32_t> stepRows_;  // the rows that run text steps
  // The rows whose replace ends in a control word, in order: the unit after
  // an occurrence at a stretch's end is the next stretch's, which the joiner
  // looks at.
  std::vector<std::uint32_t> endingRows_;
  // Rows by key unit, in order: rowsByKey_[keyStart_[u] .. keyStart_[u + 1]).
  std::vector<std::uint32_t> keyStart_;
  std::vector<std::uint32_t> rowsByKey_;
};

// Inline: the reader asks at every border it looks at.
inline const CutRule& FastEngine::Borders() const {
  return borders_.Get([&] {
    return std::make_unique<CutRule>(table_, option_, tail_.FirstRow(), spaceRow_, endingsJoined_);
  });
}

// The engine for a loaded table and an option, built on first use and kept.
const FastEngine& EngineFor(const DictionaryTable& table, OutputOption option);

}  // namespace quillet
