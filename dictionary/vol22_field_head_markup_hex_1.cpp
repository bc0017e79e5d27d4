// Second option: head, markup and the first hex escape rows.
#include "dictionary/fillers.h"

namespace quillet {

// Rows still to come.
void Dic8Part1(DictionaryTable&) {}

// Rows still to come.
void Dic8Part2(DictionaryTable&) {}

// Rows still to come.
void Dic8Part3(DictionaryTable&) {}

}  // namespace quillet
