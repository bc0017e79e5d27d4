// The readings of the extended (GBK) characters: one shared list from which
// the extended reading rows (51658-62750) are built, and from which the
// extended font-code rows 30,000 positions higher must be built too, since each
// of those finds exactly the annotation group that its reading row writes.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "app/core/dictionary_table.h"

namespace quillet {

inline constexpr int kFirstExtendedReadingRow = 51658;
inline constexpr int kLastExtendedReadingRow = 62750;

// One reading row: its position, its character and the character's reading
// exactly as the row writes it (empty in two rows, unmarked in a few).
struct ExtendedReading {
  int position;
  char16_t character;
  std::u16string_view reading;
};

// Every entry, in position order; positions run without a gap from
// kFirstExtendedReadingRow to kLastExtendedReadingRow.
std::span<const ExtendedReading> ExtendedReadings();

// The entries whose positions lie in first..last (inclusive, clamped).
std::span<const ExtendedReading> ExtendedReadings(int first, int last);

// "^" reading "#" character "_": the reading row's replace text and the
// find text of its font-code row.
std::u16string AnnotationGroup(const ExtendedReading& entry);

// Stores the reading rows of positions first..last: find the character,
// replace its annotation group.
void StoreExtendedReadingRows(DictionaryTable& table, int first, int last);

}  // namespace quillet
