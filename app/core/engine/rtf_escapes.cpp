/*
 * Makes text fit for an RTF document in two separate passes: one puts a backslash before each
 * backslash or brace, the other replaces units that need it with numeric escapes and a fallback.
 * The first has to run before the second, as it would double the backslashes that the second
 * writes.
 */
#include "app/core/engine/rtf_escapes.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "app/core/text/codepage936.h"

namespace quillet {

std::u16string EscapeRtfSpecials(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c == u'\\' || c == u'{' || c == u'}') out.push_back(u'\\');
    out.push_back(c);
  }
  return out;
}

namespace {

void AppendAscii(std::u16string& out, std::string_view ascii) {
  out.insert(out.end(), ascii.begin(), ascii.end());
}

// The two-byte fallback of the phonetic-field document.
std::string DoubleByteFallback(char16_t unit) {
  const std::string bytes = EncodeCp936(std::u16string_view(&unit, 1));
  if (bytes.size() != 2 || bytes[0] == '\\') return "??";
  static const char kHex[] = "0123456789abcdef";
  std::string fallback;
  // Read as unsigned, byte 0xB0 gives indexes 11 and 0, so \'b0.
  for (unsigned char b : bytes) fallback += {'\\', '\'', kHex[b >> 4], kHex[b & 15]};
  return fallback;
}

}  // namespace

void EscapeNonAscii(std::u16string& text, OutputOption option) {
  if (std::none_of(text.begin(), text.end(), NeedsUnicodeEscape)) return;
  std::u16string out;
  out.reserve(text.size() + 64);
  for (char16_t c : text) {
    if (!NeedsUnicodeEscape(c)) {
      out.push_back(c);
      continue;
    }
    AppendAscii(out, "\\u" + std::to_string(static_cast<std::int16_t>(c)));
    AppendAscii(out, option == OutputOption::PinyinFont ? "?" : DoubleByteFallback(c));
  }
  text.swap(out);
}

}  // namespace quillet
