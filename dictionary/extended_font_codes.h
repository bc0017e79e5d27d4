// Font-code rows of the extended characters (positions 81658-92750): each
// finds exactly the bare annotation group that the character's reading row,
// 30,000 positions lower, writes, and turns it into the character's glyph in
// pinyin font 1. Both rows come from the one list of extended readings, so the
// two texts cannot drift apart.
#pragma once

#include <string>
#include <string_view>

#include "app/core/dictionary_table.h"

namespace quillet {

// Distance from a reading row to its font-code row.
inline constexpr int kExtendedFontCodeOffset = 30000;

// "\f1\fs48\u" code point "?": the code point in unsigned decimal.
std::u16string ExtendedFontCode(char16_t character);

// Stores the font-code rows whose positions lie in first..last (inclusive),
// in ascending position order.
void StoreExtendedFontCodes(DictionaryTable& table, int first, int last);

}  // namespace quillet
