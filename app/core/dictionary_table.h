// The dictionary table: two parallel arrays of find and replace texts,
// positions 0 to 170000. A row's position decides when it acts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillet {

struct DictionaryTable {
  static constexpr int kLastPosition = 170000;

  std::vector<std::u16string> DicFrom;
  std::vector<std::u16string> DicTo;

  // Sizes both arrays to positions 0..kLastPosition, every element empty.
  void Size();
  // Stores one row; a position outside the table stores nothing.
  void Store(int position, std::u16string_view find, std::u16string_view replace);
  // Appends to a replace text already stored (the two-step stores).
  void AppendReplace(int position, std::u16string_view tail);
  bool IsSet(int position) const;

  // Changes at every sizing, so that what is built from one loaded table is
  // never taken for another's.
  unsigned long long generation = 0;
};

// One row as the filler procedures hold it in their data.
struct DicRow {
  int position;
  std::u16string_view find;
  std::u16string_view replace;
};

inline void StoreRows(DictionaryTable& table, std::span<const DicRow> rows) {
  for (const DicRow& row : rows) table.Store(row.position, row.find, row.replace);
}

// Sizes the table and calls every filler procedure in its fixed order.
void LoadDictionary(DictionaryTable& table);

// The table, loaded once on first use and read-only afterwards.
const DictionaryTable& LoadedTable();

}  // namespace quillet
