// Extended reading rows 46738-54000.
#include "dictionary/fillers.h"

namespace quillet {

// Rows still to come.
void Dic4Part9(DictionaryTable&) {}

// Rows still to come.
void Dic5Part1(DictionaryTable&) {}

// Rows still to come.
void Dic5Part2(DictionaryTable&) {}

}  // namespace quillet
