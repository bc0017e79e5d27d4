// Extended reading rows 60001-62750.
#include "dictionary/fillers.h"

namespace quillet {

// Rows still to come.
void Dic6Part1(DictionaryTable&) {}

// Rows still to come.
void Dic6Part2(DictionaryTable&) {}

// Rows still to come.
void Dic6Part3(DictionaryTable&) {}

}  // namespace quillet
