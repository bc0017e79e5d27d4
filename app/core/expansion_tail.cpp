#include "app/core/expansion_tail.h"

#include <algorithm>

#include "app/core/row_application.h"
#include "app/core/rtf_escapes.h"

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

// The literal row application on ASCII bytes, with the delimiter rule.
void ApplyToBytes(std::string& text, const std::string& find, const std::string& replace,
                  ControlWordEnd ending) {
  std::size_t hit = text.find(find);
  if (hit == std::string::npos) return;
  std::string out;
  out.reserve(text.size());
  std::size_t scan = 0;
  while (hit != std::string::npos) {
    out.append(text, scan, hit - scan);
    out.append(replace);
    scan = hit + find.size();
    if (scan < text.size() && ExtendsControlWord(ending, static_cast<unsigned char>(text[scan]))) {
      out.push_back(' ');
    }
    hit = text.find(find, scan);
  }
  out.append(text, scan, std::string::npos);
  text.swap(out);
}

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
  if (first > pass.last || !Build(table, option, first)) {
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
      later_.push_back({Ascii(find), Ascii(replace), ending, {}});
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
  // find that no expansion can write: its witness.
  for (Later& row : later_) {
    const std::u16string find(row.find.begin(), row.find.end());
    for (std::size_t length = 2; length <= 16 && row.witness.empty(); ++length) {
      for (std::size_t at = 0; at + length <= find.size(); ++at) {
        const std::u16string_view part = std::u16string_view(find).substr(at, length);
        const bool written = std::any_of(expansions_.begin(), expansions_.end(),
                                         [&](const Expansion& e) { return Makes(U16(e.replace), part); });
        if (!written) {
          row.witness = std::u16string(part);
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

void ExpansionTail::Write(std::u16string_view line, const ConversionSteps& steps,
                          std::string& bytes) const {
  bool finishing = false;
  for (char16_t c : line) finishing = finishing || steps.NeedsFinishing(c);
  bool anyWitness = false;
  std::vector<bool> witnessed(later_.size());
  for (std::size_t r = 0; r < later_.size(); ++r) {
    witnessed[r] = line.find(later_[r].witness) != std::u16string_view::npos;
    anyWitness = anyWitness || witnessed[r];
  }
  if (finishing && anyWitness) {
    WriteSlowly(line, steps, bytes);
    return;
  }
  const std::size_t start = bytes.size();
  // The expansion that starts at i, or -1.
  auto expansionAt = [&](std::size_t i) -> int {
    const char16_t u = line[i];
    for (std::uint32_t k = startIndex_[u]; k < startIndex_[u + 1]; ++k) {
      if (line.substr(i).starts_with(expansions_[starting_[k]].find)) return starting_[k];
    }
    return -1;
  };
  std::u16string unit;
  std::size_t i = 0;
  while (i < line.size()) {
    const int e = startIndex_[line[i]] == startIndex_[line[i] + 1] ? -1 : expansionAt(i);
    if (e < 0) {
      if (!steps.NeedsFinishing(line[i])) {
        bytes.push_back(static_cast<char>(line[i]));
      } else {
        unit.assign(1, line[i]);
        steps.Finish(unit);
        bytes.append(unit.begin(), unit.end());
      }
      ++i;
      continue;
    }
    const Expansion& expansion = expansions_[e];
    bytes.append(expansion.replace);
    i += expansion.find.size();
    if (expansion.ending != ControlWordEnd::kNone && i < line.size()) {
      // The unit after it when its row acts: an earlier row's expansion has
      // been written by then, a later row's find not yet.
      const int next = expansionAt(i);
      const char16_t after = next >= 0 && next < e ? expansions_[next].replace[0] : line[i];
      if (ExtendsControlWord(expansion.ending, after)) bytes.push_back(' ');
    }
  }
  if (!anyWitness) return;
  std::string written = bytes.substr(start);
  for (std::size_t r = 0; r < later_.size(); ++r) {
    if (witnessed[r]) ApplyToBytes(written, later_[r].find, later_[r].replace, later_[r].ending);
  }
  bytes.resize(start);
  bytes += written;
}

void ExpansionTail::WriteSlowly(std::u16string_view line, const ConversionSteps& steps,
                                std::string& bytes) const {
  std::u16string text(line);
  for (const Expansion& e : expansions_) ApplyRowInPlace(text, e.find, U16(e.replace), e.ending);
  for (const Later& r : later_) ApplyRowInPlace(text, U16(r.find), U16(r.replace), r.ending);
  steps.Finish(text);
  bytes.append(text.begin(), text.end());
}

}  // namespace quillet
