// Word correction rows 43001-46734 and the letter normalisation rows.
#include "dictionary/fillers.h"

namespace quillet {

// Rows still to come.
void Dic4Part5(DictionaryTable&) {}

// Rows still to come.
void Dic4Part6(DictionaryTable&) {}

// Rows still to come.
void Dic4Part7(DictionaryTable&) {}

// Rows still to come.
void Dic4Part8(DictionaryTable&) {}

}  // namespace quillet
