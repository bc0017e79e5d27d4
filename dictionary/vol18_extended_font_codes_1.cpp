// Extended font-code rows 82001-85000.
#include "dictionary/extended_font_codes.h"
#include "dictionary/fillers.h"

namespace quillet {

// Row 82001 takes its entry from reading row 82001 - 30000 = 52001, the first that Dic5Part1
// stores.
void Dic7Part10(DictionaryTable& table) { StoreExtendedFontCodes(table, 82001, 83000); }

void Dic7Part11(DictionaryTable& table) { StoreExtendedFontCodes(table, 83001, 84000); }

void Dic7Part12(DictionaryTable& table) { StoreExtendedFontCodes(table, 84001, 85000); }

}  // namespace quillet
