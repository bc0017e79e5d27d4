/*
 * Replaces each non-overlapping match of one string in a single left-to-right scan; the in-place
 * form returns whether a match was found.
 */
#include "app/core/row_application.h"

namespace quillet {

std::u16string ApplyRow(std::u16string_view text, std::u16string_view find,
                        std::u16string_view replace) {
  std::u16string out;
  // An empty find would match without moving scan forward, and the loop would never end.
  if (text.empty() || find.empty()) {
    out.assign(text);
    return out;
  }
  std::size_t scan = 0;
  std::size_t hit = text.find(find);
  if (hit == std::u16string_view::npos) {
    out.assign(text);
    return out;
  }
  out.reserve(text.size());
  while (hit != std::u16string_view::npos) {
    out.append(text.substr(scan, hit - scan));
    out.append(replace);
    // Inserted text is not searched again: "aa" to "a" turns "aaaa" into "aa".
    scan = hit + find.size();
    hit = text.find(find, scan);
  }
  out.append(text.substr(scan));
  return out;
}

bool ApplyRowInPlace(std::u16string& text, std::u16string_view find, std::u16string_view replace) {
  if (text.empty() || find.empty() || text.find(find) == std::u16string::npos) return false;
  text = ApplyRow(text, find, replace);
  return true;
}

}  // namespace quillet
