// UTF-8 <-> UTF-16: for text files that are UTF-8 (text_encoding.h), the
// developer tools and the tests; the program's own files are code page 936.
#pragma once

#include <string>
#include <string_view>

namespace quillet {

std::string ToUtf8(std::u16string_view text);
// Invalid UTF-8 becomes U+FFFD.
std::u16string FromUtf8(std::string_view bytes);

}  // namespace quillet
