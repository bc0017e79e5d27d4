// Extended hex escape rows 149001-152000.
#include "dictionary/fillers.h"

namespace quillet {

// Rows still to come.
void Dic8Part16(DictionaryTable&) {}

// Rows still to come.
void Dic8Part17(DictionaryTable&) {}

// Rows still to come.
void Dic8Part18(DictionaryTable&) {}

}  // namespace quillet
