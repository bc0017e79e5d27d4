#include "app/core/engine/fast_engine.h"

#include <deque>
#include <new>
#include <system_error>
#include <thread>

#include "app/core/engine/built_for_table.h"
#include "app/core/engine/converting_ring.h"
#include "app/core/engine/document_joiner.h"
#include "app/core/engine/stretch.h"

namespace quillet {

namespace {

// A text whose first stretches hold all of it within this many units is
// converted in the calling thread, without threads.
constexpr std::size_t kShortText = 4096;

// The rows, built while the cut rule is worked out on a thread of its own,
// where the system gives one (it needs only the rows' order).
ConversionRows RowsBesideCutRule(const DictionaryTable& table, const RowOrder& order,
                                 const LazyCutRule& cutRule) {
  std::thread borders;
  try {
    borders = std::thread([&cutRule] {
      try {
        cutRule.Get();
      } catch (...) {
        // Worked out again where it is needed, and failing there.
      }
    });
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  try {
    ConversionRows rows(table, order);
    if (borders.joinable()) borders.join();
    return rows;
  } catch (...) {
    if (borders.joinable()) borders.join();
    throw;
  }
}

// The stretches `ahead`, then the rest of the reader's, converted and joined
// in this thread.
void ConvertHere(StretchReader& reader, const StretchConverter& converter, DocumentJoiner& joiner,
                 std::deque<Stretch>& ahead) {
  StretchConverter::Scratch scratch;
  Converted converted;
  for (Stretch& stretch : ahead) {
    converter.Convert(stretch, scratch, converted);
    joiner.Take(converted);
  }
  ahead.clear();
  Stretch stretch;
  while (reader.Next(stretch)) {
    converter.Convert(stretch, scratch, converted);
    joiner.Take(converted);
  }
  joiner.Finish(reader.Read());
}

}  // namespace

FastEngine::FastEngine(const DictionaryTable& table, OutputOption option, std::size_t stretch)
    : FastEngine(table, option, stretch, Flows()) {}

FastEngine::FastEngine(const DictionaryTable& table, OutputOption option, std::size_t stretch,
                       Flows flows)
    : option_(option),
      stretch_(stretch),
      flows_(flows),
      steps_(StepsFor(table, option)),
      tail_(table, option),
      order_(table, option, steps_, tail_.FirstRow()),
      cutRule_(table, option, tail_.FirstRow(), order_.SpaceRow(), order_.EndingsJoined()),
      converter_(RowsBesideCutRule(table, order_, cutRule_), steps_, tail_) {}

void FastEngine::Run(TextSource& source, DocumentSink& sink, const UnitsDone& done) const {
  StretchReader reader(source, steps_, option_, order_.SpaceRow() > 0, cutRule_, stretch_, flows_);
  DocumentJoiner joiner(sink, done, converter_.Rows(), steps_, tail_);
  // The first stretches: a short text is converted here, without threads,
  // and so is any text where no thread can be started.
  std::deque<Stretch> ahead;
  const bool shortText = reader.NextUnits(kShortText, ahead);
  if (shortText || !ConvertingRing(reader, converter_, joiner, ahead).Run()) {
    ConvertHere(reader, converter_, joiner, ahead);
  }
}

void FastEngine::Run(std::u16string_view text, DocumentSink& sink, const UnitsDone& done) const {
  StringSource source(text);
  Run(source, sink, done);
}

std::u16string FastEngine::Run(std::u16string_view text) const {
  StringSink sink;
  Run(text, sink);
  return std::u16string(sink.Bytes().begin(), sink.Bytes().end());
}

const FastEngine& EngineFor(const DictionaryTable& table, OutputOption option) {
  return BuiltFor<FastEngine>(table, option);
}

}  // namespace quillet
