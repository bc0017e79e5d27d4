// The cut rule. A long line is converted in stretches, each on its own,
// where the rows can never act across the border between two stretches.
// Every character of the text stays its own group of units as the rows
// rewrite it (an "atom"); a row acts across two atoms only where its find
// holds their characters side by side (a word and its neighbour), or where
// it holds structure that joins an atom to whatever stands beside it.
// Cutting anywhere else gives exactly the text that converting the whole
// line gives, and keeps the cost of a long line growing with its length.
//
// What a character may stand for is followed row by row, in order: a row
// that replaces every unit of a kind leaves none of it behind, so a find
// further on can only meet the characters that the rows before it turned
// into its units. A border is refused only where some find could stand
// there in full: its characters side by side, and, as far as the find holds
// them, the characters before and after them (a word row for "打哈哈" does
// not keep a run of "哈" from being cut).
//
// Spaces: the one row that finds a space deletes every space, and no row
// before it finds one, so a run of spaces acts as one space (the engine
// keeps one), no row before that row acts across it, and the rows after it
// see the characters on either side of the run as neighbours.
//
// The rows that the engine applies while it writes (expansion_tail.h), and
// the delimiter that a replace ending in a control word takes from the unit
// after it, are left to the writer, which joins the stretches' documents
// (document_joiner.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/dictionary_table.h"
#include "app/core/engine/built_once.h"
#include "app/core/engine/passes.h"

namespace quillet {

// The position of the option's row that deletes every space, when it is the
// only row that finds a space, finds nothing else and no step runs before
// it; 0 otherwise (then spaces are never cut at and runs are kept whole).
int SpaceDeletingRow(const DictionaryTable& table, OutputOption option);

class CutRule {
 public:
  // Rows from `writtenFrom` on (when it is above 0) are applied as the
  // document is written and are not looked at here. `spaceRow` is the row
  // that deletes spaces when runs of spaces are kept as one (0: spaces are
  // never cut at). With `endingsJoined` the writer gives a replace ending in
  // a control word its space (else no border is taken after such a find).
  CutRule(const DictionaryTable& table, OutputOption option, int writtenFrom, int spaceRow,
          bool endingsJoined);

  // The most characters of a find's context looked at on either side.
  static constexpr std::size_t kContext = 8;
  // The most units CanCutAt reads on either side of a border: the context,
  // a space and a word separator before each of its characters.
  static constexpr std::size_t kReach = 3 * kContext + 2;

  // Whether a prepared line (runs of spaces kept as one space) may be cut
  // before text[at], 0 < at < text.size(). `text` is a part of the line;
  // `starts` and `ends` tell whether it starts at the line's start and ends
  // at its end: what lies beyond an open end is taken to be anything.
  bool CanCutAt(std::u16string_view text, std::size_t at, bool starts, bool ends) const;

 private:
  // Characters that may stand around a pair of neighbours for a find to act
  // across them: charsets_ indexes, nearest first, left then right.
  struct Pattern {
    bool skipSpaces;      // the find comes after the space row
    bool skipSeparators;  // the find comes after the word separators are taken out
    std::uint8_t left;
    std::uint8_t right;
    std::uint32_t first;  // into tokens_
  };
  static constexpr std::uint32_t kAlways = 0xFFFFFFFF;      // no context: any time
  static constexpr std::uint32_t kAlwaysLate = 0xFFFFFFFE;  // no context: after the space row

  bool PairBlocked(std::u16string_view text, std::size_t x, std::size_t y, bool acrossSpace,
                   bool starts, bool ends) const;
  bool Matches(const Pattern& pattern, std::u16string_view text, std::size_t x, std::size_t y,
               bool starts, bool ends) const;
  bool InSet(std::uint32_t set, char16_t unit) const;

  int spaceRow_ = 0;
  // (before << 48) | (after << 32) | pattern index, sorted.
  std::vector<std::uint64_t> pairs_;
  std::vector<Pattern> patterns_;
  std::vector<std::uint32_t> tokens_;
  std::vector<std::u16string> charsets_;  // sorted units
  // The last row position at which structure of a find may join a unit to
  // what stands after (before) it; 0 for none.
  std::vector<std::int32_t> noCutAfter_;
  std::vector<std::int32_t> noCutBefore_;
};

// An engine's cut rule, worked out once by whichever asks first: the engine
// as it is built, on a thread of its own, or the first border looked at
// (where working it out failed, for want of memory, the next ask tries again).
class LazyCutRule {
 public:
  LazyCutRule(const DictionaryTable& table, OutputOption option, int writtenFrom, int spaceRow,
              bool endingsJoined)
      : table_(table),
        option_(option),
        writtenFrom_(writtenFrom),
        spaceRow_(spaceRow),
        endingsJoined_(endingsJoined) {}

  // Inline: the reader asks at every border it looks at.
  const CutRule& Get() const {
    return rule_.Get([&] {
      return std::make_unique<CutRule>(table_, option_, writtenFrom_, spaceRow_, endingsJoined_);
    });
  }

 private:
  const DictionaryTable& table_;
  OutputOption option_;
  int writtenFrom_;
  int spaceRow_;
  bool endingsJoined_;
  BuiltOnce<CutRule> rule_;
};

}  // namespace quillet
