// Applying one dictionary row to a text: every occurrence of the find text,
// left to right, without overlap, code unit by code unit, is replaced; what a
// replacement inserts is never looked at again by the same row.
#pragma once

#include <string>
#include <string_view>

#include "app/core/engine/control_words.h"

namespace quillet {

std::u16string ApplyRow(std::u16string_view text, std::u16string_view find,
                        std::u16string_view replace);

// Same, in place; returns whether the text changed. When the replace ends in
// a control word (`ending`), an occurrence followed by a unit that would be
// read as part of that word gets a space after its replace.
bool ApplyRowInPlace(std::u16string& text, std::u16string_view find, std::u16string_view replace,
                     ControlWordEnd ending = ControlWordEnd::kNone);

// Same; sets `atEnd` to whether an occurrence ended at the end of the text,
// where the unit after it, that would decide the space, is not in the text,
// and `written` to where what the last replacement wrote ends (0 if none).
bool ApplyRowInPlace(std::u16string& text, std::u16string_view find, std::u16string_view replace,
                     ControlWordEnd ending, bool& atEnd, std::size_t& written);

}  // namespace quillet
