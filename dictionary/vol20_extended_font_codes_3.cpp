// Extended font-code rows 88001-91000.
#include "dictionary/fillers.h"

namespace quillet {

// Rows still to come.
void Dic7Part16(DictionaryTable&) {}

// Rows still to come.
void Dic7Part17(DictionaryTable&) {}

// Rows still to come.
void Dic7Part18(DictionaryTable&) {}

}  // namespace quillet
