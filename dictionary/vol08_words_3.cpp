// Word correction rows 28001-30850.
#include "dictionary/fillers.h"

namespace quillet {

// Rows still to come.
void Dic3Part9(DictionaryTable&) {}

// Rows still to come.
void Dic3Part10(DictionaryTable&) {}

// Rows still to come.
void Dic4Part1(DictionaryTable&) {}

}  // namespace quillet
