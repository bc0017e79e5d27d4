/*
 * Converts between UTF-16 and code page 936 through ICU, and tells whether a text fits the code
 * page. Decoding and encoding put a callback on the converter, so a character without a mapping
 * becomes a replacement or an RTF escape instead of ending the conversion. The check uses ICU's
 * stopping callback for the opposite effect. Each public function opens a converter of its own, so
 * no conversion state or callback is shared between calls.
 */
#include "app/core/codepage936.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "app/core/huge_pages.h"

namespace quillet {

namespace {

// The converter that holds the full table, private-use mappings included.
constexpr const char* kConverterName = "windows-936-2000";

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// The handle is owned before the error is tested, so it is closed on the throwing path too.
Converter OpenConverter() {
  UErrorCode err = U_ZERO_ERROR;
  Converter conv(ucnv_open(kConverterName, &err));
  if (U_FAILURE(err) || !conv) throw std::runtime_error("code page 936 converter not available");
  return conv;
}

// ICU calls this with the failure already in `err`; clearing it is what lets the conversion go on
// after the malformed or unmapped bytes, which become a single U+FFFD.
void ToUnicodeReplacement(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                          UConverterCallbackReason reason, UErrorCode* err) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close, clone: nothing to write
  *err = U_ZERO_ERROR;
  static const UChar kReplacement[] = {0xFFFD};
  ucnv_cbToUWriteUChars(args, kReplacement, 1, 0, err);
}

void FromUnicodeRtfEscape(const void*, UConverterFromUnicodeArgs* args, const UChar* units,
                          int32_t length, UChar32, UConverterCallbackReason reason,
                          UErrorCode* err) {
  if (reason > UCNV_IRREGULAR) return;
  *err = U_ZERO_ERROR;
  for (int32_t i = 0; i < length; ++i) {
    const std::string escape =
        "\\u" + std::to_string(static_cast<int16_t>(static_cast<uint16_t>(units[i]))) + "?";
    ucnv_cbFromUWriteBytes(args, escape.data(), static_cast<int32_t>(escape.size()), 0, err);
    if (U_FAILURE(*err)) return;
  }
}


}  // namespace

// A code of one or two bytes gives one unit, and so does a malformed sequence, so a unit for each
// byte is room enough. The flush argument is true because this is the whole input: a lead byte
// left alone at the end then reaches the callback instead of being held for more.
std::u16string DecodeCp936(std::string_view bytes) {
  Converter conv = OpenConverter();
  UErrorCode err = U_ZERO_ERROR;
  ucnv_setToUCallBack(conv.get(), ToUnicodeReplacement, nullptr, nullptr, nullptr, &err);
  std::u16string out(bytes.size() + 1, u'\0');
  const char* source = bytes.data();
  UChar* target = reinterpret_cast<UChar*>(out.data());
  ucnv_toUnicode(conv.get(), &target, target + out.size(), &source, source + bytes.size(), nullptr,
                 true, &err);
  if (U_FAILURE(err)) throw std::runtime_error("code page 936 decoding failed");
  out.resize(target - reinterpret_cast<UChar*>(out.data()));
  return out;
}

namespace {

// Appends the code page's bytes for a run of text through the converter.
void AppendConverted(UConverter* conv, std::u16string_view run, std::string& out) {
  const UChar* source = reinterpret_cast<const UChar*>(run.data());
  const UChar* sourceEnd = source + run.size();
  // Kept as an offset, not a pointer, since the resize in the loop can move the buffer.
  std::size_t written = out.size();
  out.resize(written + run.size() * 2 + 16);
  for (;;) {
    char* target = out.data() + written;
    UErrorCode err = U_ZERO_ERROR;
    ucnv_fromUnicode(conv, &target, out.data() + out.size(), &source, sourceEnd, nullptr, true,
                     &err);
    written = target - out.data();
    // Two bytes a unit are enough for mapped characters, but an escape takes up to nine. With
    // `out` empty, 100 units of nine bytes need 900: the buffer starts at 216 and doubles to 432,
    // 864 and 1728. `source` has advanced and the converter holds any pending bytes, so the next
    // turn continues where this one stopped.
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(out.size() * 2);
      continue;
    }
    if (U_FAILURE(err)) throw std::runtime_error("code page 936 encoding failed");
    break;
  }
  out.resize(written);
}

}  // namespace

std::string EncodeCp936(std::u16string_view text) {
  Converter conv = OpenConverter();
  UErrorCode err = U_ZERO_ERROR;
  ucnv_setFromUCallBack(conv.get(), FromUnicodeRtfEscape, nullptr, nullptr, nullptr, &err);
  std::string out;
  // Room for two bytes a unit, so the buffer is never moved while it fills
  // (pages not written to are never taken).
  out.reserve(text.size() * 2 + 64);
  AdviseHugePages(out.data(), out.capacity());
  // The code page writes ASCII as itself, and RTF is mostly ASCII: only the
  // runs between go through the converter.
  std::size_t i = 0;
  // Each turn copies an ASCII run [i, j) and converts the run [j, k) after it. For "ab", one
  // Chinese character and "c", the first turn has j = 2 and k = 3, and the second copies "c" and
  // breaks. Both halves of a surrogate pair are above 0x80, so a pair is never split between runs.
  while (i < text.size()) {
    std::size_t j = i;
    while (j < text.size() && text[j] < 0x80) ++j;
    const std::size_t start = out.size();
    out.resize(start + (j - i));
    for (std::size_t k = i; k < j; ++k) out[start + (k - i)] = static_cast<char>(text[k]);
    if (j == text.size()) break;
    std::size_t k = j;
    while (k < text.size() && text[k] >= 0x80) ++k;
    AppendConverted(conv.get(), text.substr(j, k - j), out);
    i = k;
  }
  return out;
}

bool IsEncodableCp936(std::u16string_view text) {
  Converter conv = OpenConverter();
  UErrorCode err = U_ZERO_ERROR;
  ucnv_setFromUCallBack(conv.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
  // Generous room, because a full buffer is an error too and would be taken for text that does not
  // fit the code page.
  std::string out(text.size() * 4 + 16, '\0');
  const UChar* source = reinterpret_cast<const UChar*>(text.data());
  char* target = out.data();
  ucnv_fromUnicode(conv.get(), &target, target + out.size(), &source, source + text.size(),
                   nullptr, true, &err);
  return U_SUCCESS(err);
}

}  // namespace quillet
