// A line held as a list of short segments, each with a 256-bit summary of the
// code units it holds. Finding a row's find reads only the segments whose
// summary holds the find's key unit; replacing rewrites only the segments that
// an occurrence touches. Occurrences may cross segments: the segments are only
// storage, the text is their concatenation.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillet {

class SegmentedLine {
 public:
  // A segment that grows past this length is split again.
  static constexpr std::size_t kSplitLength = 256;

  void Assign(std::u16string_view text);
  std::size_t size() const { return start_.back(); }
  // The first unit, or -1 for an empty line.
  std::int32_t Front() const;
  void AppendTo(std::u16string& out) const;
  // Puts units before the line.
  void Prepend(std::u16string_view text);
  // Appends the last n units to out (n <= size()).
  void TailTo(std::size_t n, std::u16string& out) const;
  // Moves the last n units to out, replacing its content (n <= size()).
  void TakeTail(std::size_t n, std::u16string& out);
  // For a line of ASCII units: appends them as bytes.
  void AppendAsciiTo(std::string& out) const;

  // Start positions of the leftmost non-overlapping occurrences of find, found
  // through its unit at keyOffset.
  void FindAll(std::u16string_view find, std::size_t keyOffset,
               std::vector<std::size_t>& starts) const;

  // Replaces the occurrences that FindAll gave.
  void ReplaceAll(const std::vector<std::size_t>& starts, std::size_t findLength,
                  std::u16string_view replace);

  using Summary = std::array<std::uint64_t, 4>;
  static Summary SummaryOf(std::u16string_view text);

  // Replaces every unit u with replaces[slot[u]] where slot[u] >= 0, in one
  // pass; finds holds the summary of those units, written the summary of all
  // the replaces. Calls replaced(u, replace) for each unit replaced.
  template <typename Replaced>
  void SubstituteUnits(const Summary& finds, const Summary& written, const std::int32_t* slot,
                       const std::vector<std::u16string_view>& replaces, Replaced&& replaced);

 private:
  struct Segment {
    std::u16string text;
    Summary summary{};
  };
  static bool Holds(const Segment& segment, char16_t unit);
  // Splits segments that grew long and drops empty ones.
  void Reshape();
  static void Summarize(Segment& segment);
  void Flush(std::u16string& pending, std::vector<Segment>& into) const;
  void Reindex();
  bool EqualAt(std::size_t segment, std::size_t position, std::u16string_view find) const;

  std::vector<Segment> segments_;
  std::vector<std::size_t> start_ = {0};  // start_[i]: position of segment i; back(): size
  std::vector<Segment> spare_;
  std::u16string buffer_;
};

template <typename Replaced>
void SegmentedLine::SubstituteUnits(const Summary& finds, const Summary& written,
                                    const std::int32_t* slot,
                                    const std::vector<std::u16string_view>& replaces,
                                    Replaced&& replaced) {
  bool reshape = false;
  for (Segment& segment : segments_) {
    if (((segment.summary[0] & finds[0]) | (segment.summary[1] & finds[1]) |
         (segment.summary[2] & finds[2]) | (segment.summary[3] & finds[3])) == 0) {
      continue;
    }
    const std::u16string& text = segment.text;
    std::size_t k = 0;
    while (k < text.size() && slot[text[k]] < 0) ++k;
    if (k == text.size()) continue;
    buffer_.assign(text, 0, k);
    for (; k < text.size(); ++k) {
      const std::int32_t j = slot[text[k]];
      if (j < 0) {
        buffer_.push_back(text[k]);
      } else {
        buffer_.append(replaces[j]);
        replaced(text[k], replaces[j]);
      }
    }
    segment.text.assign(buffer_);
    buffer_.clear();
    for (std::size_t w = 0; w < 4; ++w) segment.summary[w] |= written[w];
    if (segment.text.size() > kSplitLength || segment.text.empty()) reshape = true;
  }
  if (reshape) Reshape();
  Reindex();
}

}  // namespace quillet
