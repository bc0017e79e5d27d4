// Extended reading rows 54001-57000.
// Every row finds one extended character and writes its bare annotation
// group; the readings live in the shared list of extended_readings.cpp.
#include "dictionary/extended_readings.h"
#include "dictionary/fillers.h"

namespace quillet {

void Dic5Part3(DictionaryTable& table) { StoreExtendedReadingRows(table, 54001, 55000); }

void Dic5Part4(DictionaryTable& table) { StoreExtendedReadingRows(table, 55001, 56000); }

void Dic5Part5(DictionaryTable& table) { StoreExtendedReadingRows(table, 56001, 57000); }

}  // namespace quillet
