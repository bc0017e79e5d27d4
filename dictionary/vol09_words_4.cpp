// Word correction rows 40001-43000.
#include "dictionary/fillers.h"

namespace quillet {

// Rows still to come.
void Dic4Part2(DictionaryTable&) {}

// Rows still to come.
void Dic4Part3(DictionaryTable&) {}

// Rows still to come.
void Dic4Part4(DictionaryTable&) {}

}  // namespace quillet
