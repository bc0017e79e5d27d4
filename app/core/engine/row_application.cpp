#include "app/core/engine/row_application.h"

namespace quillet {

namespace {

// Appends to out the text with every occurrence of find from the first hit on
// replaced; hit is the first occurrence. Returns whether the last occurrence
// ended at the end of the text; sets `written` to where in out what the last
// replacement wrote ends.
bool ReplaceFrom(std::u16string_view text, std::u16string_view find, std::u16string_view replace,
                 std::size_t hit, ControlWordEnd ending, std::u16string& out,
                 std::size_t& written) {
  out.reserve(text.size());
  std::size_t scan = 0;
  while (hit != std::u16string_view::npos) {
    out.append(text.substr(scan, hit - scan));
    out.append(replace);
    scan = hit + find.size();
    if (scan < text.size() && ExtendsControlWord(ending, text[scan])) out.push_back(u' ');
    written = out.size();
    hit = text.find(find, scan);
  }
  out.append(text.substr(scan));
  return scan == text.size();
}

}  // namespace

std::u16string ApplyRow(std::u16string_view text, std::u16string_view find,
                        std::u16string_view replace) {
  std::u16string out;
  const std::size_t hit = find.empty() ? std::u16string_view::npos : text.find(find);
  if (hit == std::u16string_view::npos) {
    out.assign(text);
  } else {
    std::size_t written = 0;
    ReplaceFrom(text, find, replace, hit, ControlWordEnd::kNone, out, written);
  }
  return out;
}

bool ApplyRowInPlace(std::u16string& text, std::u16string_view find, std::u16string_view replace,
                     ControlWordEnd ending) {
  bool atEnd = false;
  std::size_t written = 0;
  return ApplyRowInPlace(text, find, replace, ending, atEnd, written);
}

bool ApplyRowInPlace(std::u16string& text, std::u16string_view find, std::u16string_view replace,
                     ControlWordEnd ending, bool& atEnd, std::size_t& written) {
  atEnd = false;
  written = 0;
  const std::size_t hit = find.empty() ? std::u16string::npos : text.find(find);
  if (hit == std::u16string::npos) return false;
  std::u16string out;
  atEnd = ReplaceFrom(text, find, replace, hit, ending, out, written);
  text.swap(out);
  return true;
}

}  // namespace quillet
