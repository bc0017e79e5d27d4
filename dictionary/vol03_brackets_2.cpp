// Bracket rows 13001-16000.
#include "dictionary/fillers.h"

namespace quillet {

// Rows still to come.
void Dic2Part4(DictionaryTable&) {}

// Rows still to come.
void Dic2Part5(DictionaryTable&) {}

// Rows still to come.
void Dic2Part6(DictionaryTable&) {}

}  // namespace quillet
