#include "app/core/engine/expansion_tail.h"

#include <algorithm>

#include "app/core/engine/row_application.h"
#include "app/core/engine/rtf_escapes.h"

namespace quillet {

namespace {

constexpr std::size_t kUnits = 0x10000;

bool HoldsControlWord(std::u16string_view text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'\\') continue;
    const char16_t c = text[i + 1];
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) return true;
    ++i;  // an escaped character is no control word
  }
  return false;
}

bool IsAscii(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
}

// Whether text written as `replace` can hold `find`, alone or together with
// what stands on either side of it.
bool Makes(std::u16string_view replace, std::u16string_view find) {
  if (replace.find(find) != std::u16string_view::npos) return true;
  for (std::size_t k = 1; k < find.size(); ++k) {
    if (replace.ends_with(find.substr(0, k)) || replace.starts_with(find.substr(k))) return true;
  }
  return false;
}

// Whether two occurrences of the finds can overlap.
bool Overlap(std::u16string_view a, std::u16string_view b) {
  if (a.find(b) != std::u16string_view::npos || b.find(a) != std::u16string_view::npos) return true;
  for (std::size_t k = 1; k < std::min(a.size(), b.size()); ++k) {
    if (a.ends_with(b.substr(0, k)) || b.ends_with(a.substr(0, k))) return true;
  }
  return false;
}

std::string Ascii(std::u16string_view text) { return std::string(text.begin(), text.end()); }
std::u16string U16(std::string_view text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

ExpansionTail::ExpansionTail(const DictionaryTable& table, OutputOption option) {
  // The tail: the rows at the end of the last pass that find ASCII
  // placeholders or RTF and write RTF.
  const PassRange pass = PassRanges(option)[2];
  int first = pass.last + 1;
  for (int i = pass.last; i >= pass.first; --i) {
    const std::u16string& find = table.DicFrom[i];
    if (find.empty() || find == table.DicTo[i]) continue;  // changes nothing
    if (!IsAscii(find) || !HoldsControlWord(table.DicTo[i])) break;
    first = i;
  }
  if (first > pass.last || !Build(table, option, first) || later_.size() > 32) {
    expansions_.clear();
    later_.clear();
    startIndex_.clear();
    starting_.clear();
    return;
  }
  firstRow_ = first;
}

bool ExpansionTail::Build(const DictionaryTable& table, OutputOption option, int first) {
  const int last = PassRanges(option)[2].last;
  for (int i = first; i <= last; ++i) {
    const std::u16string& find = table.DicFrom[i];
    const std::u16string& replace = table.DicTo[i];
    if (find.empty() || find == replace) continue;
    if (!IsAscii(find) || !IsAscii(replace)) return false;
    const ControlWordEnd ending = EndingControlWord(replace);
    if (later_.empty() && !HoldsControlWord(find)) {
      expansions_.push_back({find, Ascii(replace), ending});
    } else {
      later_.push_back({Ascii(find), Ascii(replace), ending, {}, {}});
    }
  }
  // Written at once, the expansions give what applying them one after
  // another gives when no two of their finds overlap and none writes a find
  // of a later one.
  for (std::size_t a = 0; a < expansions_.size(); ++a) {
    for (std::size_t b = 0; b < expansions_.size(); ++b) {
      if (a < b && Overlap(expansions_[a].find, expansions_[b].find)) return false;
      if (a < b && Makes(U16(expansions_[a].replace), expansions_[b].find)) return false;
    }
  }
  // A later row finds expanded text only where the line holds a part of its
  // find that no expansion can write: its witness, as long as can be, so
  // that the lines that hold it are few.
  for (Later& row : later_) {
    const std::u16string find(row.find.begin(), row.find.end());
    for (std::size_t length = 16; length >= 2 && row.witness.empty(); --length) {
      for (std::size_t at = 0; at + length <= find.size(); ++at) {
        const std::u16string_view part = std::u16string_view(find).substr(at, length);
        const bool written = std::any_of(expansions_.begin(), expansions_.end(),
                                         [&](const Expansion& e) { return Makes(U16(e.replace), part); });
        if (!written) {
          row.witness16 = std::u16string(part);
          row.witness = Ascii(part);
          break;
        }
      }
    }
    if (row.witness.empty()) return false;
  }
  startIndex_.assign(kUnits + 1, 0);
  for (const Expansion& e : expansions_) ++startIndex_[e.find[0] + 1];
  for (std::size_t u = 0; u < kUnits; ++u) startIndex_[u + 1] += startIndex_[u];
  starting_.resize(expansions_.size());
  std::vector<std::uint32_t> fill(startIndex_.begin(), startIndex_.end() - 1);
  for (std::size_t e = 0; e < expansions_.size(); ++e) {
    starting_[fill[expansions_[e].find[0]]++] = static_cast<std::uint16_t>(e);
  }
  return true;
}

int ExpansionTail::ExpansionAt(std::u16string_view line, std::size_t i) const {
  const char16_t u = line[i];
  for (std::uint32_t k = startIndex_[u]; k < startIndex_[u + 1]; ++k) {
    if (line.substr(i).starts_with(expansions_[starting_[k]].find)) return starting_[k];
  }
  return -1;
}

namespace {

// A unit for the finishing step, carried through the later rows: four bytes
// above ASCII, which no find (all ASCII) can hold.
constexpr unsigned char kMarker = 0xF8;

void AppendMarker(std::string& bytes, char16_t unit) {
  bytes.push_back(static_cast<char>(kMarker));
  bytes.push_back(static_cast<char>(0x80 | (unit >> 14)));
  bytes.push_back(static_cast<char>(0x80 | ((unit >> 7) & 0x7F)));
  bytes.push_back(static_cast<char>(0x80 | (unit & 0x7F)));
}

}  // namespace

ExpansionTail::Expanded ExpansionTail::Expand(std::u16string_view line, const ConversionSteps& steps,
                                              std::string& bytes) const {
  Expanded info;
  for (std::size_t r = 0; r < later_.size(); ++r) {
    if (line.find(later_[r].witness16) != std::u16string_view::npos) info.witness |= 1u << r;
  }
  std::size_t i = 0;
  while (i < line.size()) {
    const int e = startIndex_[line[i]] == startIndex_[line[i] + 1] ? -1 : ExpansionAt(line, i);
    if (e < 0) {
      if (!steps.NeedsFinishing(line[i])) {
        bytes.push_back(static_cast<char>(line[i]));
      } else {
        AppendMarker(bytes, line[i]);
        info.marked = true;
      }
      ++i;
      continue;
    }
    if (i == 0) info.first = e;
    const Expansion& expansion = expansions_[e];
    bytes.append(expansion.replace);
    i += expansion.find.size();
    if (i == line.size()) info.last = e;
    if (expansion.ending != ControlWordEnd::kNone && i < line.size()) {
      // The unit after it when its row acts: an earlier row's expansion has
      // been written by then, a later row's find not yet.
      const int next = ExpansionAt(line, i);
      const char16_t after = next >= 0 && next < e ? expansions_[next].replace[0] : line[i];
      if (ExtendsControlWord(expansion.ending, after)) bytes.push_back(' ');
    }
  }
  return info;
}

bool ExpansionTail::Joins(std::u16string_view before, const Expanded& first,
                          std::u16string_view after, const Expanded& second, bool& space) const {
  space = false;
  for (const Expansion& e : expansions_) {
    const std::u16string_view f = e.find;
    for (std::size_t k = 1; k < f.size(); ++k) {
      if (before.ends_with(f.substr(0, k)) && after.starts_with(f.substr(k))) return false;
    }
  }
  if (first.last >= 0 && expansions_[first.last].ending != ControlWordEnd::kNone) {
    const char16_t next = second.first >= 0 && second.first < first.last
                              ? expansions_[second.first].replace[0]
                              : after[0];
    space = ExtendsControlWord(expansions_[first.last].ending, next);
  }
  return true;
}

ExpansionTail::Stream::Stream(const ExpansionTail& tail, const ConversionSteps& steps,
                              DocumentSink& sink)
    : tail_(tail), steps_(steps), sink_(sink), stages_(tail.later_.size()) {}

std::uint32_t ExpansionTail::Stream::WitnessesIn(std::string_view bytes) const {
  std::uint32_t found = 0;
  for (std::size_t r = 0; r < tail_.later_.size(); ++r) {
    if (bytes.find(tail_.later_[r].witness) != std::string_view::npos) found |= 1u << r;
  }
  return found;
}

void ExpansionTail::Stream::Append(std::string_view bytes, const Expanded& info,
                                   std::uint64_t number) {
  Push(0, bytes, info.witness, info.marked, number);
}

void ExpansionTail::Stream::Push(std::size_t stage, std::string_view bytes, std::uint32_t witness,
                                 bool marked, std::uint64_t number) {
  if (bytes.empty()) return;
  if (stage == stages_.size()) {
    Emit(bytes, marked);
    return;
  }
  Stage& st = stages_[stage];
  const Later& row = tail_.later_[stage];
  if (st.space) {
    // The replace before decides on its space by the first byte after it.
    st.space = false;
    if (ExtendsControlWord(row.ending, static_cast<unsigned char>(bytes[0]))) {
      Push(stage + 1, " ", 0, false, number);
    }
  }
  const std::size_t keep = row.find.size() - 1;
  const std::uint32_t bit = 1u << stage;
  // An occurrence holds the witness: in these bytes, in the pending ones, or
  // across them.
  bool may = (witness & bit) != 0 || (WitnessesIn(st.pending) & bit) != 0;
  if (!may && !st.pending.empty()) {
    const std::size_t w = row.witness.size() - 1;
    std::string across = st.pending.substr(st.pending.size() - std::min(w, st.pending.size()));
    across.append(bytes.substr(0, std::min(w, bytes.size())));
    may = (WitnessesIn(across) & bit) != 0;
  }
  if (!may) {
    // No occurrence in pending and bytes: all but the last `keep` bytes go on.
    const std::size_t total = st.pending.size() + bytes.size();
    if (total <= keep) {
      if (st.pending.empty()) st.number = number;
      st.pending.append(bytes);
      st.marked = st.marked || marked;
      return;
    }
    const std::size_t handOn = total - keep;
    if (handOn >= st.pending.size()) {
      const std::size_t fromBytes = handOn - st.pending.size();
      Push(stage + 1, st.pending, WitnessesIn(st.pending), st.marked, st.number);
      Push(stage + 1, bytes.substr(0, fromBytes), witness, marked, number);
      st.pending.assign(bytes.substr(fromBytes));
      st.number = number;
      st.marked = marked;
    } else {
      const std::string front = st.pending.substr(0, handOn);
      Push(stage + 1, front, WitnessesIn(front), st.marked, st.number);
      st.pending.erase(0, handOn);
      st.pending.append(bytes);
      st.marked = st.marked || marked;
    }
    return;
  }
  // The row applied as the literal algorithm applies it, to the bytes held
  // and the new ones; what is handed on may hold anything.
  std::string text = std::move(st.pending);
  const std::size_t held = text.size();
  const std::uint64_t heldNumber = st.number;
  text.append(bytes);
  const bool textMarked = st.marked || marked;
  st.pending.clear();
  st.marked = false;
  std::size_t scan = 0;
  for (std::size_t hit = text.find(row.find); hit != std::string::npos;
       hit = text.find(row.find, scan)) {
    Push(stage + 1, std::string_view(text).substr(scan, hit - scan), ~0u, textMarked, number);
    Push(stage + 1, row.replace, ~0u, false, number);
    scan = hit + row.find.size();
    if (row.ending != ControlWordEnd::kNone) {
      if (scan < text.size()) {
        if (ExtendsControlWord(row.ending, static_cast<unsigned char>(text[scan]))) {
          Push(stage + 1, " ", 0, false, number);
        }
      } else {
        st.space = true;
      }
    }
  }
  std::size_t rest = text.size() - scan;
  if (rest > keep) {
    Push(stage + 1, std::string_view(text).substr(scan, rest - keep), ~0u, textMarked, number);
    scan = text.size() - keep;
  }
  st.pending.assign(text, scan, std::string::npos);
  st.number = scan < held ? heldNumber : number;
  st.marked = textMarked;
}

void ExpansionTail::Stream::Emit(std::string_view bytes, bool marked) {
  if (partial_.empty() &&
      (!marked || bytes.find(static_cast<char>(kMarker)) == std::string_view::npos)) {
    sink_.Append(bytes);
    return;
  }
  // Markers are read in order from the document's start, so that a marker
  // split between two Appends is read whole.
  buffer_.clear();
  std::u16string unit;
  for (std::size_t i = 0; i < bytes.size();) {
    if (partial_.empty()) {
      // The bytes up to the next marker, at once.
      const std::size_t marker = std::min(bytes.find(static_cast<char>(kMarker), i), bytes.size());
      buffer_.append(bytes.substr(i, marker - i));
      i = marker;
      if (i == bytes.size()) break;
    }
    partial_.push_back(bytes[i++]);
    if (partial_.size() < 4) continue;
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(partial_[k]) & 0x7F; };
    unit.assign(1, static_cast<char16_t>((b(1) << 14) | (b(2) << 7) | b(3)));
    partial_.clear();
    steps_.Finish(unit);
    buffer_.append(unit.begin(), unit.end());
  }
  sink_.Append(buffer_);
}

void ExpansionTail::Stream::Finish() {
  for (std::size_t s = 0; s < stages_.size(); ++s) {
    Stage& st = stages_[s];
    const std::string pending = std::move(st.pending);
    st.pending.clear();
    st.space = false;  // nothing follows: no space
    Push(s + 1, pending, ~0u, st.marked, st.number);
  }
}

std::uint64_t ExpansionTail::Stream::Held() const {
  std::uint64_t held = UINT64_MAX;
  for (const Stage& st : stages_) {
    if (!st.pending.empty()) held = std::min(held, st.number);
  }
  return held;
}

void ExpansionTail::Write(std::u16string_view line, const ConversionSteps& steps,
                          std::string& bytes) const {
  struct Into : DocumentSink {
    std::string& bytes;
    explicit Into(std::string& b) : bytes(b) {}
    void Append(std::string_view more) override { bytes.append(more); }
  } into(bytes);
  std::string expanded;
  const Expanded info = Expand(line, steps, expanded);
  Stream stream(*this, steps, into);
  stream.Append(expanded, info, 0);
  stream.Finish();
}

}  // namespace quillet
