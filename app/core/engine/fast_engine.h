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
// The engine builds the rows (conversion_rows.h) and the cut rule once, and
// Run composes the pipeline's steps, each a class of its own that is handed
// what it uses: StretchReader (stretch_reader.h) reads, prepares and cuts the
// text; StretchConverter (stretch_conversion.h) converts a stretch through
// the rows; ConvertingRing (converting_ring.h) converts stretches on threads
// of their own; DocumentJoiner (document_joiner.h) joins their documents in
// order and hands them on, through the tail. What passes between them, a
// stretch and its document, is in stretch.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "app/core/dictionary_table.h"
#include "app/core/engine/conversion_rows.h"
#include "app/core/engine/conversion_steps.h"
#include "app/core/engine/cut_rule.h"
#include "app/core/engine/document_sink.h"
#include "app/core/engine/expansion_tail.h"
#include "app/core/engine/passes.h"
#include "app/core/engine/stretch_conversion.h"
#include "app/core/engine/stretch_reader.h"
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
  // How a part of a line that no border cuts is converted as a flow of
  // stretches (stretch_reader.h).
  using Flows = quillet::Flows;
  FastEngine(const DictionaryTable& table, OutputOption option, std::size_t stretch, Flows flows);
  FastEngine(const DictionaryTable& table, OutputOption option, std::size_t stretch);
  FastEngine(const DictionaryTable& table, OutputOption option)
      : FastEngine(table, option, StretchFor(option)) {}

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
  void PrepareLongLines() const { cutRule_.Get(); }

 private:
  // Built in this order: the rows' order tells the cut rule what it needs,
  // and the cut rule is worked out on a thread of its own while the rows are
  // built.
  OutputOption option_;
  std::size_t stretch_;
  Flows flows_;
  const ConversionSteps& steps_;
  ExpansionTail tail_;  // the last rows, applied as a line is written
  RowOrder order_;  // also tells the reader whether runs of spaces are kept as one
  LazyCutRule cutRule_;
  StretchConverter converter_;  // with the rows
};

// The engine for a loaded table and an option, built on first use and kept.
const FastEngine& EngineFor(const DictionaryTable& table, OutputOption option);

}  // namespace quillet
