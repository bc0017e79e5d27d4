/*
 * Holds a line as short pieces, each with a 256-bit summary of its units, so that searching and
 * replacing touch few of them. Positions count from the start of the line and are turned into a
 * piece and an offset through start_, so a change to the pieces must end with Reindex before a
 * position is used again. FindAll yields ascending starts that do not overlap, the form ReplaceAll
 * needs.
 */
#include "app/core/engine/piece_line.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

namespace quillet {

namespace {

constexpr std::size_t kNpos = std::u16string_view::npos;
// Short enough that rewriting a piece is cheap, long enough that a line of
// annotated text holds few of them.
constexpr std::size_t kPieceLength = 64;

// The top eight bits of the 32-bit product pick one of 256 bits. Different units can share a bit,
// so a set bit means the unit may be there and a clear one proves it is not.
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
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(block, needle));
    // The mask has two bits per unit, so the bit index is halved: a match at unit 3 sets bits 6
    // and 7, and 6 >> 1 is 3.
    if (mask != 0) return i + (__builtin_ctz(static_cast<unsigned>(mask)) >> 1);
  }
  for (; i < size; ++i) {
    if (data[i] == unit) return i;
  }
  return kNpos;
}

}  // namespace

bool PieceLine::Holds(const Piece& piece, char16_t unit) {
  const unsigned bit = SummaryBit(unit);
  return (piece.summary[bit >> 6] >> (bit & 63)) & 1;
}

void PieceLine::Flush(std::u16string& pending, std::vector<Piece>& into) const {
  const std::size_t n = pending.size();
  if (n == 0) return;
  // The text is split evenly so that no tiny piece is left over: 130 units give 3 pieces of at
  // most 44, so 44, 44 and 42, not 64, 64 and 2.
  const std::size_t count = (n + kPieceLength - 1) / kPieceLength;
  const std::size_t chunk = (n + count - 1) / count;
  for (std::size_t at = 0; at < n; at += chunk) {
    Piece piece;
    piece.text.assign(pending, at, chunk);
    Summarize(piece);
    into.push_back(std::move(piece));
  }
  pending.clear();
}

void PieceLine::Reindex() {
  // One entry more than there are pieces: the last is the line's length, so start_[i + 1] is the
  // end of piece i.
  start_.resize(pieces_.size() + 1);
  start_[0] = 0;
  for (std::size_t i = 0; i < pieces_.size(); ++i) start_[i + 1] = start_[i] + pieces_[i].text.size();
}

void PieceLine::Assign(std::u16string_view text) {
  pieces_.clear();
  std::u16string pending(text);
  Flush(pending, pieces_);
  Reindex();
}

std::int32_t PieceLine::Front() const {
  for (const Piece& piece : pieces_) {
    if (!piece.text.empty()) return piece.text[0];
  }
  return -1;
}

void PieceLine::AppendTo(std::u16string& out) const {
  for (const Piece& piece : pieces_) out.append(piece.text);
}

void PieceLine::Prepend(std::u16string_view text) {
  if (text.empty()) return;
  std::vector<Piece> front;
  std::u16string pending(text);
  Flush(pending, front);
  pieces_.insert(pieces_.begin(), std::make_move_iterator(front.begin()),
                 std::make_move_iterator(front.end()));
  Reindex();
}

void PieceLine::TailTo(std::size_t n, std::u16string& out) const {
  if (n == 0) return;
  // n must not exceed the line's length, or the subtraction wraps around.
  const std::size_t from = size() - n;
  // The piece that holds position `from`.
  std::size_t piece = static_cast<std::size_t>(
      std::upper_bound(start_.begin(), start_.end() - 1, from) - start_.begin() - 1);
  for (; piece < pieces_.size(); ++piece) {
    const std::size_t a = start_[piece];
    out.append(pieces_[piece].text, from > a ? from - a : 0, kNpos);
  }
}

void PieceLine::TakeTail(std::size_t n, std::u16string& out) {
  out.clear();
  TailTo(n, out);
  // The tail has been copied by now, so pieces that start in it can go and the one it begins in is
  // shortened. That piece keeps its old summary, which may then name units it has lost but misses
  // none.
  const std::size_t keep = size() - n;
  while (!pieces_.empty() && start_[pieces_.size() - 1] >= keep) pieces_.pop_back();
  if (!pieces_.empty()) pieces_.back().text.resize(keep - start_[pieces_.size() - 1]);
  Reindex();
}

void PieceLine::AppendAsciiTo(std::string& out) const {
  // Each unit is narrowed to a char, so the line must be plain ASCII by now.
  for (const Piece& piece : pieces_) out.append(piece.text.begin(), piece.text.end());
}

// The given piece is the one where the key was found; the occurrence may begin in an earlier one,
// hence the walk back. The caller makes sure that the whole find fits in the line, as the loop
// does not check for the last piece.
bool PieceLine::EqualAt(std::size_t piece, std::size_t position, std::u16string_view find) const {
  while (start_[piece] > position) --piece;
  std::size_t done = 0;
  while (done < find.size()) {
    const std::u16string& text = pieces_[piece].text;
    const std::size_t offset = position + done - start_[piece];
    const std::size_t n = std::min(find.size() - done, text.size() - offset);
    if (std::memcmp(text.data() + offset, find.data() + done, n * sizeof(char16_t)) != 0) {
      return false;
    }
    done += n;
    ++piece;
  }
  return true;
}

void PieceLine::FindAll(std::u16string_view find, std::size_t keyOffset,
                        std::vector<std::size_t>& starts) const {
  starts.clear();
  const std::size_t total = size();
  if (find.empty() || find.size() > total) return;
  const char16_t key = find[keyOffset];
  std::size_t from = keyOffset;  // the next key position that may begin an occurrence
  std::size_t piece = 0;
  while (true) {
    while (piece < pieces_.size() && start_[piece + 1] <= from) ++piece;
    std::size_t hit = kNpos;
    for (; piece < pieces_.size(); ++piece) {
      if (!Holds(pieces_[piece], key)) continue;
      const std::size_t local = from > start_[piece] ? from - start_[piece] : 0;
      const std::size_t p = FindUnit(pieces_[piece].text, key, local);
      if (p != kNpos) {
        hit = start_[piece] + p;
        break;
      }
    }
    if (hit == kNpos) return;
    const std::size_t begin = hit - keyOffset;
    // Later keys would give later starts, so nothing after this can fit either.
    if (begin + find.size() > total) return;
    if (EqualAt(piece, begin, find)) {
      starts.push_back(begin);
      // The next occurrence must begin after this one, so its key is at least keyOffset further
      // on: "aa" in "aaaa" is found at 0 and 2, not at 1.
      from = begin + find.size() + keyOffset;
    } else {
      from = hit + 1;
    }
  }
}

void PieceLine::Reshape() {
  std::vector<Piece>& out = spare_;
  out.clear();
  std::u16string pending;
  for (Piece& p : pieces_) {
    if (p.text.empty()) continue;
    // Pieces that are split get exact summaries again from Flush; the others move over with
    // theirs, in order.
    if (p.text.size() > kSplitLength) {
      pending.swap(p.text);
      Flush(pending, out);
    } else {
      out.push_back(std::move(p));
    }
  }
  pieces_.swap(out);
}

PieceLine::Summary PieceLine::SummaryOf(std::u16string_view text) {
  Summary summary{};
  for (char16_t u : text) {
    const unsigned bit = SummaryBit(u);
    summary[bit >> 6] |= std::uint64_t{1} << (bit & 63);
  }
  return summary;
}

void PieceLine::Summarize(Piece& piece) { piece.summary = SummaryOf(piece.text); }

// The starts refer to the text before any replacement, and start_ keeps those old offsets until
// the final Reindex. With pieces "abcd" and "efgh", replacing "de" by "X" at 3 writes "abcX", sets
// consumed to 5, and leaves "fgh" in the second piece.
void PieceLine::ReplaceAll(const std::vector<std::size_t>& starts, std::size_t findLength,
                           std::u16string_view replace) {
  // Pieces are rewritten where an occurrence begins; an occurrence that runs
  // on into later pieces empties the pieces it covers and cuts the front off
  // the piece where it ends. Untouched pieces stay as they are.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t current = kNone;  // the piece being rewritten into buffer_
  std::size_t consumed = 0;     // text before this position has been rewritten
  bool reshape = false;
  const Summary replaceSummary = SummaryOf(replace);
  auto finish = [&] {
    if (current == kNone) return;
    const std::u16string& text = pieces_[current].text;
    const std::size_t a = start_[current];
    const std::size_t from = std::max(consumed, a);
    // Nothing is left to copy when the last occurrence reached or passed the end of this piece.
    if (from < start_[current + 1]) buffer_.append(text, from - a, kNpos);
    pieces_[current].text.assign(buffer_);
    buffer_.clear();
    // A summary may hold more than its piece: it only has to hold every unit
    // that is there, so the replace's units are added to it.
    for (std::size_t k = 0; k < 4; ++k) pieces_[current].summary[k] |= replaceSummary[k];
    if (pieces_[current].text.size() > kSplitLength || pieces_[current].text.empty()) {
      reshape = true;
    }
    current = kNone;
  };
  std::size_t piece = 0;
  for (const std::size_t s : starts) {
    while (start_[piece + 1] <= s) ++piece;
    if (piece != current) {
      finish();
      current = piece;
    }
    const std::size_t a = start_[piece];
    const std::size_t from = std::max(consumed, a);
    buffer_.append(pieces_[piece].text, from - a, s - from);
    buffer_.append(replace);
    consumed = s + findLength;
    if (consumed > start_[piece + 1]) {
      // The occurrence runs past this piece: empty the pieces it covers and
      // keep the rest of the one it ends in.
      finish();
      std::size_t next = piece + 1;
      while (next < pieces_.size() && start_[next + 1] <= consumed) {
        pieces_[next].text.clear();
        pieces_[next].summary = {};
        reshape = true;
        ++next;
      }
      // The piece where the occurrence ends becomes current even if no other begins in it, so that
      // finish cuts off its front.
      if (next < pieces_.size() && start_[next] < consumed) current = next;
      // An occurrence that ends the line leaves next one past the last piece, so the index is held
      // in range.
      piece = std::min(next, pieces_.size() - 1);
    }
  }
  finish();
  if (reshape) Reshape();
  Reindex();
}

}  // namespace quillet
