#include "app/core/stretches.h"

#include <map>
#include <string>

#include "app/core/control_words.h"
#include "app/core/marker_words.h"

namespace quillet {

namespace {

constexpr std::size_t kUnits = 0x10000;

// One piece of a find: an atom (the characters it may stand for) or
// structure that belongs to whatever atom stands there.
struct Token {
  bool any = false;
  std::u16string chars;
  bool plainUnit = false;  // "|X|": its bars may be a bare character's neighbours'
};

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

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

class Tokenizer {
 public:
  std::map<std::u16string, std::u16string> codeChars;  // font code or escape pair -> characters

  std::vector<Token> operator()(std::u16string_view f) const {
    std::vector<Token> tokens;
    const bool rtf = HoldsRtf(f);
    auto atom = [&](std::u16string chars) { tokens.push_back({false, std::move(chars)}); };
    auto any = [&] {
      if (tokens.empty() || !tokens.back().any) tokens.push_back({true, {}});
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
        const auto found = codeChars.find(std::u16string(f.substr(i, n)));
        if (found == codeChars.end()) {
          any();
        } else {
          atom(found->second);
        }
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
};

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

}  // namespace

StretchBorders::StretchBorders(const DictionaryTable& table, OutputOption option)
    : noCutAfter_(kUnits, false), noCutBefore_(kUnits, false) {
  std::vector<int> positions;
  for (const PassRange& pass : PassRanges(option)) {
    for (int i = pass.first; i <= pass.last; ++i) {
      if (!table.DicFrom[i].empty() && table.DicFrom[i] != table.DicTo[i]) positions.push_back(i);
    }
  }
  Tokenizer tokenize;
  // Which characters of the text each unit character may stand for: every
  // row that finds one character passes it on to what its replace holds, and
  // a row that rewrites a run of atoms passes each on to its new form (rows
  // act in position order, so one walk over them follows every chain).
  std::vector<std::u16string> origins(kUnits);
  for (std::size_t u = 0; u < kUnits; ++u) origins[u] = std::u16string(1, static_cast<char16_t>(u));
  auto passOn = [&](char16_t from, char16_t to) {
    for (char16_t o : origins[from]) {
      if (origins[to].find(o) == std::u16string::npos) origins[to].push_back(o);
    }
  };
  {
    for (int p : positions) {
      const std::u16string& find = table.DicFrom[p];
      const std::u16string& replace = table.DicTo[p];
      const bool code =
          FontCodeAt(replace, 0) == replace.size() || HexPairAt(replace, 0) == replace.size();
      const std::vector<Token> from = tokenize(find);
      if (code && from.size() == 1 && !from[0].any) {
        // One atom written as a font code or an escape: remember which.
        std::u16string& chars = tokenize.codeChars[replace];
        for (char16_t c : from[0].chars) {
          if (chars.find(c) == std::u16string::npos) chars.push_back(c);
        }
        continue;
      }
      if (find.size() == 1) {
        if (!HoldsRtf(replace)) {
          for (char16_t c : ContentOf(replace)) passOn(find[0], c);
        }
        continue;
      }
      const std::vector<Token> to = tokenize(replace);
      if (from.size() == to.size()) {
        for (std::size_t k = 0; k < from.size(); ++k) {
          if (from[k].any || to[k].any) continue;
          for (char16_t a : from[k].chars) {
            for (char16_t b : to[k].chars) passOn(a, b);
          }
        }
      }
    }
  }
  auto each = [&](const Token& token, auto&& use) {
    for (char16_t c : token.chars) {
      for (char16_t o : origins[c]) use(o);
    }
  };
  // A character that stands bare in the text between two units can be found
  // as a plain unit with the bars of its neighbours: "钓７杀" holds "_|７|^".
  std::vector<bool> barred(kUnits, false);
  for (int p : positions) {
    const std::u16string& find = table.DicFrom[p];
    if (find.size() == 1 && table.DicTo[p].find(u'|') != std::u16string::npos) barred[find[0]] = true;
  }
  for (int p : positions) {
    const std::vector<Token> tokens = tokenize(table.DicFrom[p]);
    for (const Token& token : tokens) {
      if (!token.plainUnit) continue;
      for (char16_t c : token.chars) {
        if (barred[c]) continue;
        noCutBefore_[c] = true;
        noCutAfter_[c] = true;
      }
    }
    for (std::size_t k = 0; k + 1 < tokens.size(); ++k) {
      const Token& a = tokens[k];
      const Token& b = tokens[k + 1];
      if (a.any && !b.any) {
        each(b, [&](char16_t o) { noCutBefore_[o] = true; });
      } else if (!a.any && b.any) {
        each(a, [&](char16_t o) { noCutAfter_[o] = true; });
      } else if (!a.any && !b.any) {
        each(a, [&](char16_t x) {
          each(b, [&](char16_t y) { pairs_.insert((static_cast<std::uint32_t>(x) << 16) | y); });
        });
      }
    }
    // A replace that ends in a control word looks at the unit after its find.
    if (EndingControlWord(table.DicTo[p]) != ControlWordEnd::kNone) {
      for (auto t = tokens.rbegin(); t != tokens.rend(); ++t) {
        if (t->any) continue;
        each(*t, [&](char16_t o) { noCutAfter_[o] = true; });
        break;
      }
    }
  }
}

bool StretchBorders::CanCut(char16_t before, char16_t after) const {
  auto loose = [](char16_t c) {
    // Spaces are deleted, joining their neighbours; line breaks and word
    // separators are no atoms.
    return c == u' ' || c == u'\r' || c == u'\n' || c == kWordSeparator;
  };
  if (loose(before) || loose(after) || noCutAfter_[before] || noCutBefore_[after]) return false;
  return pairs_.count((static_cast<std::uint32_t>(before) << 16) | after) == 0;
}

void StretchBorders::Cuts(std::u16string_view line, std::size_t minimum,
                          std::vector<std::size_t>& cuts) const {
  cuts.clear();
  if (line.size() < 2 * minimum) return;
  std::size_t from = 0;
  for (std::size_t i = minimum; i + minimum <= line.size(); ++i) {
    if (i - from < minimum) continue;
    if (!CanCut(line[i - 1], line[i])) continue;
    // A surrogate pair is one character, and a step that reads bare
    // characters takes any unit after a high surrogate as its pair.
    if (line[i] >= 0xDC00 && line[i] <= 0xDFFF) continue;
    if (line[i - 1] >= 0xD800 && line[i - 1] <= 0xDBFF) continue;
    cuts.push_back(i);
    from = i;
  }
}

}  // namespace quillet
