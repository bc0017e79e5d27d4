#include "app/core/dictionary_table.h"

#include <atomic>

#include "dictionary/fillers.h"

namespace quillet {

void DictionaryTable::Size() {
  static std::atomic<unsigned long long> sizings{0};
  generation = ++sizings;
  DicFrom.assign(kLastPosition + 1, std::u16string());
  DicTo.assign(kLastPosition + 1, std::u16string());
}

void DictionaryTable::Store(int position, std::u16string_view find, std::u16string_view replace) {
  if (position < 0 || static_cast<std::size_t>(position) >= DicFrom.size()) return;
  DicFrom[position].assign(find);
  DicTo[position].assign(replace);
}

void DictionaryTable::AppendReplace(int position, std::u16string_view tail) {
  if (position < 0 || static_cast<std::size_t>(position) >= DicTo.size()) return;
  DicTo[position].append(tail);
}

bool DictionaryTable::IsSet(int position) const {
  return !DicFrom[position].empty() || !DicTo[position].empty();
}

void LoadDictionary(DictionaryTable& table) {
  table.Size();
  for (const FillerProcedure& filler : FillerCallOrder()) filler.fill(table);
}

const DictionaryTable& LoadedTable() {
  static const DictionaryTable table = [] {
    DictionaryTable t;
    LoadDictionary(t);
    return t;
  }();
  return table;
}

}  // namespace quillet
