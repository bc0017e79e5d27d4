// Last GB2312 hex escape rows and the first extended ones.
#include "dictionary/fillers.h"

namespace quillet {

// Rows still to come.
void Dic8Part7(DictionaryTable&) {}

// Rows still to come.
void Dic8Part8(DictionaryTable&) {}

// Rows still to come.
void Dic8Part9(DictionaryTable&) {}

}  // namespace quillet
