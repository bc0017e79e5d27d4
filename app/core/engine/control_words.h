// A replace text that ends in an RTF control word ("\par", "\fs48") needs a
// delimiter where the text after it would otherwise be read as part of the
// word: "\par" before "abc" would be read as "\parabc", "\fs48" before "12"
// as "\fs4812". RTF readers consume one space after a control word.
#pragma once

#include <string_view>

namespace quillet {

enum class ControlWordEnd {
  kNone,    // the text does not end in a control word
  kLetter,  // it ends in the control word's letters
  kDigit,   // it ends in the control word's number
};

ControlWordEnd EndingControlWord(std::u16string_view text);

// Whether the unit would be read as part of a control word that ends so.
bool ExtendsControlWord(ControlWordEnd end, char16_t next);

}  // namespace quillet
