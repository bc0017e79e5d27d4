// Helpers for the tests of word correction rows: splitting a run into its
// units, running the passes over a short text, and showing the result
// compactly ("打dǎ 发fa |，|").
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/engine/passes.h"
#include "app/core/engine/row_application.h"
#include "tests/support/test_support.h"

namespace quillet::testing {

// One unit of a run: an annotated unit "|^r#X_|" (or a bare group "^r#X_"),
// a plain unit "|X|", or a bare character.
struct RunUnit {
  std::u16string character;
  std::u16string reading;
  bool annotated = false;
  bool barred = false;
  bool operator==(const RunUnit&) const = default;
};

inline std::vector<RunUnit> Units(std::u16string_view run) {
  std::vector<RunUnit> units;
  size_t i = 0;
  while (i < run.size()) {
    const bool barred = run[i] == u'|';
    const size_t start = barred ? i + 1 : i;
    if (start < run.size() && run[start] == u'^') {
      const size_t hash = run.find(u'#', start);
      const size_t end = run.find(u'_', hash == std::u16string_view::npos ? start : hash);
      if (hash != std::u16string_view::npos && end != std::u16string_view::npos &&
          (!barred || (end + 1 < run.size() && run[end + 1] == u'|'))) {
        units.push_back({std::u16string(run.substr(hash + 1, end - hash - 1)),
                         std::u16string(run.substr(start + 1, hash - start - 1)), true, barred});
        i = end + (barred ? 2 : 1);
        continue;
      }
    }
    if (barred && i + 2 < run.size() && run[i + 2] == u'|') {
      units.push_back({std::u16string(1, run[i + 1]), u"", false, true});
      i += 3;
      continue;
    }
    units.push_back({std::u16string(1, run[i]), u"", false, false});
    ++i;
  }
  return units;
}

// The characters of a run's units, without readings or bars.
inline std::u16string Characters(std::u16string_view run) {
  std::u16string out;
  for (const RunUnit& unit : Units(run)) out += unit.character;
  return out;
}

// "打dǎ 发fa |，| !" for a run of units.
inline std::string Compact(std::u16string_view text) {
  std::string out;
  for (const RunUnit& unit : Units(text)) {
    if (!out.empty()) out += ' ';
    if (unit.annotated) {
      out += S(unit.character) + S(unit.reading);
    } else if (unit.barred) {
      out += "|" + S(unit.character) + "|";
    } else {
      out += S(unit.character);
    }
  }
  return out;
}

// The symbol pass of the option, then the annotation pass up to `last`.
inline std::string Annotate(std::string_view text, OutputOption option,
                            int last = kLastAnnotationRow) {
  return Compact(AnnotationPass(U(text), option, last));
}

// Expects Annotate to make `font` of the text in the first option and
// `field` in the second.
inline void ExpectAnnotated(const char* text, const char* font, const char* field) {
  EXPECT_EQ(Annotate(text, OutputOption::PinyinFont), font) << text;
  EXPECT_EQ(Annotate(text, OutputOption::PhoneticField), field) << text;
}

// A text and what Annotate makes of it in either output option.
struct AnnotationCase {
  const char* text;
  const char* expected;
};

inline void ExpectAnnotatedAlike(std::span<const AnnotationCase> cases) {
  for (const AnnotationCase& c : cases) ExpectAnnotated(c.text, c.expected, c.expected);
}

// A text and what Annotate makes of it in the first and in the second option.
struct OptionCase {
  const char* text;
  const char* font;
  const char* field;
};

inline void ExpectAnnotatedPerOption(std::span<const OptionCase> cases) {
  for (const OptionCase& c : cases) ExpectAnnotated(c.text, c.font, c.field);
}

// Each common character's reading row: where it stands and the reading it writes.
struct ReadingRow {
  int position;
  std::u16string reading;
};

inline const std::map<std::u16string, ReadingRow>& ReadingRows() {
  static const std::map<std::u16string, ReadingRow> rows = [] {
    std::map<std::u16string, ReadingRow> map;
    for (int i = 16768; i <= 23488; ++i) {
      const std::u16string& to = Table().DicTo[i];
      if (to.size() < 4 || to.front() != u'^' || to.back() != u'_') continue;
      const size_t hash = to.find(u'#');
      map[to.substr(hash + 1, to.size() - hash - 2)] = {i, to.substr(1, hash - 1)};
    }
    return map;
  }();
  return rows;
}

// Each common character's default reading, as its reading row writes it.
inline const std::map<std::u16string, std::u16string>& DefaultReadings() {
  static const std::map<std::u16string, std::u16string> readings = [] {
    std::map<std::u16string, std::u16string> map;
    for (const auto& [character, row] : ReadingRows()) map[character] = row.reading;
    return map;
  }();
  return readings;
}

// Fills an empty table with one filler alone, expects each row it stores to
// stand in first..last and to equal the full table's row there, and returns
// the number of rows it stored.
inline int StoredAlone(void (*fill)(DictionaryTable&), int first, int last) {
  DictionaryTable alone;
  alone.Size();
  fill(alone);
  int stored = 0;
  for (int i = 0; i <= DictionaryTable::kLastPosition; ++i) {
    if (!alone.IsSet(i)) continue;
    ++stored;
    EXPECT_TRUE(i >= first && i <= last) << i;
    EXPECT_EQ(alone.DicFrom[i], Table().DicFrom[i]) << i;
    EXPECT_EQ(alone.DicTo[i], Table().DicTo[i]) << i;
  }
  return stored;
}

// A filler, the positions it may store and the number of rows it stores.
struct FillerRange {
  void (*fill)(DictionaryTable&);
  int first, last, rows;
};

inline void ExpectFillersStoreOnlyTheirRanges(std::span<const FillerRange> fillers) {
  for (const FillerRange& f : fillers) {
    EXPECT_EQ(StoredAlone(f.fill, f.first, f.last), f.rows) << f.first;
  }
}

// Positions first..last that hold a row (set) or hold none (!set).
inline std::vector<int> PositionsWhere(int first, int last, bool set) {
  std::vector<int> positions;
  for (int i = first; i <= last; ++i) {
    if (Table().IsSet(i) == set) positions.push_back(i);
  }
  return positions;
}

inline std::vector<int> SetPositions(int first, int last) {
  return PositionsWhere(first, last, true);
}

inline std::vector<int> EmptyPositions(int first, int last) {
  return PositionsWhere(first, last, false);
}

// Number of units whose reading or character the row changes.
inline int ChangedUnits(int position) {
  const auto from = Units(Table().DicFrom[position]);
  const auto to = Units(Table().DicTo[position]);
  int changed = 0;
  for (size_t k = 0; k < from.size() && k < to.size(); ++k) changed += !(from[k] == to[k]);
  return changed;
}

// True when some annotated unit of the row's find holds a reading other
// than its character's default reading (only unit `only` when given).
inline bool HoldsOtherThanDefault(int position, int only = -1) {
  const auto units = Units(Table().DicFrom[position]);
  for (size_t k = 0; k < units.size(); ++k) {
    if (only >= 0 && static_cast<int>(k) != only) continue;
    if (!units[k].annotated) continue;
    const auto it = DefaultReadings().find(units[k].character);
    if (it == DefaultReadings().end() || it->second != units[k].reading) return true;
  }
  return false;
}

// Positions whose find repeats the find of a lower row in from..last.
inline std::map<int, int> RepeatedFinds(int from, int first, int last) {
  std::map<std::u16string, int> seen;
  std::map<int, int> repeats;
  for (int i = from; i <= last; ++i) {
    if (!Table().IsSet(i)) continue;
    const auto [it, inserted] = seen.emplace(Table().DicFrom[i], i);
    if (!inserted && i >= first) repeats[i] = it->second;
  }
  return repeats;
}

}  // namespace quillet::testing
