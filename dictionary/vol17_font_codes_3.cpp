// GB2312 font-code rows 76001-78340, punctuation and late rows.
#include "dictionary/fillers.h"

namespace quillet {

// Rows still to come.
void Dic7Part7(DictionaryTable&) {}

// Rows still to come.
void Dic7Part8(DictionaryTable&) {}

// Rows still to come.
void Dic7Part9(DictionaryTable&) {}

}  // namespace quillet
