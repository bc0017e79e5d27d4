// The filler procedures: each stores its own fixed block of dictionary rows.
#pragma once

#include <span>
#include <string_view>

#include "app/core/dictionary_table.h"

namespace quillet {

// The procedures declared here share one signature, the one FillerProcedure::fill points to; a
// different parameter or return type would not fit the call list.
void Dic1Part2(DictionaryTable& table);
void Dic1Part3(DictionaryTable& table);
void Dic2Part1(DictionaryTable& table);
void Dic2Part2(DictionaryTable& table);
void Dic2Part3(DictionaryTable& table);
void Dic2Part4(DictionaryTable& table);
void Dic2Part5(DictionaryTable& table);
void Dic2Part6(DictionaryTable& table);
void Dic2Part7(DictionaryTable& table);
void Dic2Part8(DictionaryTable& table);
void Dic2Part9(DictionaryTable& table);
void Dic2Part10(DictionaryTable& table);
void Dic3Part1(DictionaryTable& table);
void Dic3Part2(DictionaryTable& table);
void Dic3Part3(DictionaryTable& table);
void Dic3Part4(DictionaryTable& table);
void Dic3Part5(DictionaryTable& table);
void Dic3Part6(DictionaryTable& table);
void Dic3Part7(DictionaryTable& table);
void Dic3Part8(DictionaryTable& table);
void Dic3Part9(DictionaryTable& table);
void Dic3Part10(DictionaryTable& table);
void Dic4Part1(DictionaryTable& table);
void Dic4Part2(DictionaryTable& table);
void Dic4Part3(DictionaryTable& table);
void Dic4Part4(DictionaryTable& table);
void Dic4Part5(DictionaryTable& table);
void Dic4Part6(DictionaryTable& table);
void Dic4Part7(DictionaryTable& table);
void Dic4Part8(DictionaryTable& table);
// Opens the extended readings: marker row 46738 first, then rows 51658-52000, which are 343
// entries of the shared list.
void Dic4Part9(DictionaryTable& table);
// From here through Dic6Part2 each procedure stores a block of 1,000 reading rows, from
// 52001-53000 up to 61001-62000. The blocks must meet without overlap, as no procedure checks what
// another has stored.
void Dic5Part1(DictionaryTable& table);
void Dic5Part2(DictionaryTable& table);
void Dic5Part3(DictionaryTable& table);
void Dic5Part4(DictionaryTable& table);
void Dic5Part5(DictionaryTable& table);
void Dic5Part6(DictionaryTable& table);
void Dic5Part7(DictionaryTable& table);
void Dic5Part8(DictionaryTable& table);
void Dic6Part1(DictionaryTable& table);
void Dic6Part2(DictionaryTable& table);
// A shorter block of 750 rows, 62001-62750, ending at kLastExtendedReadingRow.
void Dic6Part3(DictionaryTable& table);
void Dic7Part1(DictionaryTable& table);
void Dic7Part2(DictionaryTable& table);
void Dic7Part3(DictionaryTable& table);
void Dic7Part4(DictionaryTable& table);
void Dic7Part5(DictionaryTable& table);
void Dic7Part6(DictionaryTable& table);
void Dic7Part7(DictionaryTable& table);
void Dic7Part8(DictionaryTable& table);
void Dic7Part9(DictionaryTable& table);
// From here through Dic7Part19 each block lies 30,000 positions above a reading block: this one,
// 82001-83000, matches Dic5Part1, and Dic7Part19 matches Dic6Part2. If a reading block's bounds
// move, its partner's must move too.
void Dic7Part10(DictionaryTable& table);
void Dic7Part11(DictionaryTable& table);
void Dic7Part12(DictionaryTable& table);
void Dic7Part13(DictionaryTable& table);
void Dic7Part14(DictionaryTable& table);
void Dic7Part15(DictionaryTable& table);
void Dic7Part16(DictionaryTable& table);
void Dic7Part17(DictionaryTable& table);
void Dic7Part18(DictionaryTable& table);
void Dic7Part19(DictionaryTable& table);
// Stores font codes 92001-92750, then bar removal at 93340, the marker at 93341 and the tail rows
// from 93342 to 93353, in ascending order.
void Dic7Part20(DictionaryTable& table);
void Dic8Part1(DictionaryTable& table);
void Dic8Part2(DictionaryTable& table);
void Dic8Part3(DictionaryTable& table);
void Dic8Part4(DictionaryTable& table);
void Dic8Part5(DictionaryTable& table);
void Dic8Part6(DictionaryTable& table);
void Dic8Part7(DictionaryTable& table);
void Dic8Part8(DictionaryTable& table);
void Dic8Part9(DictionaryTable& table);
void Dic8Part10(DictionaryTable& table);
void Dic8Part11(DictionaryTable& table);
void Dic8Part12(DictionaryTable& table);
void Dic8Part13(DictionaryTable& table);
void Dic8Part14(DictionaryTable& table);
void Dic8Part15(DictionaryTable& table);
void Dic8Part16(DictionaryTable& table);
void Dic8Part17(DictionaryTable& table);
void Dic8Part18(DictionaryTable& table);
void Dic8Part19(DictionaryTable& table);

// One entry of the call list. The name is a view and owns no text, so what it points to must
// outlive the entry, as a string literal does.
struct FillerProcedure {
  std::string_view name;
  // A plain function pointer carries no state of its own; the table to fill comes in with the
  // call.
  void (*fill)(DictionaryTable&);
};

// The 81 calls of LoadDictionary in their order; four procedures are called last.
std::span<const FillerProcedure> FillerCallOrder();

}  // namespace quillet
