// UTF-8 <-> UTF-16: for text files that are UTF-8 (text_encoding.h), the
// developer tools and the tests; the program's own files are code page 936.
#pragma once

#include <string>
#include <string_view>

namespace quillet {

std::string ToUtf8(std::u16string_view text);
// Invalid UTF-8 becomes U+FFFD.
std::u16string FromUtf8(std::string_view bytes);

// Decodes UTF-8 as it comes, in blocks of any size: a character cut between
// two blocks is decoded whole, so the blocks give exactly what FromUtf8
// gives for all of them at once.
class Utf8Decoder {
 public:
  // Appends the text of `bytes` to `into`; `last` ends the text (a
  // character left incomplete becomes U+FFFD).
  void Decode(std::string_view bytes, bool last, std::u16string& into);

 private:
  std::string kept_;  // the start of a character cut at the end of a block
};

}  // namespace quillet
