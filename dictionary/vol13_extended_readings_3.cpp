// Extended reading rows 57001-60000.
#include "dictionary/fillers.h"

namespace quillet {

// Rows still to come.
void Dic5Part6(DictionaryTable&) {}

// Rows still to come.
void Dic5Part7(DictionaryTable&) {}

// Rows still to come.
void Dic5Part8(DictionaryTable&) {}

}  // namespace quillet
