/*
 * Converts whole texts between UTF-16 and UTF-8 with one ICU call each way, into a buffer sized
 * for the worst case and then cut to the length ICU reports.
 */
#include "app/core/utf8.h"

#include <unicode/ustring.h>

#include <stdexcept>

namespace quillet {

std::string ToUtf8(std::u16string_view text) {
  // A unit needs at most three bytes (a surrogate pair takes four for its two); the extra one
  // leaves room for ICU's terminator.
  std::string out(text.size() * 3 + 1, '\0');
  int32_t length = 0;
  UErrorCode err = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length,
                     reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()),
                     0xFFFD, nullptr, &err);
  if (U_FAILURE(err)) throw std::runtime_error("UTF-8 conversion failed");
  out.resize(length);
  return out;
}

std::u16string FromUtf8(std::string_view bytes) {
  // No byte gives more than one unit, so the input's size is enough.
  std::u16string out(bytes.size() + 1, u'\0');
  int32_t length = 0;
  UErrorCode err = U_ZERO_ERROR;
  u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                       &length, bytes.data(), static_cast<int32_t>(bytes.size()), 0xFFFD, nullptr,
                       &err);
  if (U_FAILURE(err)) throw std::runtime_error("UTF-8 conversion failed");
  out.resize(length);
  return out;
}

}  // namespace quillet
