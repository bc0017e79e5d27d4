// Extended font-code rows 85001-88000.
#include "dictionary/fillers.h"

namespace quillet {

// Rows still to come.
void Dic7Part13(DictionaryTable&) {}

// Rows still to come.
void Dic7Part14(DictionaryTable&) {}

// Rows still to come.
void Dic7Part15(DictionaryTable&) {}

}  // namespace quillet
