#include "app/core/engine/cut_rule.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <unordered_map>

#include "app/core/engine/control_words.h"
#include "app/core/engine/marker_words.h"

namespace quillet {

namespace {

constexpr std::size_t kUnits = 0x10000;
constexpr std::size_t kMaxContext = CutRule::kContext;

// One element of a find: an atom (the characters it may stand for) or
// structure that belongs to whatever atom stands there.
struct Token {
  bool any = false;
  std::u16string chars;
  bool plainUnit = false;  // "|X|": its bars may be a bare character's neighbours'
  std::u16string code;     // a font code or escape pair standing for a character
};

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The length of a font code ("\f3\fs48\u-123?") or a code page escape pair
// ("\'b0\'a1") at i, or 0.
std::size_t FontCodeAt(std::u16string_view f, std::size_t i) {
  if (f.substr(i, 2) != u"\\f" || i + 2 >= f.size() || !IsDigit(f[i + 2])) return 0;
  std::size_t j = i + 3;
  if (f.substr(j, 7) != u"\\fs48\\u") return 0;
  j += 7;
  if (j < f.size() && f[j] == u'-') ++j;
  const std::size_t digits = j;
  while (j < f.size() && IsDigit(f[j])) ++j;
  if (j == digits || j >= f.size() || f[j] != u'?') return 0;
  return j + 1 - i;
}
std::size_t HexPairAt(std::u16string_view f, std::size_t i) {
  auto hex = [&](std::size_t k) {
    return k + 4 <= f.size() && f[k] == u'\\' && f[k + 1] == u'\'' &&
           std::u16string_view(u"0123456789abcdef").find(f[k + 2]) != std::u16string_view::npos &&
           std::u16string_view(u"0123456789abcdef").find(f[k + 3]) != std::u16string_view::npos;
  };
  return hex(i) && hex(i + 4) ? 8 : 0;
}

// Whether a find holds RTF control words besides font codes and escapes:
// then its letters are structure, not characters of the text.
bool HoldsRtf(std::u16string_view f) {
  for (std::size_t i = 0; i + 1 < f.size(); ++i) {
    if (f[i] != u'\\') continue;
    if (const std::size_t n = FontCodeAt(f, i)) {
      i += n - 1;
    } else if (const std::size_t m = HexPairAt(f, i)) {
      i += m - 1;
    } else if (IsLetter(f[i + 1]) || f[i + 1] == u'*' || f[i + 1] == u'\\') {
      return true;
    }
  }
  return false;
}

std::vector<Token> Tokenize(std::u16string_view f) {
  std::vector<Token> tokens;
  const bool rtf = HoldsRtf(f);
  auto atom = [&](std::u16string chars) {
    tokens.emplace_back();
    tokens.back().chars = std::move(chars);
  };
  auto any = [&] {
    if (tokens.empty() || !tokens.back().any) {
      tokens.emplace_back();
      tokens.back().any = true;
    }
  };
  std::size_t i = 0;
  while (i < f.size()) {
    const std::size_t rest = f.size() - i;
    if ((f[i] == u'|' && rest >= 2 && f[i + 1] == u'^') || (f[i] == u'^' && !rtf)) {
      // An annotation group, bare or in its unit's bars.
      const std::size_t hash = f.find(u'#', i);
      if (hash == std::u16string_view::npos || hash + 2 >= f.size() || f[hash + 2] != u'_') {
        any();
        ++i;
        continue;
      }
      atom(std::u16string(1, f[hash + 1]));
      const bool barred = f[i] == u'|';
      i = hash + 3;
      if (barred && i < f.size() && f[i] == u'|') ++i;
    } else if (f[i] == u'|' && rest >= 5 && f[i + 1] == u'|' && f[i + 3] == u'|' &&
               f[i + 4] == u'|') {
      atom(std::u16string(1, f[i + 2]));
      tokens.back().plainUnit = true;
      i += 5;
    } else if (f[i] == u'|') {
      const std::size_t close = f.find(u'|', i + 1);
      if (close == std::u16string_view::npos || close == i + 1) {
        any();
        ++i;
        continue;
      }
      atom(std::u16string(f.substr(i + 1, close - i - 1)));
      tokens.back().plainUnit = true;
      i = close + 1;
    } else if (const std::size_t n = FontCodeAt(f, i) ? FontCodeAt(f, i) : HexPairAt(f, i)) {
      atom({});
      tokens.back().code = std::u16string(f.substr(i, n));
      i += n;
    } else if (rtf) {
      any();
      ++i;
    } else {
      atom(std::u16string(1, f[i]));
      ++i;
    }
  }
  return tokens;
}

// The characters of a replace that stand for its text: markup, readings and
// the blank of a blank reading left out.
std::u16string ContentOf(std::u16string_view replace) {
  std::u16string out;
  for (std::size_t i = 0; i < replace.size(); ++i) {
    const char16_t c = replace[i];
    if (c == u'^') {
      const std::size_t hash = replace.find(u'#', i);
      if (hash != std::u16string_view::npos) i = hash;
      continue;
    }
    if (c == u'|' || c == u'_' || c == u' ' || c == u'#') continue;
    out.push_back(c);
  }
  return out;
}

// Sets of units are kept sorted.
void AddAll(std::u16string& set, std::u16string_view more) {
  if (more.empty()) return;
  if (set.empty()) {
    set.assign(more);
    return;
  }
  if (std::includes(set.begin(), set.end(), more.begin(), more.end())) return;
  std::u16string merged;
  merged.reserve(set.size() + more.size());
  std::set_union(set.begin(), set.end(), more.begin(), more.end(), std::back_inserter(merged));
  set.swap(merged);
}

bool Loose(char16_t c) {
  return c == u' ' || c == u'\r' || c == u'\n' || c == kWordSeparator;
}

}  // namespace

int SpaceDeletingRow(const DictionaryTable& table, OutputOption option) {
  for (const PassRange& pass : PassRanges(option)) {
    for (int i = pass.first; i <= pass.last; ++i) {
      const std::u16string& find = table.DicFrom[i];
      if (find.find(u' ') == std::u16string::npos || find == table.DicTo[i]) continue;
      // The first row that finds a space must delete every space.
      return find == u" " && table.DicTo[i].empty() ? i : 0;
    }
  }
  return 0;
}

CutRule::CutRule(const DictionaryTable& table, OutputOption option, int writtenFrom,
                 int spaceRow, bool endingsJoined)
    : spaceRow_(spaceRow),
      noCutAfter_(kUnits, 0),
      noCutBefore_(kUnits, 0) {
  const int separatorsGone = FirstRowAfterMarkerWords(option);
  // What each unit may stand for now: the characters of the prepared text
  // that the rows so far may have turned into it, as an atom of its own.
  std::vector<std::u16string> origins(kUnits);
  for (std::size_t u = 0; u < kUnits; ++u) origins[u] = std::u16string(1, static_cast<char16_t>(u));
  std::unordered_map<std::u16string, std::u16string> codeOrigins;  // font code or escape pair -> characters
  std::vector<bool> barred(kUnits, false);    // a row has put every such unit in bars
  std::vector<bool> unaligned(kUnits, false);  // a character a row may have doubled or dropped
  std::unordered_map<std::u16string, std::uint32_t> charsetIds;
  std::unordered_map<std::u32string, std::uint32_t> patternIds;

  auto originsOf = [&](const Token& token) {
    std::u16string set;
    if (!token.code.empty()) {
      const auto found = codeOrigins.find(token.code);
      if (found != codeOrigins.end()) set = found->second;
    } else {
      for (char16_t c : token.chars) AddAll(set, origins[c]);
    }
    return set;
  };
  // A code that no earlier row writes for one character stands for anything.
  auto resolve = [&](std::vector<Token>& tokens) {
    for (Token& t : tokens) {
      if (!t.code.empty() && codeOrigins.count(t.code) == 0) {
        t = Token();
        t.any = true;
      }
    }
    // Merge neighbouring structure.
    std::vector<Token> merged;
    for (Token& t : tokens) {
      if (t.any && !merged.empty() && merged.back().any) continue;
      merged.push_back(std::move(t));
    }
    tokens.swap(merged);
  };
  // Whether a token stands for exactly one unit of the prepared text at its
  // place, so that the characters around it can be told from the find.
  auto aligned = [&](const Token& token, const std::u16string& set) {
    if (token.any || token.chars.size() > 1) return false;
    for (char16_t o : set) {
      if (unaligned[o] || IsSurrogate(o)) return false;
    }
    return true;
  };
  auto charset = [&](const std::u16string& set) {
    const auto [it, added] = charsetIds.emplace(set, static_cast<std::uint32_t>(charsets_.size()));
    if (added) charsets_.push_back(set);
    return it->second;
  };

  std::vector<int> positions;
  for (const PassRange& pass : PassRanges(option)) {
    for (int p = pass.first; p <= pass.last; ++p) {
      if (writtenFrom > 0 && p >= writtenFrom) break;
      if (!table.DicFrom[p].empty() && table.DicFrom[p] != table.DicTo[p]) positions.push_back(p);
    }
  }
  // Whether a find of a row after the one at `from` can meet anything of
  // `text`, alone or with what stands on either side of it.
  std::vector<bool> inText(kUnits);
  auto metLater = [&](std::size_t from, std::u16string_view text) {
    std::fill(inText.begin(), inText.end(), false);
    for (char16_t c : text) inText[c] = true;
    for (std::size_t q = from + 1; q < positions.size(); ++q) {
      const std::u16string_view f = table.DicFrom[positions[q]];
      // Meeting the text, a find begins or ends with one of its units, or holds it.
      if (!inText[f.front()] && !inText[f.back()] && f.size() <= text.size()) continue;
      if (text.find(f) != std::u16string_view::npos || f.find(text) != std::u16string_view::npos) {
        return true;
      }
      for (std::size_t k = 1; k < f.size(); ++k) {
        if (text.ends_with(f.substr(0, k)) || text.starts_with(f.substr(k))) return true;
      }
    }
    return false;
  };

  for (std::size_t at = 0; at < positions.size(); ++at) {
    {
      const int p = positions[at];
      const std::u16string& find = table.DicFrom[p];
      const std::u16string& replace = table.DicTo[p];

      // Where the row may act across two atoms, as the text stands now.
      std::vector<Token> tokens = Tokenize(find);
      resolve(tokens);
      std::vector<std::u16string> sets(tokens.size());
      for (std::size_t k = 0; k < tokens.size(); ++k) {
        if (!tokens[k].any) sets[k] = originsOf(tokens[k]);
      }
      for (std::size_t k = 0; k < tokens.size(); ++k) {
        // A character standing bare between two units can be found as a
        // plain unit with the bars of its neighbours: "钓７杀" holds "_|７|^".
        if (!tokens[k].plainUnit) continue;
        bool bare = false;
        for (char16_t c : tokens[k].chars) bare = bare || !barred[c];
        if (!bare) continue;
        for (char16_t o : sets[k]) {
          noCutBefore_[o] = p;
          noCutAfter_[o] = p;
        }
      }
      for (std::size_t k = 0; k + 1 < tokens.size(); ++k) {
        const Token& a = tokens[k];
        const Token& b = tokens[k + 1];
        if (a.any && !b.any) {
          for (char16_t o : sets[k + 1]) noCutBefore_[o] = p;
        } else if (!a.any && b.any) {
          for (char16_t o : sets[k]) noCutAfter_[o] = p;
        } else if (!a.any && !b.any) {
          std::u32string key = {
              (spaceRow_ > 0 && p > spaceRow_ ? 1u : 0u) | (p >= separatorsGone ? 2u : 0u), 0, 0};
          if (aligned(a, sets[k])) {
            for (std::size_t j = k; j-- > 0 && key[1] < kMaxContext;) {
              if (!aligned(tokens[j], sets[j])) break;
              key.push_back(static_cast<char32_t>(charset(sets[j])));
              ++key[1];
            }
          }
          if (aligned(b, sets[k + 1])) {
            for (std::size_t j = k + 2; j < tokens.size() && key[2] < kMaxContext; ++j) {
              if (!aligned(tokens[j], sets[j])) break;
              key.push_back(static_cast<char32_t>(charset(sets[j])));
              ++key[2];
            }
          }
          std::uint32_t index;
          if (key[1] == 0 && key[2] == 0) {
            index = (key[0] & 1) ? kAlwaysLate : kAlways;
          } else {
            const auto [it, added] =
                patternIds.emplace(key, static_cast<std::uint32_t>(patterns_.size()));
            if (added) {
              patterns_.push_back({(key[0] & 1) != 0, (key[0] & 2) != 0,
                                   static_cast<std::uint8_t>(key[1]),
                                   static_cast<std::uint8_t>(key[2]),
                                   static_cast<std::uint32_t>(tokens_.size())});
              tokens_.insert(tokens_.end(), key.begin() + 3, key.end());
            }
            index = it->second;
          }
          for (char16_t x : sets[k]) {
            for (char16_t y : sets[k + 1]) {
              pairs_.push_back((static_cast<std::uint64_t>(x) << 48) |
                               (static_cast<std::uint64_t>(y) << 32) | index);
            }
          }
        }
      }

      if (!endingsJoined && EndingControlWord(replace) != ControlWordEnd::kNone) {
        // A replace that ends in a control word looks at the unit after its find.
        for (std::size_t k = tokens.size(); k-- > 0;) {
          if (tokens[k].any) continue;
          for (char16_t o : sets[k]) noCutAfter_[o] = p;
          break;
        }
      }

      // What the row turns characters into.
      const bool code =
          FontCodeAt(replace, 0) == replace.size() || HexPairAt(replace, 0) == replace.size();
      if (code && tokens.size() == 1 && !tokens[0].any) {
        // One atom written as a font code or an escape: remember which.
        AddAll(codeOrigins[replace], sets[0]);
        continue;
      }
      if (find.size() == 1) {
        const char16_t unit = find[0];
        const std::u16string content = HoldsRtf(replace) ? std::u16string() : ContentOf(replace);
        const std::u16string from = origins[unit];
        for (char16_t c : content) AddAll(origins[c], from);
        // Every such unit is replaced: none is left to stand for anything.
        if (content.find(unit) == std::u16string::npos) origins[unit].clear();
        if (replace.find(u'|') != std::u16string::npos) barred[unit] = true;
        continue;
      }
      std::vector<Token> to = Tokenize(replace);
      for (Token& t : to) {
        if (!t.code.empty()) t.chars.clear();
      }
      auto passOn = [&](const std::u16string& set, const Token& target) {
        if (!target.code.empty()) {
          AddAll(codeOrigins[target.code], set);
        } else {
          for (char16_t c : target.chars) AddAll(origins[c], set);
        }
      };
      std::vector<std::size_t> fromAtoms;
      std::vector<std::size_t> toAtoms;
      for (std::size_t k = 0; k < tokens.size(); ++k) {
        if (!tokens[k].any) fromAtoms.push_back(k);
      }
      for (std::size_t k = 0; k < to.size(); ++k) {
        if (!to[k].any) toAtoms.push_back(k);
      }
      if (fromAtoms.size() == toAtoms.size()) {
        // Each atom becomes the atom in its place.
        for (std::size_t k = 0; k < fromAtoms.size(); ++k) {
          passOn(sets[fromAtoms[k]], to[toAtoms[k]]);
        }
      } else if (metLater(at, replace)) {
        // Atoms made or dropped: each new one may stand for any of the
        // find's characters, and none of them is where the find puts it.
        // (A replace that no later find can meet, alone or with its
        // neighbours, needs nothing: no row acts on it or across its ends.)
        std::u16string all;
        for (std::size_t k = 0; k < tokens.size(); ++k) AddAll(all, sets[k]);
        for (const Token& t : to) {
          if (!t.any) passOn(all, t);
        }
        for (char16_t o : all) unaligned[o] = true;
        for (const Token& t : to) {
          for (char16_t c : t.chars) {
            for (char16_t o : origins[c]) unaligned[o] = true;
          }
        }
      }
    }
  }
  std::sort(pairs_.begin(), pairs_.end());
  pairs_.erase(std::unique(pairs_.begin(), pairs_.end()), pairs_.end());
  pairs_.shrink_to_fit();
}

bool CutRule::InSet(std::uint32_t set, char16_t unit) const {
  const std::u16string& s = charsets_[set];
  return std::binary_search(s.begin(), s.end(), unit);
}

bool CutRule::Matches(const Pattern& pattern, std::u16string_view text, std::size_t x,
                      std::size_t y, bool starts, bool ends) const {
  // Steps over what the find's rows no longer see; false where the find
  // cannot reach past.
  auto over = [&](char16_t c, bool& stop) {
    if (c == u' ') {
      stop = !pattern.skipSpaces;
      return true;
    }
    if (c == kWordSeparator) {
      stop = !pattern.skipSeparators;
      return true;
    }
    if (c == u'\r' || c == u'\n') {
      stop = true;
      return true;
    }
    return false;
  };
  std::size_t i = x;
  for (std::size_t k = 0; k < pattern.left; ++k) {
    while (true) {
      if (i == 0) return !starts;  // beyond an open end anything may stand
      --i;
      bool stop = false;
      if (!over(text[i], stop)) break;
      if (stop) return false;
    }
    if (!InSet(tokens_[pattern.first + k], text[i])) return false;
  }
  i = y;
  for (std::size_t k = 0; k < pattern.right; ++k) {
    while (true) {
      if (i + 1 >= text.size()) return !ends;
      ++i;
      bool stop = false;
      if (!over(text[i], stop)) break;
      if (stop) return false;
    }
    if (!InSet(tokens_[pattern.first + pattern.left + k], text[i])) return false;
  }
  return true;
}

bool CutRule::PairBlocked(std::u16string_view text, std::size_t x, std::size_t y,
                          bool acrossSpace, bool starts, bool ends) const {
  const std::uint64_t key =
      (static_cast<std::uint64_t>(text[x]) << 48) | (static_cast<std::uint64_t>(text[y]) << 32);
  for (auto it = std::lower_bound(pairs_.begin(), pairs_.end(), key);
       it != pairs_.end() && (*it >> 32) == (key >> 32); ++it) {
    const std::uint32_t index = static_cast<std::uint32_t>(*it);
    if (index == kAlwaysLate) return true;
    if (index == kAlways) {
      if (!acrossSpace) return true;
      continue;
    }
    const Pattern& pattern = patterns_[index];
    if (acrossSpace && !pattern.skipSpaces) continue;  // a space stands between
    if (Matches(pattern, text, x, y, starts, ends)) return true;
  }
  return false;
}

bool CutRule::CanCutAt(std::u16string_view text, std::size_t at, bool starts,
                       bool ends) const {
  const char16_t before = text[at - 1];
  const char16_t after = text[at];
  if (before == u' ' || after == u' ') {
    // The rows before the space row stop at a space; those after it see the
    // characters on either side of it as neighbours.
    if (spaceRow_ == 0 || (before == u' ' && after == u' ')) return false;
    const bool left = before == u' ';
    if (left && at < 2) return starts;  // nothing before the space
    if (!left && at + 1 >= text.size()) return ends;
    const std::size_t x = left ? at - 2 : at - 1;
    const std::size_t y = left ? at : at + 1;
    const char16_t a = text[x];
    const char16_t b = text[y];
    if (Loose(a) || Loose(b) || IsHighSurrogate(a) || IsLowSurrogate(b)) return false;
    return noCutAfter_[a] <= spaceRow_ && noCutBefore_[b] <= spaceRow_ &&
           !PairBlocked(text, x, y, true, starts, ends);
  }
  if (Loose(before) || Loose(after)) return false;
  // A surrogate pair is one character.
  if (IsHighSurrogate(before) || IsLowSurrogate(after)) return false;
  return noCutAfter_[before] == 0 && noCutBefore_[after] == 0 &&
         !PairBlocked(text, at - 1, at, false, starts, ends);
}

}  // namespace quillet
