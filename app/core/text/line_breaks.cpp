/*
 * Turns CR LF, lone CR and lone LF into CR LF over successive blocks, carrying a CR that ends a
 * block to the next call.
 */
#include "app/core/text/line_breaks.h"

namespace quillet {

void CrLfLineBreaks::Append(std::u16string_view block, bool last, std::u16string& into) {
  if (crPending_ && !block.empty()) {
    crPending_ = false;
    into.append(u"\r\n");
    if (block.front() == u'\n') block.remove_prefix(1);
  }
  while (!block.empty()) {
    const std::size_t at = block.find_first_of(u"\r\n");
    into.append(block.substr(0, at));
    if (at == std::u16string_view::npos) break;
    if (block[at] == u'\r') {
      // The next block may begin with this CR's LF: "a\r" then "\nb" must give one break.
      if (at + 1 == block.size()) {
        crPending_ = true;
        break;
      }
      block.remove_prefix(at + (block[at + 1] == u'\n' ? 2 : 1));
    } else {
      block.remove_prefix(at + 1);
    }
    into.append(u"\r\n");
  }
  if (last && crPending_) {
    crPending_ = false;
    into.append(u"\r\n");
  }
}

}  // namespace quillet
