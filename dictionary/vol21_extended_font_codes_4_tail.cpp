// Extended font-code rows 91001-92750 and the first option's tail rows.
#include "dictionary/fillers.h"

namespace quillet {

// Rows still to come.
void Dic7Part19(DictionaryTable&) {}

// Rows still to come.
void Dic7Part20(DictionaryTable&) {}

}  // namespace quillet
