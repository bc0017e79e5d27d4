#include "app/core/engine/fast_engine.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <new>
#include <system_error>
#include <thread>

#include "app/core/engine/built_for_table.h"
#include "app/core/engine/document_joiner.h"
#include "app/core/engine/hold_index.h"
#include "app/core/engine/stretch_conversion.h"
#include "app/core/engine/stretch_reader.h"

namespace quillet {

namespace {

// A text whose first stretches hold all of it within this many units is
// converted in the calling thread, without threads.
constexpr std::size_t kShortText = 4096;

}  // namespace

FastEngine::FastEngine(const DictionaryTable& table, OutputOption option, std::size_t stretch)
    : FastEngine(table, option, stretch, Flows()) {}

FastEngine::FastEngine(const DictionaryTable& table, OutputOption option, std::size_t stretch,
                       Flows flows)
    : table_(table),
      option_(option),
      stretch_(stretch),
      flows_(flows),
      steps_(StepsFor(table, option)),
      tail_(table, option) {
  // How many finds hold each unit: the fewer, the better a key it makes.
  std::vector<std::uint32_t> findsHolding(kUnits, 0);
  // The rows that can change a text, in order; a text step is held as minus
  // one minus its index in the schedule.
  std::vector<int> positions;
  const auto schedule = steps_.Schedule();
  std::size_t nextStep = 0;
  for (const PassRange& pass : PassRanges(option)) {
    for (int i = pass.first; i <= pass.last; ++i) {
      for (; nextStep < schedule.size() && schedule[nextStep].beforePosition <= i; ++nextStep) {
        positions.push_back(-1 - static_cast<int>(nextStep));
      }
      const std::u16string& find = table.DicFrom[i];
      if (find.empty() || find == table.DicTo[i]) continue;
      if (tail_.FirstRow() > 0 && i >= tail_.FirstRow()) continue;  // applied as lines are written
      positions.push_back(i);
      std::u16string distinct = find;
      std::sort(distinct.begin(), distinct.end());
      distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
      for (char16_t u : distinct) ++findsHolding[u];
    }
  }
  // Runs of spaces are kept as one space where the row that deletes them
  // comes before every step that could see them (taking out the word
  // separators sees none).
  spaceRow_ = SpaceDeletingRow(table, option);
  // The joiner gives a replace ending in a control word at a stretch's end
  // its space; that is what the rows give where no row after it finds a
  // space (but the row that deletes every space).
  bool afterEnding = false;
  for (int position : positions) {
    if (position <= 0) continue;
    if (afterEnding && position != spaceRow_ &&
        table.DicFrom[position].find(u' ') != std::u16string::npos) {
      endingsJoined_ = false;
    }
    if (EndingControlWord(table.DicTo[position]) != ControlWordEnd::kNone) afterEnding = true;
  }
  for (const ConversionSteps::Scheduled& step : schedule) {
    if (step.step != ConversionSteps::Step::kRemoveWordSeparators &&
        step.beforePosition <= spaceRow_) {
      spaceRow_ = 0;
    }
  }

  // Where long lines may be cut is worked out while the rows are built, on a
  // thread of its own where the system gives one (it needs only what is
  // known by now).
  std::thread borders;
  try {
    borders = std::thread([this] {
      try {
        Borders();
      } catch (...) {
        // Worked out again where it is needed, and failing there.
      }
    });
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  try {
    BuildRows(table, positions, findsHolding);
  } catch (...) {
    if (borders.joinable()) borders.join();
    throw;
  }
  if (borders.joinable()) borders.join();
}

FastEngine::~FastEngine() = default;

void FastEngine::Run(TextSource& source, DocumentSink& sink, const UnitsDone& done) const {
  Reader reader(*this, source);
  Joiner joiner(*this, sink, done);
  // The first stretches: a short text is converted here, without threads,
  // and so is any text where no thread can be started.
  std::deque<Handed> ahead;
  const bool shortText = reader.NextUnits(kShortText, ahead);
  if (shortText || !ConvertOnThreads(reader, joiner, ahead)) ConvertHere(reader, joiner, ahead);
}

void FastEngine::ConvertHere(Reader& reader, Joiner& joiner, std::deque<Handed>& ahead) const {
  Scratch scratch;
  Converted converted;
  for (Handed& stretch : ahead) {
    ConvertHanded(stretch, scratch, converted);
    joiner.Take(converted);
  }
  ahead.clear();
  Handed stretch;
  while (reader.Next(stretch)) {
    ConvertHanded(stretch, scratch, converted);
    joiner.Take(converted);
  }
  joiner.Finish(reader.Read());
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
