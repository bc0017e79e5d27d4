#include "app/core/text/utf8.h"

#include <unicode/ustring.h>

#include <new>
#include <stdexcept>

namespace quillet {

namespace {

// ICU takes lengths of at most 2^31 - 1: longer texts go through in parts of
// at most this size.
constexpr std::size_t kPartSize = std::size_t{1} << 28;

void ThrowOnFailure(UErrorCode err) {
  if (err == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
  if (U_FAILURE(err)) throw std::runtime_error("UTF-8 conversion failed");
}

bool IsTrailByte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Bytes of the sequence a byte starts (1 for ASCII and for bytes that start
// none, which stand alone).
std::size_t SequenceLength(unsigned char byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return 2;
  if (byte >= 0xE0 && byte <= 0xEF) return 3;
  if (byte >= 0xF0 && byte <= 0xF4) return 4;
  return 1;
}

// The length of the bytes before a character that the end cuts short. A
// byte that is not a trail byte always starts a new sequence, valid or not,
// so what comes before it decodes the same whatever follows.
std::size_t CompletePart(std::string_view bytes) {
  for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if (IsTrailByte(byte)) continue;
    return SequenceLength(byte) > back ? bytes.size() - back : bytes.size();
  }
  return bytes.size();
}

// Appends bytes that end where a sequence ends.
void AppendWhole(std::string_view bytes, std::u16string& into) {
  while (!bytes.empty()) {
    std::string_view part = bytes.substr(0, kPartSize);
    if (part.size() < bytes.size()) part = part.substr(0, CompletePart(part));
    bytes.remove_prefix(part.size());
    const std::size_t start = into.size();
    into.resize(start + part.size());  // a byte gives at most one unit
    int32_t length = 0;
    UErrorCode err = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(into.data() + start), static_cast<int32_t>(part.size()),
                         &length, part.data(), static_cast<int32_t>(part.size()), 0xFFFD, nullptr,
                         &err);
    if (err == U_STRING_NOT_TERMINATED_WARNING) err = U_ZERO_ERROR;
    ThrowOnFailure(err);
    into.resize(start + static_cast<std::size_t>(length));
  }
}

}  // namespace

void Utf8Decoder::Decode(std::string_view bytes, bool last, std::u16string& into) {
  if (!kept_.empty()) {
    // Completes the cut character with the trail bytes it still lacks.
    const std::size_t wanted = SequenceLength(static_cast<unsigned char>(kept_[0])) - kept_.size();
    std::size_t taken = 0;
    while (taken < wanted && taken < bytes.size() && IsTrailByte(static_cast<unsigned char>(bytes[taken])))
      ++taken;
    kept_.append(bytes.substr(0, taken));
    bytes.remove_prefix(taken);
    if (taken < wanted && bytes.empty() && !last) return;  // still cut short
    AppendWhole(kept_, into);
    kept_.clear();
  }
  const std::size_t complete = last ? bytes.size() : CompletePart(bytes);
  AppendWhole(bytes.substr(0, complete), into);
  kept_.assign(bytes.substr(complete));
}

std::u16string FromUtf8(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size() + 1);
  Utf8Decoder().Decode(bytes, true, out);
  return out;
}

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 3 + 1);
  while (!text.empty()) {
    std::size_t size = std::min(text.size(), kPartSize);
    // Not between the two units of a surrogate pair.
    if (size < text.size() && text[size - 1] >= 0xD800 && text[size - 1] <= 0xDBFF) --size;
    const std::u16string_view part = text.substr(0, size);
    text.remove_prefix(size);
    const std::size_t start = out.size();
    out.resize(start + part.size() * 3);
    int32_t length = 0;
    UErrorCode err = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data() + start, static_cast<int32_t>(part.size() * 3), &length,
                       reinterpret_cast<const UChar*>(part.data()), static_cast<int32_t>(part.size()),
                       0xFFFD, nullptr, &err);
    if (err == U_STRING_NOT_TERMINATED_WARNING) err = U_ZERO_ERROR;
    ThrowOnFailure(err);
    out.resize(start + static_cast<std::size_t>(length));
  }
  return out;
}

}  // namespace quillet
