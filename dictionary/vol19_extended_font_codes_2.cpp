// Extended font-code rows 85001-88000.
#include "dictionary/extended_font_codes.h"
#include "dictionary/fillers.h"

namespace quillet {

// These rows find the groups written by reading rows 55001-56000, the block of Dic5Part4, 30,000
// positions lower.
void Dic7Part13(DictionaryTable& table) { StoreExtendedFontCodes(table, 85001, 86000); }

void Dic7Part14(DictionaryTable& table) { StoreExtendedFontCodes(table, 86001, 87000); }

void Dic7Part15(DictionaryTable& table) { StoreExtendedFontCodes(table, 87001, 88000); }

}  // namespace quillet
