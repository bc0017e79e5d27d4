// Extended font-code rows 88001-91000.
#include "dictionary/extended_font_codes.h"
#include "dictionary/fillers.h"

namespace quillet {

// The matching readings are rows 58001-59000, from Dic5Part7; the two procedures below match
// Dic5Part8 and Dic6Part1.
void Dic7Part16(DictionaryTable& table) { StoreExtendedFontCodes(table, 88001, 89000); }

void Dic7Part17(DictionaryTable& table) { StoreExtendedFontCodes(table, 89001, 90000); }

void Dic7Part18(DictionaryTable& table) { StoreExtendedFontCodes(table, 90001, 91000); }

}  // namespace quillet
