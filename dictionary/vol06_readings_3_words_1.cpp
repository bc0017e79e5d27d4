// Last GB2312 reading rows, the late reading row and word rows 22001-25000.
#include "dictionary/fillers.h"

namespace quillet {

// Rows still to come.
void Dic3Part3(DictionaryTable&) {}

// Rows still to come.
void Dic3Part4(DictionaryTable&) {}

// Rows still to come.
void Dic3Part5(DictionaryTable&) {}

}  // namespace quillet
