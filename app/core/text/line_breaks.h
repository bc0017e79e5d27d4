// Line breaks made CR LF as a text comes, in blocks of any size.
#pragma once

#include <string>
#include <string_view>

namespace quillet {

// Every line break (CR LF, lone CR, lone LF) becomes CR LF; a CR at the end
// of a block waits for the next block to say whether an LF follows it.
class CrLfLineBreaks {
 public:
  // Appends the block to `into`; `last` ends the text.
  void Append(std::u16string_view block, bool last, std::u16string& into);

 private:
  bool crPending_ = false;
};

}  // namespace quillet
