#include "app/core/text/codepage936.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "app/core/text/huge_pages.h"

namespace quillet {

namespace {

// The converter that holds the full table, private-use mappings included.
constexpr const char* kConverterName = "windows-936-2000";

// ICU takes at most 2^31 - 1 bytes or 2^30 - 1 units at a time: longer texts
// go through in parts of this size.
constexpr std::size_t kPartSize = std::size_t{1} << 28;

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

void ThrowOnFailure(UErrorCode err, const char* what) {
  if (err == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
  if (U_FAILURE(err)) throw std::runtime_error(what);
}

Converter OpenConverter() {
  UErrorCode err = U_ZERO_ERROR;
  Converter conv(ucnv_open(kConverterName, &err));
  if (err == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
  if (U_FAILURE(err) || !conv) throw std::runtime_error("code page 936 converter not available");
  return conv;
}

// The length of the first `size` units, or one fewer so as not to end
// between the two units of a surrogate pair.
std::size_t PartLength(std::u16string_view text, std::size_t size) {
  if (text.size() <= size) return text.size();
  return size - (text[size - 1] >= 0xD800 && text[size - 1] <= 0xDBFF ? 1 : 0);
}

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

void Cp936Decoder::Close::operator()(UConverter* converter) const { ucnv_close(converter); }

Cp936Decoder::Cp936Decoder() : converter_(OpenConverter().release()) {
  UErrorCode err = U_ZERO_ERROR;
  ucnv_setToUCallBack(converter_.get(), ToUnicodeReplacement, nullptr, nullptr, nullptr, &err);
}

Cp936Decoder::~Cp936Decoder() = default;

// The converter keeps a character cut at the end of a part until the next
// part completes it.
void Cp936Decoder::Decode(std::string_view bytes, bool last, std::u16string& into) {
  do {
    const std::string_view part = bytes.substr(0, kPartSize);
    bytes.remove_prefix(part.size());
    const bool flush = last && bytes.empty();
    const char* source = part.data();
    const char* const sourceEnd = source + part.size();
    for (;;) {
      // A byte gives at most one unit; a character kept from the part
      // before, or left incomplete at the end, one more.
      const std::size_t room = static_cast<std::size_t>(sourceEnd - source) + 4;
      const std::size_t start = into.size();
      into.resize(start + room);
      UChar* const begin = reinterpret_cast<UChar*>(into.data() + start);
      UChar* target = begin;
      UErrorCode err = U_ZERO_ERROR;
      ucnv_toUnicode(converter_.get(), &target, begin + room, &source, sourceEnd, nullptr, flush,
                     &err);
      into.resize(start + static_cast<std::size_t>(target - begin));
      if (err == U_BUFFER_OVERFLOW_ERROR) continue;
      ThrowOnFailure(err, "code page 936 decoding failed");
      break;
    }
  } while (!bytes.empty());
}

std::u16string DecodeCp936(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size() + 4);
  Cp936Decoder().Decode(bytes, true, out);
  return out;
}

namespace {

// Appends the code page's bytes for a run of text through the converter.
void AppendConverted(UConverter* conv, std::u16string_view run, std::string& out) {
  while (!run.empty()) {
    const std::u16string_view part = run.substr(0, PartLength(run, kPartSize));
    run.remove_prefix(part.size());
    const UChar* source = reinterpret_cast<const UChar*>(part.data());
    const UChar* const sourceEnd = source + part.size();
    std::size_t room = part.size() * 2 + 16;
    for (;;) {
      const std::size_t start = out.size();
      out.resize(start + room);
      char* target = out.data() + start;
      UErrorCode err = U_ZERO_ERROR;
      ucnv_fromUnicode(conv, &target, out.data() + start + room, &source, sourceEnd, nullptr, true,
                       &err);
      out.resize(static_cast<std::size_t>(target - out.data()));
      if (err == U_BUFFER_OVERFLOW_ERROR) {
        room = std::min(room * 2, kPartSize);
        continue;
      }
      ThrowOnFailure(err, "code page 936 encoding failed");
      break;
    }
  }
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
  std::string out(text.size() * 4 + 16, '\0');
  const UChar* source = reinterpret_cast<const UChar*>(text.data());
  char* target = out.data();
  ucnv_fromUnicode(conv.get(), &target, target + out.size(), &source, source + text.size(),
                   nullptr, true, &err);
  return U_SUCCESS(err);
}

}  // namespace quillet
