/*
 * Guards the user's text against the dictionary rows, which would take some of its characters for
 * markup. A caller runs Prepare, then each scheduled step before its row, then Finish, which
 * undoes the bar substitution made by Prepare. The schedule and the unit set are worked out in the
 * constructor and not changed by the other methods.
 */
#include "app/core/conversion_steps.h"

#include <algorithm>

#include "app/core/bare_characters.h"
#include "app/core/built_for_table.h"
#include "app/core/marker_words.h"
#include "app/core/rtf_escapes.h"

namespace quillet {

namespace {

// The first row of the second option's document pass: bare characters are
// wrapped before it, while the text still holds plain units.
constexpr int kFirstFieldRow = 101201;

}  // namespace

// Nothing sorts the schedule, so the steps have to be pushed in the position order that Schedule
// promises.
ConversionSteps::ConversionSteps(const DictionaryTable& table, OutputOption option)
    : option_(option) {
  if (option == OutputOption::PhoneticField) {
    fieldUnits_ = UnitsTheDocumentPassSets(table);
    schedule_.push_back({kFirstFieldRow, Step::kWrapBareCharacters});
  }
  schedule_.push_back({FirstRowAfterMarkerWords(option), Step::kRemoveWordSeparators});
}

std::u16string ConversionSteps::Prepare(std::u16string_view text) const {
  std::u16string out;
  out.reserve(text.size());
  std::size_t begin = 0;
  // The test is <= so that empty text, or the end after a final line break, still gets a turn with
  // an empty line; the break below then ends the loop. "a\r\nb" is taken as "a", "" and "b", with
  // both break characters copied.
  while (begin <= text.size()) {
    std::size_t end = begin;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
    std::u16string line(text.substr(begin, end - begin));
    // Done before any separator is put in, so the later removal step cannot delete a character
    // that was the user's.
    std::replace_if(
        line.begin(), line.end(),
        [](char16_t c) { return c == kWordSeparator || c == kBarPlaceholder; }, u'\uFFFD');
    out += SeparateMarkersInsideWords(line, option_);
    if (end == text.size()) break;
    out.push_back(text[end]);
    begin = end + 1;
  }
  if (option_ != OutputOption::PinyinFont) return out;
  out = EscapeRtfSpecials(out);
  std::replace(out.begin(), out.end(), u'|', kBarPlaceholder);
  return out;
}

bool ConversionSteps::Run(Step step, std::u16string& text) const {
  switch (step) {
    case Step::kWrapBareCharacters:
      return WrapBareCharacters(text, fieldUnits_);
    case Step::kRemoveWordSeparators: {
      const std::size_t size = text.size();
      RemoveWordSeparators(text);
      return text.size() != size;
    }
  }
  return false;
}

bool ConversionSteps::NeedsFinishing(char16_t unit) const { return NeedsUnicodeEscape(unit); }

void ConversionSteps::Finish(std::u16string& text) const {
  if (option_ == OutputOption::PinyinFont) {
    // The placeholder is itself outside ASCII, so the bars must be back before the escaping below.
    std::replace(text.begin(), text.end(), kBarPlaceholder, u'|');
  }
  EscapeNonAscii(text, option_);
}

const ConversionSteps& StepsFor(const DictionaryTable& table, OutputOption option) {
  return BuiltFor<ConversionSteps>(table, option);
}

}  // namespace quillet
