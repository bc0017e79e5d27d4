// The pairs of Chinese characters that stand next to each other in a text
// when everything between them that is not a Chinese character is skipped.
// An occurrence of a find holds its characters in the same order with only
// such other units between them, so a find one of whose pairs a line lacks
// cannot occur in it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace quillet {

inline bool IsHanzi(char16_t u) {
  return (u >= 0x3400 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF);
}

inline std::uint32_t HanziPair(char16_t first, char16_t second) {
  return (static_cast<std::uint32_t>(first) << 16) | second;
}

// The pairs of a text, in order (repeats included).
std::vector<std::uint32_t> HanziPairs(std::u16string_view text);

// The Chinese characters of a text, in order.
std::u16string HanziOf(std::u16string_view text);

// A set of pairs, emptied between lines without freeing its slots.
class HanziPairSet {
 public:
  void Clear();
  void Insert(std::uint32_t pair);
  bool Contains(std::uint32_t pair) const;
  void Assign(std::u16string_view text);

 private:
  static constexpr std::uint32_t kEmpty = 0;  // no pair of two Chinese characters is 0
  void Grow();
  std::vector<std::uint32_t> slots_ = std::vector<std::uint32_t>(1024, kEmpty);
  std::vector<std::uint32_t> used_;  // indexes of filled slots
};

}  // namespace quillet
