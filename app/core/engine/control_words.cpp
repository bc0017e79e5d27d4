/*
 * Scans a replace text backwards from its end to classify the control word it closes with; that
 * class then decides whether the next unit would be absorbed into the word.
 */
#include "app/core/engine/control_words.h"

namespace quillet {

namespace {

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

ControlWordEnd EndingControlWord(std::u16string_view text) {
  std::size_t i = text.size();
  while (i > 0 && IsAsciiDigit(text[i - 1])) --i;
  const bool number = i < text.size();
  // A minus counts only in front of digits, so "\fs-12" ends in a number, while "\par-" stops at
  // the minus and gives kNone.
  if (number && i > 0 && text[i - 1] == u'-') --i;
  const std::size_t lettersEnd = i;
  while (i > 0 && IsAsciiLetter(text[i - 1])) --i;
  if (i == lettersEnd || i == 0 || text[i - 1] != u'\\') return ControlWordEnd::kNone;
  // An even run of backslashes before it writes backslashes, not a control word.
  std::size_t backslashes = 0;
  while (backslashes < i && text[i - 1 - backslashes] == u'\\') ++backslashes;
  // "\\par" is an escaped backslash and plain letters; with three backslashes the last one starts
  // the word.
  if (backslashes % 2 == 0) return ControlWordEnd::kNone;
  return number ? ControlWordEnd::kDigit : ControlWordEnd::kLetter;
}

bool ExtendsControlWord(ControlWordEnd end, char16_t next) {
  switch (end) {
    case ControlWordEnd::kNone:
      return false;
    case ControlWordEnd::kLetter:
      return IsAsciiLetter(next) || IsAsciiDigit(next) || next == u'-';
    case ControlWordEnd::kDigit:
      return IsAsciiDigit(next);
  }
  return false;
}

}  // namespace quillet
