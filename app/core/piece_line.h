// A line held as a list of short pieces, each with a 256-bit summary of the
// code units it holds. Finding a row's find reads only the pieces whose
// summary holds the find's key unit; replacing rewrites only the pieces that
// an occurrence touches. Occurrences may cross pieces: the pieces are only
// storage, the text is their concatenation.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillet {

class PieceLine {
 public:
  void Assign(std::u16string_view text);
  std::size_t size() const { return start_.back(); }
  void AppendTo(std::u16string& out) const;

  // Start positions of the leftmost non-overlapping occurrences of find, found
  // through its unit at keyOffset.
  void FindAll(std::u16string_view find, std::size_t keyOffset,
               std::vector<std::size_t>& starts) const;

  // Replaces the occurrences that FindAll gave.
  void ReplaceAll(const std::vector<std::size_t>& starts, std::size_t findLength,
                  std::u16string_view replace);

 private:
  struct Piece {
    std::u16string text;
    std::array<std::uint64_t, 4> summary{};
  };
  static bool Holds(const Piece& piece, char16_t unit);
  static void Summarize(Piece& piece);
  void Flush(std::u16string& pending, std::vector<Piece>& into) const;
  void Reindex();
  bool EqualAt(std::size_t piece, std::size_t position, std::u16string_view find) const;

  std::vector<Piece> pieces_;
  std::vector<std::size_t> start_ = {0};  // start_[i]: position of piece i; back(): size
  std::vector<Piece> spare_;
  std::u16string buffer_;
};

}  // namespace quillet
