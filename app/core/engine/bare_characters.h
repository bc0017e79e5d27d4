// The second option's document pass makes a phonetic field of every
// annotation group, and of every plain unit "|X|" that one of its rows turns
// into a group. A character left outside both (a character without a reading
// row, a component character, a symbol the symbol pass leaves alone, a
// character outside code page 936) would land inside the next field's
// instruction, where a word processor drops it and the character after it.
// Before the document pass each such character becomes a group with a blank
// reading, "^ #X_", the form letters and digits get: a field that shows the
// character with nothing above it.
#pragma once

#include <string>
#include <vector>

#include "app/core/dictionary_table.h"

namespace quillet {

// The units X for which a row of the second option's document pass finds the
// plain unit "|X|".
std::vector<bool> UnitsTheDocumentPassSets(const DictionaryTable& table);

// Wraps every bare character, and every plain unit whose character is not in
// `set`, as "^ #X_". A surrogate pair is one character, and so is a lone
// surrogate (editor text can hold one): it never takes the unit after it
// along. Line breaks and word separators stay as they are. Returns whether
// the text changed.
bool WrapBareCharacters(std::u16string& text, const std::vector<bool>& set);
// The same for a text that more units may follow: the units from the first
// one whose wrapping depends on units beyond the text are left as they are,
// and their number is set in `held` (they are wrapped with what follows).
bool WrapBareCharacters(std::u16string& text, const std::vector<bool>& set, std::size_t* held);

}  // namespace quillet
