// The begin and end words that frame a document are meant as words of their
// own. Where one of their spellings stands inside a longer word ("friend",
// "beginner") or is only formed once spaces are deleted ("open door"), a
// separator goes between its first two letters, so that the row for the word
// cannot find it there; the separator is taken out again once the rows for
// these words have run.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "app/core/engine/passes.h"

namespace quillet {

// A noncharacter that no row holds and that the program keeps out of the
// user's text (see NoncharactersReplaced).
inline constexpr char16_t kWordSeparator = u'\uFDD0';

// The spellings that the option's rows turn into the document's header and
// closing.
std::span<const std::u16string_view> MarkerSpellings(OutputOption option);

// The position of the option's first row after the rows for these words:
// the separators are taken out before it.
int FirstRowAfterMarkerWords(OutputOption option);

// Puts a separator into every occurrence of a spelling that is not a word of
// its own. An occurrence is looked for as the rows will see the line, with
// its ASCII spaces deleted and the look-alike letters ɑ, ɡ and ｉ as the
// plain letters the rows turn them into; it is a word when its letters stand
// together in the line and no Latin letter (ɑ and ɡ included) stands right
// before or after it. The line holds no line break.
std::u16string SeparateMarkersInsideWords(std::u16string_view line, OutputOption option);

void RemoveWordSeparators(std::u16string& text);

}  // namespace quillet
