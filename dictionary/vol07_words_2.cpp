// Word correction rows 25001-28000.
#include "dictionary/fillers.h"

namespace quillet {

// Rows still to come.
void Dic3Part6(DictionaryTable&) {}

// Rows still to come.
void Dic3Part7(DictionaryTable&) {}

// Rows still to come.
void Dic3Part8(DictionaryTable&) {}

}  // namespace quillet
