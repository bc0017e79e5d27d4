/*
 * Stores a line in pieces and edits it by position. FindAll uses the summaries to skip pieces,
 * scans the others for one key unit and confirms each hit with EqualAt; ReplaceAll then takes
 * those positions, which hold only while the line stays unchanged in between. Positions are mapped
 * to segments through start_, so a change to segment lengths ends with Reindex. A summary may
 * claim units that are gone but must not miss one that is present.
 */
#include "app/core/engine/segmented_line.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

namespace quillet {

namespace {

constexpr std::size_t kNpos = std::u16string_view::npos;
// Short enough that rewriting a segment is cheap, long enough that a line of
// annotated text holds few of them.
constexpr std::size_t kSegmentLength = 64;

// Multiplies modulo 2^32 and keeps the top eight bits, so the result is 0 to 255, a bit number in
// the summary. Different units can share a bit.
unsigned SummaryBit(char16_t unit) {
  return (static_cast<std::uint32_t>(unit) * 2654435761u) >> 24;
}

// First index >= from at which text holds unit, eight units at a time.
std::size_t FindUnit(std::u16string_view text, char16_t unit, std::size_t from) {
  const char16_t* data = text.data();
  const std::size_t size = text.size();
  std::size_t i = from;
  const __m128i needle = _mm_set1_epi16(static_cast<short>(unit));
  for (; i + 8 <= size; i += 8) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    // The byte mask has two bits per unit: a match at unit 3 sets bits 6 and 7, so the lowest set
    // bit, 6, is halved to 3.
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(block, needle));
    if (mask != 0) return i + (__builtin_ctz(static_cast<unsigned>(mask)) >> 1);
  }
  for (; i < size; ++i) {
    if (data[i] == unit) return i;
  }
  return kNpos;
}

}  // namespace

// False proves that the unit is absent; true only says it may be there, since units share bits and
// replaced units keep theirs.
bool SegmentedLine::Holds(const Segment& segment, char16_t unit) {
  const unsigned bit = SummaryBit(unit);
  return (segment.summary[bit >> 6] >> (bit & 63)) & 1;
}

void SegmentedLine::Flush(std::u16string& pending, std::vector<Segment>& into) const {
  const std::size_t n = pending.size();
  if (n == 0) return;
  const std::size_t count = (n + kSegmentLength - 1) / kSegmentLength;
  // Rounding up twice gives pieces of nearly equal length: 65 units make count 2 and each 33, so
  // 33 and 32 rather than 64 and 1.
  const std::size_t each = (n + count - 1) / count;
  for (std::size_t at = 0; at < n; at += each) {
    Segment segment;
    segment.text.assign(pending, at, each);
    Summarize(segment);
    into.push_back(std::move(segment));
  }
  pending.clear();
}

void SegmentedLine::Reindex() {
  start_.resize(segments_.size() + 1);
  start_[0] = 0;
  for (std::size_t i = 0; i < segments_.size(); ++i) {
    start_[i + 1] = start_[i] + segments_[i].text.size();
  }
}

void SegmentedLine::Assign(std::u16string_view text) {
  segments_.clear();
  std::u16string pending(text);
  Flush(pending, segments_);
  Reindex();
}

std::int32_t SegmentedLine::Front() const {
  for (const Segment& segment : segments_) {
    if (!segment.text.empty()) return segment.text[0];
  }
  return -1;
}

void SegmentedLine::AppendTo(std::u16string& out) const {
  for (const Segment& segment : segments_) out.append(segment.text);
}

void SegmentedLine::Prepend(std::u16string_view text) {
  if (text.empty()) return;
  std::vector<Segment> front;
  std::u16string pending(text);
  Flush(pending, front);
  segments_.insert(segments_.begin(), std::make_move_iterator(front.begin()),
                   std::make_move_iterator(front.end()));
  Reindex();
}

void SegmentedLine::TailTo(std::size_t n, std::u16string& out) const {
  if (n == 0) return;
  const std::size_t from = size() - n;
  // The segment that holds position `from`.
  std::size_t segment = static_cast<std::size_t>(
      std::upper_bound(start_.begin(), start_.end() - 1, from) - start_.begin() - 1);
  for (; segment < segments_.size(); ++segment) {
    const std::size_t a = start_[segment];
    out.append(segments_[segment].text, from > a ? from - a : 0, kNpos);
  }
}

void SegmentedLine::TakeTail(std::size_t n, std::u16string& out) {
  out.clear();
  TailTo(n, out);
  // start_ describes the old segments until Reindex. With size 100 and n 30, segments starting at
  // 70 or later go, and the last one left is cut to end at 70.
  const std::size_t keep = size() - n;
  while (!segments_.empty() && start_[segments_.size() - 1] >= keep) segments_.pop_back();
  if (!segments_.empty()) segments_.back().text.resize(keep - start_[segments_.size() - 1]);
  Reindex();
}

void SegmentedLine::AppendAsciiTo(std::string& out) const {
  for (const Segment& segment : segments_) out.append(segment.text.begin(), segment.text.end());
}

// The caller passes the segment of the key hit, which may lie after position, so the walk goes
// back first. The caller must also have checked that find fits in the line, as nothing here bounds
// segment.
bool SegmentedLine::EqualAt(std::size_t segment, std::size_t position,
                            std::u16string_view find) const {
  while (start_[segment] > position) --segment;
  std::size_t done = 0;
  while (done < find.size()) {
    const std::u16string& text = segments_[segment].text;
    const std::size_t offset = position + done - start_[segment];
    const std::size_t n = std::min(find.size() - done, text.size() - offset);
    if (std::memcmp(text.data() + offset, find.data() + done, n * sizeof(char16_t)) != 0) {
      return false;
    }
    done += n;
    ++segment;
  }
  return true;
}

void SegmentedLine::FindAll(std::u16string_view find, std::size_t keyOffset,
                            std::vector<std::size_t>& starts) const {
  starts.clear();
  const std::size_t total = size();
  if (find.empty() || find.size() > total) return;
  const char16_t key = find[keyOffset];
  std::size_t from = keyOffset;  // the next key position that may begin an occurrence
  std::size_t segment = 0;
  while (true) {
    while (segment < segments_.size() && start_[segment + 1] <= from) ++segment;
    std::size_t hit = kNpos;
    for (; segment < segments_.size(); ++segment) {
      if (!Holds(segments_[segment], key)) continue;
      const std::size_t local = from > start_[segment] ? from - start_[segment] : 0;
      const std::size_t p = FindUnit(segments_[segment].text, key, local);
      if (p != kNpos) {
        hit = start_[segment] + p;
        break;
      }
    }
    if (hit == kNpos) return;
    const std::size_t begin = hit - keyOffset;
    // Later hits begin further right, so none of them could fit either.
    if (begin + find.size() > total) return;
    if (EqualAt(segment, begin, find)) {
      starts.push_back(begin);
      // Moves to the first key position of an occurrence that starts after this one: for "aba"
      // with keyOffset 1 in "ababa", the match at 0 sets from to 4, past the b at 3, so the
      // overlapping match at 2 is not reported.
      from = begin + find.size() + keyOffset;
    } else {
      from = hit + 1;
    }
  }
}

void SegmentedLine::Reshape() {
  // Built in spare_ and swapped in, so the storage of both vectors is reused between calls. start_
  // is stale until the caller runs Reindex.
  std::vector<Segment>& out = spare_;
  out.clear();
  std::u16string pending;
  for (Segment& p : segments_) {
    if (p.text.empty()) continue;
    if (p.text.size() > kSplitLength) {
      pending.swap(p.text);
      Flush(pending, out);
    } else {
      out.push_back(std::move(p));
    }
  }
  segments_.swap(out);
}

SegmentedLine::Summary SegmentedLine::SummaryOf(std::u16string_view text) {
  Summary summary{};
  for (char16_t u : text) {
    const unsigned bit = SummaryBit(u);
    summary[bit >> 6] |= std::uint64_t{1} << (bit & 63);
  }
  return summary;
}

void SegmentedLine::Summarize(Segment& segment) { segment.summary = SummaryOf(segment.text); }

// The starts must be ascending and refer to the line as it stands: start_ keeps the old positions
// until the end. With segments "abcd" and "efgh", replacing "de" by "X" writes "abcX" into the
// first, sets consumed to 5 and leaves "fgh" in the second.
void SegmentedLine::ReplaceAll(const std::vector<std::size_t>& starts, std::size_t findLength,
                               std::u16string_view replace) {
  // Segments are rewritten where an occurrence begins; an occurrence that runs
  // on into later segments empties the segments it covers and cuts the front off
  // the segment where it ends. Untouched segments stay as they are.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t current = kNone;  // the segment being rewritten into buffer_
  std::size_t consumed = 0;     // text before this position has been rewritten
  bool reshape = false;
  const Summary replaceSummary = SummaryOf(replace);
  auto finish = [&] {
    if (current == kNone) return;
    const std::u16string& text = segments_[current].text;
    const std::size_t a = start_[current];
    const std::size_t from = std::max(consumed, a);
    // When an occurrence ran past this segment, from lies beyond its end: nothing is left to copy,
    // and append would throw on such a position.
    if (from < start_[current + 1]) buffer_.append(text, from - a, kNpos);
    segments_[current].text.assign(buffer_);
    buffer_.clear();
    // A summary may hold more than its segment: it only has to hold every unit
    // that is there, so the replace's units are added to it.
    for (std::size_t k = 0; k < 4; ++k) segments_[current].summary[k] |= replaceSummary[k];
    if (segments_[current].text.size() > kSplitLength || segments_[current].text.empty()) {
      reshape = true;
    }
    current = kNone;
  };
  std::size_t segment = 0;
  for (const std::size_t s : starts) {
    while (start_[segment + 1] <= s) ++segment;
    if (segment != current) {
      finish();
      current = segment;
    }
    const std::size_t a = start_[segment];
    const std::size_t from = std::max(consumed, a);
    buffer_.append(segments_[segment].text, from - a, s - from);
    buffer_.append(replace);
    consumed = s + findLength;
    if (consumed > start_[segment + 1]) {
      // The occurrence runs past this segment: empty the segments it covers and
      // keep the rest of the one it ends in.
      finish();
      std::size_t next = segment + 1;
      while (next < segments_.size() && start_[next + 1] <= consumed) {
        segments_[next].text.clear();
        segments_[next].summary = {};
        reshape = true;
        ++next;
      }
      // If the occurrence ended exactly on a border, the next segment is untouched and does not
      // become current.
      if (next < segments_.size() && start_[next] < consumed) current = next;
      // Clamped because an occurrence that ends the line leaves next one past the last segment.
      segment = std::min(next, segments_.size() - 1);
    }
  }
  finish();
  if (reshape) Reshape();
  Reindex();
}

}  // namespace quillet
