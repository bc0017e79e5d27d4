// GB2312 reading rows 19001-22000.
#include "dictionary/fillers.h"

namespace quillet {

// Rows still to come.
void Dic2Part10(DictionaryTable&) {}

// Rows still to come.
void Dic3Part1(DictionaryTable&) {}

// Rows still to come.
void Dic3Part2(DictionaryTable&) {}

}  // namespace quillet
