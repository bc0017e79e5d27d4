// Joins the stretches' documents in order and hands them to the sink:
// - a replace ending in a control word at a stretch's end gets its space
//   when the next stretch's unit would extend the word (the rows write the
//   space after the replace, and no later row finds a space there);
// - with a tail, the expansions of two stretches are written as one where
//   an expansion stands across their border, and the later rows are applied
//   to the whole document as it goes (ExpansionTail::Stream).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "app/core/engine/control_words.h"
#include "app/core/engine/conversion_rows.h"
#include "app/core/engine/conversion_steps.h"
#include "app/core/engine/document_sink.h"
#include "app/core/engine/expansion_tail.h"
#include "app/core/engine/stretch.h"
#include "app/core/engine/text_source.h"

namespace quillet {

class DocumentJoiner {
 public:
  // `done` is told how much of the text has its document handed on.
  DocumentJoiner(DocumentSink& sink, const UnitsDone& done, const ConversionRows& rows,
                 const ConversionSteps& steps, const ExpansionTail& tail);

  // The next stretch's document.
  void Take(Converted& c);
  // The end of the text, `total` units long.
  void Finish(std::uint64_t total);

 private:
  void Expand(Converted& c);
  // Tells how much of the text has its document handed on: every stretch
  // before the first whose bytes may still be held.
  void Done();

  DocumentSink& sink_;
  const UnitsDone& done_;
  const ConversionRows& rows_;
  const ConversionSteps& steps_;
  const ExpansionTail& tail_;
  std::unique_ptr<ExpansionTail::Stream> stream_;
  std::vector<std::pair<std::int32_t, ControlWordEnd>> pending_;
  Converted held_;
  bool holding_ = false;
  std::uint64_t heldNumber_ = 0;
  std::uint64_t next_ = 0;
  std::deque<std::uint64_t> ends_;  // per stretch from first_ on: where its text ends
  std::uint64_t first_ = 0;
  std::uint64_t reported_ = 0;  // stretches before this one have been reported
  std::uint64_t value_ = 0;     // the last value told
};

}  // namespace quillet
