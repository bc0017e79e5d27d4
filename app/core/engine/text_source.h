// Where a conversion takes its text: in blocks, in order, as it is read, so
// that a text of any size is converted without being held whole.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quillet {

class TextSource {
 public:
  virtual ~TextSource() = default;
  // Appends the next block of the text to `into` and returns true, or
  // returns false once the text has ended. Line breaks are CR LF. May throw
  // to stop the conversion (the input cannot be read).
  virtual bool Read(std::u16string& into) = 0;
};

// A text already in memory, handed over a block at a time.
class StringSource : public TextSource {
 public:
  explicit StringSource(std::u16string_view text) : text_(text) {}
  bool Read(std::u16string& into) override {
    if (text_.empty()) return false;
    const std::size_t n = std::min<std::size_t>(text_.size(), kBlock);
    into.append(text_.substr(0, n));
    text_.remove_prefix(n);
    return true;
  }

 private:
  static constexpr std::size_t kBlock = 1 << 16;
  std::u16string_view text_;
};

// Told how many units of the text have been converted and their document
// handed to the sink; never less than the time before.
using UnitsDone = std::function<void(std::uint64_t units)>;

}  // namespace quillet
