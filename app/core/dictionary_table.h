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

// Memory for the table's two arrays, mapped with its pages already present:
// touching 340,002 fresh strings one page fault at a time is most of the
// cost of building the table.
template <typename T>
struct PrefaultedAllocator {
  using value_type = T;
  PrefaultedAllocator() = default;
  template <typename U>
  PrefaultedAllocator(const PrefaultedAllocator<U>&) {}
  T* allocate(std::size_t n);
  void deallocate(T* p, std::size_t n);
  friend bool operator==(const PrefaultedAllocator&, const PrefaultedAllocator&) { return true; }
};

void* MapPrefaulted(std::size_t bytes);
void UnmapPrefaulted(void* p, std::size_t bytes);

template <typename T>
T* PrefaultedAllocator<T>::allocate(std::size_t n) {
  return static_cast<T*>(MapPrefaulted(n * sizeof(T)));
}
template <typename T>
void PrefaultedAllocator<T>::deallocate(T* p, std::size_t n) {
  UnmapPrefaulted(p, n * sizeof(T));
}

struct DictionaryTable {
  static constexpr int kLastPosition = 170000;
  using Texts = std::vector<std::u16string, PrefaultedAllocator<std::u16string>>;

  Texts DicFrom;
  Texts DicTo;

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
