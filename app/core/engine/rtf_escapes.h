// The user's characters written so that an RTF reader keeps them.
#pragma once

#include <string>
#include <string_view>

#include "app/core/engine/passes.h"

namespace quillet {

// The user's backslashes and braces written as the RTF escapes that show them,
// so that a text cannot end or inject into the pinyin-font document.
std::u16string EscapeRtfSpecials(std::u16string_view text);

// Whether a unit that reaches the document needs an escape: it is not ASCII
// (code page bytes would be read in whatever font is current, and some have a
// backslash or brace as second byte), or it is a control character other than
// a line break.
inline bool NeedsUnicodeEscape(char16_t unit) {
  return unit >= 0x7F || (unit < 0x20 && unit != u'\r' && unit != u'\n');
}

// Writes every unit that needs it as "\uN" (N the unit as a signed 16-bit
// number) with the fallback the document declares: one "?" in the pinyin-font
// document (\uc1), two bytes in the phonetic-field document (\uc2): the
// character's code page 936 code as hex escapes, or "??".
void EscapeNonAscii(std::u16string& text, OutputOption option);

}  // namespace quillet
