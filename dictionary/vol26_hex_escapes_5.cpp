// Extended hex escape rows 146001-149000.
#include "dictionary/fillers.h"

namespace quillet {

// Rows still to come.
void Dic8Part13(DictionaryTable&) {}

// Rows still to come.
void Dic8Part14(DictionaryTable&) {}

// Rows still to come.
void Dic8Part15(DictionaryTable&) {}

}  // namespace quillet
