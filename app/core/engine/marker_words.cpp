#include "app/core/engine/marker_words.h"

#include <algorithm>
#include <vector>

namespace quillet {

namespace {

constexpr std::u16string_view kPinyinFontSpellings[] = {u"begin", u"BEGIN", u"Begin", u"end",
                                                        u"END"};
constexpr std::u16string_view kPhoneticFieldSpellings[] = {u"begin", u"began", u"BEGIN",
                                                           u"BEGAN", u"end",   u"END"};

bool IsLatinLetter(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
         (c >= 0x00C0 && c <= 0x024F && c != 0x00D7 && c != 0x00F7) ||
         (c >= 0x1E00 && c <= 0x1EFF) || (c >= 0xFF21 && c <= 0xFF3A) ||
         (c >= 0xFF41 && c <= 0xFF5A);
}

// The look-alike letters that rows turn into plain ones, as the rows for the
// begin and end words find them: the first option's rows 1 and 2 take ɑ and
// ɡ to a and g, and row 46736 takes ｉ to i in both options, inside the unit
// that the symbol pass made of it. The second option sets ɑ off between two
// full-width bars (rows 801 and 806) before row 46735 makes it a, so it never
// joins a spelling there, and it keeps ɡ.
char16_t AsTheRowsLeaveIt(char16_t c, OutputOption option) {
  if (c == u'\uFF49') return u'i';
  if (option != OutputOption::PinyinFont) return c;
  if (c == u'\u0251') return u'a';
  if (c == u'\u0261') return u'g';
  return c;
}

// ɑ and ɡ are letters of the user's word in either option.
bool IsLetter(char16_t c) { return IsLatinLetter(c) || c == u'\u0251' || c == u'\u0261'; }

}  // namespace

std::span<const std::u16string_view> MarkerSpellings(OutputOption option) {
  if (option == OutputOption::PinyinFont) return kPinyinFontSpellings;
  return kPhoneticFieldSpellings;
}

int FirstRowAfterMarkerWords(OutputOption option) {
  return option == OutputOption::PinyinFont ? 93348 : 101239;
}

std::u16string SeparateMarkersInsideWords(std::u16string_view line, OutputOption option) {
  // The line as the rows see it, and where each of its units stood.
  std::u16string packed;
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == u' ') continue;
    packed.push_back(AsTheRowsLeaveIt(line[i], option));
    at.push_back(i);
  }
  std::vector<std::size_t> cuts;  // positions in line that get a separator before them
  for (std::u16string_view spelling : MarkerSpellings(option)) {
    for (std::size_t k = packed.find(spelling); k != std::u16string::npos;
         k = packed.find(spelling, k + spelling.size())) {
      const std::size_t first = at[k];
      const std::size_t last = at[k + spelling.size() - 1];
      const bool together = last - first == spelling.size() - 1;
      const bool letterBefore = first > 0 && IsLetter(line[first - 1]);
      const bool letterAfter = last + 1 < line.size() && IsLetter(line[last + 1]);
      if (!together || letterBefore || letterAfter) cuts.push_back(at[k + 1]);
    }
  }
  if (cuts.empty()) return std::u16string(line);
  std::sort(cuts.begin(), cuts.end());
  std::u16string out;
  out.reserve(line.size() + cuts.size());
  std::size_t next = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (next < cuts.size() && cuts[next] == i) {
      out.push_back(kWordSeparator);
      ++next;
    }
    out.push_back(line[i]);
  }
  return out;
}

void RemoveWordSeparators(std::u16string& text) { std::erase(text, kWordSeparator); }

}  // namespace quillet
