// GB2312 font-code rows 73001-76000.
#include "dictionary/fillers.h"

namespace quillet {

// Rows still to come.
void Dic7Part4(DictionaryTable&) {}

// Rows still to come.
void Dic7Part5(DictionaryTable&) {}

// Rows still to come.
void Dic7Part6(DictionaryTable&) {}

}  // namespace quillet
