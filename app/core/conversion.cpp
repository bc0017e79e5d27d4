#include "app/core/conversion.h"

#include "app/core/fast_engine.h"
#include "app/core/row_application.h"

namespace quillet {

std::u16string EscapeRtfSpecials(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c == u'\\' || c == u'{' || c == u'}') out.push_back(u'\\');
    out.push_back(c);
  }
  return out;
}

namespace {

// The first step every conversion shares: the first option protects the RTF
// control characters of the user's text before its symbol pass.
std::u16string PrepareText(std::u16string_view text, OutputOption option) {
  if (option == OutputOption::PinyinFont) return EscapeRtfSpecials(text);
  return std::u16string(text);
}

}  // namespace

// Visits every position of the option's passes in order, reporting the
// progress value as the driver sets it: visit(i) applies row i, or nothing.
template <typename Visit>
void WalkPasses(OutputOption option, const ProgressReport& progress, Visit&& visit) {
  const auto ranges = PassRanges(option);
  int value = 1;
  for (std::size_t pass = 0; pass < ranges.size(); ++pass) {
    if (pass > 0) value = ranges[pass].first;
    if (progress) progress(value);
    for (int i = ranges[pass].first; i <= ranges[pass].last; ++i) {
      visit(i);
      ++value;
      if (progress) progress(value);
    }
  }
}

std::u16string ConvertLiteral(const DictionaryTable& table, std::u16string_view text,
                              OutputOption option, const ProgressReport& progress) {
  std::u16string out = PrepareText(text, option);
  WalkPasses(option, progress,
             [&](int i) { ApplyRowInPlace(out, table.DicFrom[i], table.DicTo[i]); });
  return out;
}

std::u16string Convert(const DictionaryTable& table, std::u16string_view text, OutputOption option,
                       const ProgressReport& progress) {
  std::u16string out = EngineFor(table, option).Run(PrepareText(text, option));
  // The passes ran line by line; the report still walks every pass position.
  if (progress) WalkPasses(option, progress, [](int) {});
  return out;
}

}  // namespace quillet
