// Reads the text, prepares it and cuts it into stretches: whole lines with
// their breaks, together until a stretch holds at least the stretch length
// (no find holds a line break, so lines converted together convert as each
// alone), and long lines cut where no row can act across. A part of a line
// that no border cuts for long is handed out as a flow: stretches of a fixed
// length converted one after another, each taking what the one before held
// back, up to the next border that may be cut or the line's end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/core/engine/conversion_steps.h"
#include "app/core/engine/cut_rule.h"
#include "app/core/engine/passes.h"
#include "app/core/engine/stretch.h"
#include "app/core/engine/text_source.h"

namespace quillet {

// A part of a line that no border cuts for `after` units (0: the reader
// decides) is handed out as a flow of stretches of `stretch` units; with
// `toLineEnd` a flow goes on to its line's end (for tests).
struct Flows {
  std::size_t stretch = 1024;  // made a whole number of a run's unit
  std::size_t after = 0;
  bool toLineEnd = false;
};

class StretchReader {
 public:
  // Lines are cut into stretches of about `stretch` units where the cut rule
  // allows; with `oneSpace` a run of spaces is prepared as one space.
  StretchReader(TextSource& source, const ConversionSteps& steps, OutputOption option,
                bool oneSpace, const LazyCutRule& cutRule, std::size_t stretch, const Flows& flows)
      : source_(source),
        preparer_(steps, option, oneSpace),
        cutRule_(cutRule),
        stretch_(stretch),
        flows_(flows) {}

  // The next stretch; false at the end of the text.
  bool Next(Stretch& stretch);
  // The next stretches, appended to `ahead` until they hold `units` units;
  // true when they are the whole text.
  bool NextUnits(std::size_t units, std::deque<Stretch>& ahead);

  std::uint64_t Read() const { return read_; }

 private:
  // Units of context kept before a stretch, and units looked ahead of a
  // border: what CanCutAt reads, with a space between any two.
  static constexpr std::size_t kKeep = CutRule::kReach + 2;

  static bool IsBreak(char16_t u) { return u == u'\r' || u == u'\n'; }
  // The longest unit whose runs a flow's stretches keep whole.
  static constexpr std::size_t kLongestPeriod = 256;

  bool Fill();
  // Whether the border before text_[i] inside a line may be cut, or -1 when
  // more text must be read first.
  int Border(std::size_t i);
  // Cuts before text_[i] where the border allows: 1 when it did, 0 when the
  // border holds, -1 when more text must be read first (scanning resumes at i).
  int CutAt(std::size_t i, Stretch& stretch);
  bool Cut(Stretch& stretch);
  // A flow's next stretch: up to a line break or a border that may be cut,
  // if one comes within a flow stretch's length, else of that length.
  bool CutFlow(Stretch& stretch);
  // Hands out text_[base_, at) and keeps a little of it as context.
  void Take(std::size_t at, Stretch& stretch, bool last);

  TextSource& source_;
  StreamPreparer preparer_;
  const LazyCutRule& cutRule_;
  const std::size_t stretch_;
  const Flows flows_;
  std::u16string block_;
  std::uint64_t read_ = 0;  // units read from the source
  bool ended_ = false;
  std::u16string text_;  // prepared: context, then the stretch being formed
  std::vector<std::uint64_t> ends_;  // per unit of text_: where it ends in the source
  std::size_t base_ = 0;     // the stretch being formed starts here
  std::size_t scanned_ = 0;  // borders before this one have been looked at
  std::ptrdiff_t lineStart_ = 0;  // the line being read starts here (may be before text_)
  bool startsLine_ = true;        // text_ starts at a line's start
  std::shared_ptr<Flow> flow_;    // the flow being handed out
  std::size_t flowIndex_ = 0;
  std::size_t flowStretch_ = 1;   // the length of its stretches
};

}  // namespace quillet
