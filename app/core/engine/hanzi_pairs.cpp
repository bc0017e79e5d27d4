/*
 * Lists the neighbouring pairs of Chinese characters in a text, and keeps such pairs in a hash set
 * with linear probing. The slot count doubles from 1024, so it stays a power of two and a mask can
 * wrap the probing. Each filled slot's index is also noted in used_, which Clear and Grow walk
 * instead of the table.
 */
#include "app/core/engine/hanzi_pairs.h"

#include <string>

namespace quillet {

namespace {

std::size_t Slot(std::uint32_t pair, std::size_t mask) {
  return (pair * 2654435761u >> 7) & mask;
}

}  // namespace

std::vector<std::uint32_t> HanziPairs(std::u16string_view text) {
  std::vector<std::uint32_t> pairs;
  char16_t previous = 0;
  for (char16_t u : text) {
    if (!IsHanzi(u)) continue;
    if (previous != 0) pairs.push_back(HanziPair(previous, u));
    previous = u;
  }
  return pairs;
}

std::u16string HanziOf(std::u16string_view text) {
  std::u16string out;
  for (char16_t u : text) {
    if (IsHanzi(u)) out.push_back(u);
  }
  return out;
}

void HanziPairSet::Clear() {
  for (std::uint32_t i : used_) slots_[i] = kEmpty;
  used_.clear();
}

void HanziPairSet::Grow() {
  std::vector<std::uint32_t> pairs;
  pairs.reserve(used_.size());
  // The pairs are copied out first because a pair's slot depends on the mask, which changes with
  // the size.
  for (std::uint32_t i : used_) pairs.push_back(slots_[i]);
  slots_.assign(slots_.size() * 2, kEmpty);
  used_.clear();
  for (std::uint32_t pair : pairs) Insert(pair);
}

void HanziPairSet::Insert(std::uint32_t pair) {
  // At least half the slots stay empty, so probing here and in Contains meets an empty slot and
  // ends: with 1024 slots, 512 filled ones make the next call grow first.
  if ((used_.size() + 1) * 2 > slots_.size()) Grow();
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = Slot(pair, mask);; i = (i + 1) & mask) {
    if (slots_[i] == pair) return;
    if (slots_[i] == kEmpty) {
      slots_[i] = pair;
      used_.push_back(static_cast<std::uint32_t>(i));
      return;
    }
  }
}

bool HanziPairSet::Contains(std::uint32_t pair) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = Slot(pair, mask);; i = (i + 1) & mask) {
    if (slots_[i] == pair) return true;
    if (slots_[i] == kEmpty) return false;
  }
}

void HanziPairSet::Assign(std::u16string_view text) {
  Clear();
  char16_t previous = 0;
  for (char16_t u : text) {
    if (!IsHanzi(u)) continue;
    if (previous != 0) Insert(HanziPair(previous, u));
    previous = u;
  }
}

}  // namespace quillet
