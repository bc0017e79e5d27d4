// Which encoding a plain text file is read in. Files written on this
// platform are mostly UTF-8, the program's own files code page 936, and the
// choice is made conservatively: a file is UTF-8 when it starts with the
// UTF-8 byte-order mark, or when its bytes are valid UTF-8 and hold at least
// one multi-byte sequence; every other file is code page 936 (pure ASCII
// reads the same in both).
//
// A code page 936 text with Chinese punctuation is never valid UTF-8, but
// short texts of Chinese characters alone can be ("什么" is "ʲô", "为什么"
// "Ϊʲô"). Bytes that read as Chinese characters (and ASCII) only in the code
// page and as no Chinese character in UTF-8 stay code page 936: the program
// is there to convert Chinese text. A UTF-8 file without any Chinese
// character ("café", "Привет") mostly falls under this too.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillet {

enum class TextEncoding { kCodePage936, kUtf8 };

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The rule applied to a file's bytes as they are read, block after block,
// in any sizes: a character may be split across blocks.
class TextEncodingSniffer {
 public:
  void Feed(std::string_view block);
  // The encoding of the bytes fed so far, taken as the whole file.
  TextEncoding Verdict() const;
  // True once no later block can change the verdict (a byte-order mark, or
  // bytes that are not UTF-8).
  bool Settled() const { return byteOrderMark_ || notUtf8_; }

 private:
  // Checks the bytes as UTF-8; an incomplete sequence at their end is kept
  // for the next block unless `last`.
  void ScanUtf8(std::string_view bytes, bool last);
  // Follows the bytes as code page 936, looking for a double-byte code that
  // is not a Chinese character.
  void ScanCodePage(std::string_view bytes);

  std::string head_;     // the first bytes, up to the length of the mark
  std::string pending_;  // a UTF-8 sequence still missing bytes
  bool byteOrderMark_ = false;
  bool notUtf8_ = false;
  bool multiByte_ = false;
  bool chineseInUtf8_ = false;
  int codePageLead_ = -1;  // a lead byte whose trail byte is still to come
  bool otherThanChineseInCodePage_ = false;
};

TextEncoding DetectTextEncoding(std::string_view bytes);

// A whole plain text file read by the rule; the byte-order mark is not part
// of the text.
std::u16string DecodePlainText(std::string_view bytes);

// The bytes read as UTF-8 (invalid bytes become U+FFFD), a leading
// byte-order mark dropped.
std::u16string DecodeUtf8Text(std::string_view bytes);

}  // namespace quillet
