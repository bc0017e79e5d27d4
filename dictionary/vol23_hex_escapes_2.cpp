// GB2312 hex escape rows 133001-136000.
#include "dictionary/fillers.h"

namespace quillet {

// Rows still to come.
void Dic8Part4(DictionaryTable&) {}

// Rows still to come.
void Dic8Part5(DictionaryTable&) {}

// Rows still to come.
void Dic8Part6(DictionaryTable&) {}

}  // namespace quillet
