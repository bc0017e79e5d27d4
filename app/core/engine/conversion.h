// The conversion: the symbol, annotation and document passes of one output
// option applied to a text, row after row in position order, with the steps
// that keep the user's text whole (conversion_steps.h).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "app/core/dictionary_table.h"
#include "app/core/engine/document_sink.h"
#include "app/core/engine/passes.h"
#include "app/core/engine/text_source.h"

namespace quillet {

// Receives the progress value as the literal driver sets it: 1 before the
// passes, the first position of the annotation and document passes before
// each of them, and one more after every visited position.
using ProgressReport = std::function<void(int value)>;

// Applies every row of every pass to the whole text, one row at a time: the
// reference that the fast engine must match byte for byte.
std::u16string ConvertLiteral(const DictionaryTable& table, std::u16string_view text,
                              OutputOption option, const ProgressReport& progress = {});

// The conversion the program uses: the document, in code page 936, handed
// to the sink as it comes (it is ASCII: every other character is written as
// an RTF escape). `done` learns, on the calling thread, how many units of
// the text have their document in the sink (ProgressValues turns that into
// the progress value).
void Convert(const DictionaryTable& table, std::u16string_view text, OutputOption option,
             DocumentSink& sink, const UnitsDone& done = {});

// The same for a text read as it is converted (lines break at CR LF), so
// that memory does not grow with the text. `done` is told, from this thread,
// each time document bytes are handed to the sink, how many units of the
// text have their document handed over. A failure in reading, converting
// or writing reaches the caller once every thread has ended.
void Convert(const DictionaryTable& table, TextSource& source, OutputOption option,
             DocumentSink& sink, const UnitsDone& done = {});

// Builds what a conversion with the option needs (it is kept), so that it
// can be done ahead, while the text is still being read.
void PrepareConversion(const DictionaryTable& table, OutputOption option);

// The same, the whole document at once.
std::u16string Convert(const DictionaryTable& table, std::u16string_view text,
                       OutputOption option);

}  // namespace quillet
