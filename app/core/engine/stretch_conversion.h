// Converting a stretch: the option's rows, built once as the engine is, are
// applied to it (ConvertLine), and the document is written from what they
// leave, through the tail (expansion_tail.h) or the finishing step. The state
// a stretch needs and leaves lies here too.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <queue>
#include <string>
#include <utility>
#include <vector>

#include "app/core/engine/expansion_tail.h"
#include "app/core/engine/fast_engine.h"
#include "app/core/engine/hanzi_pairs.h"
#include "app/core/engine/segmented_line.h"

namespace quillet {

// What converting a stretch needs besides its text, kept from one stretch to
// the next by the thread that converts them.
struct FastEngine::Scratch {
  std::vector<std::uint32_t> count = std::vector<std::uint32_t>(kUnits, 0);
  std::vector<bool> keyed = std::vector<bool>(kUnits, false);  // rows of this key queued
  std::vector<char16_t> touched;
  std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<>> queue;
  SegmentedLine line;
  std::vector<std::size_t> starts;
  HanziPairSet pairs;
  bool pairsValid = false;  // pairs holds every pair of the line
  int pairRebuilds = 0;
  std::u16string text;
};

struct FastEngine::Flow {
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

struct FastEngine::Converted {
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

}  // namespace quillet
