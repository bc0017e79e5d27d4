#include "app/core/engine/bare_characters.h"

#include "app/core/engine/marker_words.h"
#include "app/core/engine/passes.h"

namespace quillet {

namespace {

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The end of the annotation group that starts at `at` ("^" reading "#" X
// "_"), or npos when none starts there.
std::size_t GroupEnd(const std::u16string& text, std::size_t at) {
  const std::size_t hash = text.find(u'#', at);
  if (hash == std::u16string::npos || hash + 2 >= text.size()) return std::u16string::npos;
  const std::size_t underscore = text.find(u'_', hash + 2);
  return underscore == std::u16string::npos ? underscore : underscore + 1;
}

}  // namespace

std::vector<bool> UnitsTheDocumentPassSets(const DictionaryTable& table) {
  std::vector<bool> set(0x10000, false);
  const PassRange pass = PassRanges(OutputOption::PhoneticField)[2];
  for (int i = pass.first; i <= pass.last; ++i) {
    const std::u16string& find = table.DicFrom[i];
    if (find.size() == 3 && find[0] == u'|' && find[2] == u'|') set[find[1]] = true;
  }
  return set;
}

bool WrapBareCharacters(std::u16string& text, const std::vector<bool>& set) {
  return WrapBareCharacters(text, set, nullptr);
}

bool WrapBareCharacters(std::u16string& text, const std::vector<bool>& set, std::size_t* held) {
  std::u16string out;
  std::size_t copied = 0;  // text before this has been moved to out
  // Writes text[from, to) as a group of the character at `at`.
  auto wrap = [&](std::size_t from, std::size_t at, std::size_t length, std::size_t to) {
    if (out.empty()) out.reserve(text.size() + 64);
    out.append(text, copied, from - copied);
    out.append(u"^ #");
    out.append(text, at, length);
    out.push_back(u'_');
    copied = to;
  };
  const std::size_t n = text.size();
  // With more text to come, what is decided by units beyond the text is
  // left for then: `stop` is the first unit left.
  std::size_t stop = n;
  std::size_t i = 0;
  while (i < n) {
    const char16_t c = text[i];
    if (held && (c == u'|' ? i + 4 >= n : IsHighSurrogate(c) && i + 1 >= n)) {
      stop = i;
      break;
    }
    if (c == u'^') {
      const std::size_t end = GroupEnd(text, i);
      if (end == std::u16string::npos) {  // not the rows' markup: leave the rest
        if (held) stop = i;
        break;
      }
      i = end;
    } else if (c == u'|') {
      if (i + 1 < n && text[i + 1] == u'^') {
        const std::size_t end = GroupEnd(text, i + 1);
        if (end == std::u16string::npos || (held && end >= n)) {
          if (held) stop = i;
          break;
        }
        i = end < n && text[end] == u'|' ? end + 1 : end;  // "|^r#X_|"
      } else if (i + 4 < n && text[i + 1] == u'|' && text[i + 3] == u'|' &&
                 text[i + 4] == u'|') {
        // A unit inside a second pair of bars, "||１||": the row finds the
        // inner unit and leaves the outer bars.
        if (!set[text[i + 2]]) wrap(i + 1, i + 2, 1, i + 4);
        i += 5;
      } else if (i + 2 < n && text[i + 2] == u'|') {
        if (!set[text[i + 1]]) wrap(i, i + 1, 1, i + 3);  // "|X|" becomes "^ #X_"
        i += 3;
      } else {
        ++i;  // a stray bar
      }
    } else if (c == u'\r' || c == u'\n' || c == kWordSeparator) {
      ++i;
    } else {
      // A surrogate pair is one character; a lone surrogate is one of its own.
      const std::size_t length = IsHighSurrogate(c) && i + 1 < n && IsLowSurrogate(text[i + 1]) ? 2 : 1;
      wrap(i, i, length, i + length);
      i += length;
    }
  }
  if (held) *held = n - stop;
  if (copied == 0) return false;
  out.append(text, copied, std::u16string::npos);
  text.swap(out);
  return true;
}

}  // namespace quillet
