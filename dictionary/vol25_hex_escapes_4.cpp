// Extended hex escape rows 143001-146000.
#include "dictionary/fillers.h"

namespace quillet {

// Rows still to come.
void Dic8Part10(DictionaryTable&) {}

// Rows still to come.
void Dic8Part11(DictionaryTable&) {}

// Rows still to come.
void Dic8Part12(DictionaryTable&) {}

}  // namespace quillet
