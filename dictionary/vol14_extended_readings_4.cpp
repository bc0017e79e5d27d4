// Extended reading rows 60001-62750, the last rows of the annotation pass.
// Every row finds one extended character and writes its bare annotation
// group; the readings live in the shared list of extended_readings.cpp.
#include "dictionary/extended_readings.h"
#include "dictionary/fillers.h"

namespace quillet {

void Dic6Part1(DictionaryTable& table) { StoreExtendedReadingRows(table, 60001, 61000); }

void Dic6Part2(DictionaryTable& table) { StoreExtendedReadingRows(table, 61001, 62000); }

void Dic6Part3(DictionaryTable& table) { StoreExtendedReadingRows(table, 62001, 62750); }

}  // namespace quillet
