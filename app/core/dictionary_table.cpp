/*
 * Builds the find and replace arrays and hands out one shared copy of them. Size has to come
 * first, because it creates the elements that the fillers then store into; LoadDictionary keeps
 * that order.
 */
#include "app/core/dictionary_table.h"

#include <sys/mman.h>

#include <atomic>
#include <new>

#include "dictionary/fillers.h"

namespace quillet {

void* MapPrefaulted(std::size_t bytes) {
  // MAP_POPULATE brings the pages in during this one call instead of at the first touch of each.
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE,
                 -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return p;
}

void UnmapPrefaulted(void* p, std::size_t bytes) { munmap(p, bytes); }

void DictionaryTable::Size() {
  static std::atomic<unsigned long long> sizings{0};
  // The counter is atomic, so tables sized on different threads get different numbers; 0 remains
  // for a table never sized.
  generation = ++sizings;
  DicFrom.assign(kLastPosition + 1, std::u16string());
  DicTo.assign(kLastPosition + 1, std::u16string());
}

void DictionaryTable::Store(int position, std::u16string_view find, std::u16string_view replace) {
  // The bound is the array's present size: 170000 is the last position stored after Size, and
  // before it every store is dropped.
  if (position < 0 || static_cast<std::size_t>(position) >= DicFrom.size()) return;
  DicFrom[position].assign(find);
  DicTo[position].assign(replace);
}

void DictionaryTable::AppendReplace(int position, std::u16string_view tail) {
  if (position < 0 || static_cast<std::size_t>(position) >= DicTo.size()) return;
  DicTo[position].append(tail);
}

// Unlike the stores, this does not check the range: the position must lie within a sized table.
bool DictionaryTable::IsSet(int position) const {
  return !DicFrom[position].empty() || !DicTo[position].empty();
}

void LoadDictionary(DictionaryTable& table) {
  table.Size();
  for (const FillerProcedure& filler : FillerCallOrder()) filler.fill(table);
}

const DictionaryTable& LoadedTable() {
  // A local static is initialised once even when several threads ask together; the others wait for
  // the load to end.
  static const DictionaryTable table = [] {
    DictionaryTable t;
    LoadDictionary(t);
    return t;
  }();
  return table;
}

}  // namespace quillet
