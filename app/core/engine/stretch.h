// A stretch on its way through the pipeline: its text as the reader hands it
// out (Stretch), the flow it may belong to (Flow), and its document once
// converted (Converted), which the joiner joins to its neighbours'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/core/engine/expansion_tail.h"

namespace quillet {

// A stretch converted on its own, and what joining it to its neighbours
// needs.
struct Converted {
  std::string bytes;
  std::u16string pretail;  // with a tail: the line before it
  ExpansionTail::Expanded expanded;
  // Per row whose replace ends in a control word: the stretch's first unit
  // before the row acts (-1: the stretch is empty), and whether an
  // occurrence ended at the stretch's end.
  std::vector<std::int32_t> firstUnits;
  std::vector<bool> endsWith;
  std::uint64_t end = 0;  // where the stretch's text ends in the source
};

// A part of a line that no border cuts, converted as a stream of stretches:
// what each stretch leaves the next.
struct Flow {
  // What a row held back at the end of the last stretch, by row.
  std::vector<std::pair<std::uint32_t, std::u16string>> held;
  // The rows whose replace, ending in a control word, ended the last
  // stretch: the next one's first unit decides on its space.
  std::vector<std::uint32_t> spaces;
  // Stretches of the flow are converted in order.
  std::size_t next = 0;
  // The last few stretches converted: what came in and what came out, so
  // that a stretch that comes in as one before did converts as it did (a
  // run of one unit repeated converts in the same few ways over and over).
  struct Seen {
    std::vector<std::pair<std::uint32_t, std::u16string>> held;
    std::vector<std::uint32_t> spaces;
    std::u16string text;
    bool last;
    std::shared_ptr<Converted> out;
    std::vector<std::pair<std::uint32_t, std::u16string>> heldAfter;
    std::vector<std::uint32_t> spacesAfter;
  };
  std::deque<Seen> seen;
};

// A stretch the reader hands out, of a flow or not.
struct Stretch {
  std::u16string text;
  std::uint64_t end = 0;       // where its text ends in the source
  std::shared_ptr<Flow> flow;  // the flow it belongs to, if any
  std::size_t index = 0;       // its place in the flow
  bool last = true;            // the flow's last stretch
};

}  // namespace quillet
