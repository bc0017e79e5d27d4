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

std::u16string ConvertLiteral(const DictionaryTable& table, std::u16string_view text,
                              OutputOption option, const ProgressReport& progress) {
  std::u16string out = PrepareText(text, option);
  const auto ranges = PassRanges(option);
  int value = 1;
  for (std::size_t pass = 0; pass < ranges.size(); ++pass) {
    if (pass > 0) value = ranges[pass].first;
    if (progress) progress(value);
    for (int i = ranges[pass].first; i <= ranges[pass].last; ++i) {
      ApplyRowInPlace(out, table.DicFrom[i], table.DicTo[i]);
      ++value;
      if (progress) progress(value);
    }
  }
  return out;
}

void ReportProgress(OutputOption option, const ProgressReport& progress) {
  if (!progress) return;
  const auto ranges = PassRanges(option);
  int value = 1;
  for (std::size_t pass = 0; pass < ranges.size(); ++pass) {
    if (pass > 0) value = ranges[pass].first;
    progress(value);
    for (int i = ranges[pass].first; i <= ranges[pass].last; ++i) progress(++value);
  }
}

std::u16string Convert(const DictionaryTable& table, std::u16string_view text, OutputOption option,
                       const ProgressReport& progress) {
  std::u16string out = EngineFor(table, option).Run(PrepareText(text, option));
  // The passes ran line by line; the report still walks every pass position.
  ReportProgress(option, progress);
  return out;
}

}  // namespace quillet
