// Extended reading rows 54001-57000.
#include "dictionary/fillers.h"

namespace quillet {

// Rows still to come.
void Dic5Part3(DictionaryTable&) {}

// Rows still to come.
void Dic5Part4(DictionaryTable&) {}

// Rows still to come.
void Dic5Part5(DictionaryTable&) {}

}  // namespace quillet
