// Last extended hex escapes, symbol hex escapes and the second option's tail rows.
#include "dictionary/fillers.h"

namespace quillet {

// Rows still to come.
void Dic8Part19(DictionaryTable&) {}

}  // namespace quillet
