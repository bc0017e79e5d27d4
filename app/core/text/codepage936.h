// Code page 936 as the code page defines it, user-defined and reserved codes
// mapped to private-use code points included. Every text file the program
// reads or writes goes through here.
#pragma once

#include <memory>
#include <string>
#include <string_view>

struct UConverter;

namespace quillet {

// Decodes the code page's bytes as they come, in blocks of any size: a
// character cut between two blocks is decoded whole, so the blocks give
// exactly what DecodeCp936 gives for all of them at once.
class Cp936Decoder {
 public:
  Cp936Decoder();
  ~Cp936Decoder();
  Cp936Decoder(const Cp936Decoder&) = delete;
  Cp936Decoder& operator=(const Cp936Decoder&) = delete;

  // Appends the text of `bytes` to `into`; `last` ends the text (a
  // character left incomplete becomes U+FFFD).
  void Decode(std::string_view bytes, bool last, std::u16string& into);

 private:
  struct Close {
    void operator()(UConverter* converter) const;
  };
  std::unique_ptr<UConverter, Close> converter_;
};

// Bytes that form no character become U+FFFD, one per bad sequence; nothing
// is dropped and nothing fails.
std::u16string DecodeCp936(std::string_view bytes);

// A character that code page 936 cannot write becomes the RTF escape "\uN?"
// (N its UTF-16 code unit as a signed 16-bit number), which a word processor
// shows as the character itself.
std::string EncodeCp936(std::u16string_view text);

// True when the whole text is written by the code page without escapes.
bool IsEncodableCp936(std::u16string_view text);

}  // namespace quillet
