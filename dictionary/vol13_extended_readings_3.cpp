// Extended reading rows 57001-60000.
// Every row finds one extended character and writes its bare annotation
// group; the readings live in the shared list of extended_readings.cpp.
#include "dictionary/extended_readings.h"
#include "dictionary/fillers.h"

namespace quillet {

void Dic5Part6(DictionaryTable& table) { StoreExtendedReadingRows(table, 57001, 58000); }

void Dic5Part7(DictionaryTable& table) { StoreExtendedReadingRows(table, 58001, 59000); }

void Dic5Part8(DictionaryTable& table) { StoreExtendedReadingRows(table, 59001, 60000); }

}  // namespace quillet
