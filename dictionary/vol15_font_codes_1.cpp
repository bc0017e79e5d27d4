// GB2312 font-code rows 70000-73000 (first output option).
#include "dictionary/fillers.h"

namespace quillet {

// Rows still to come.
void Dic7Part1(DictionaryTable&) {}

// Rows still to come.
void Dic7Part2(DictionaryTable&) {}

// Rows still to come.
void Dic7Part3(DictionaryTable&) {}

}  // namespace quillet
