// Last bracket rows, space removal and the first GB2312 reading rows (16001-19000).
#include "dictionary/fillers.h"

namespace quillet {

// Rows still to come.
void Dic2Part7(DictionaryTable&) {}

// Rows still to come.
void Dic2Part8(DictionaryTable&) {}

// Rows still to come.
void Dic2Part9(DictionaryTable&) {}

}  // namespace quillet
