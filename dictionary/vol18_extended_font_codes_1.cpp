// Extended font-code rows 82001-85000.
#include "dictionary/fillers.h"

namespace quillet {

// Rows still to come.
void Dic7Part10(DictionaryTable&) {}

// Rows still to come.
void Dic7Part11(DictionaryTable&) {}

// Rows still to come.
void Dic7Part12(DictionaryTable&) {}

}  // namespace quillet
