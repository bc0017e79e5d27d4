#include "app/core/text/line_breaks.h"

namespace quillet {

void CrLfLineBreaks::Append(std::u16string_view piece, bool last, std::u16string& into) {
  if (crPending_ && !piece.empty()) {
    crPending_ = false;
    into.append(u"\r\n");
    if (piece.front() == u'\n') piece.remove_prefix(1);
  }
  while (!piece.empty()) {
    const std::size_t at = piece.find_first_of(u"\r\n");
    into.append(piece.substr(0, at));
    if (at == std::u16string_view::npos) break;
    if (piece[at] == u'\r') {
      if (at + 1 == piece.size()) {
        crPending_ = true;
        break;
      }
      piece.remove_prefix(at + (piece[at + 1] == u'\n' ? 2 : 1));
    } else {
      piece.remove_prefix(at + 1);
    }
    into.append(u"\r\n");
  }
  if (last && crPending_) {
    crPending_ = false;
    into.append(u"\r\n");
  }
}

}  // namespace quillet
