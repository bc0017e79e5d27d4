#include "app/core/engine/conversion_steps.h"

#include <algorithm>

#include "app/core/engine/bare_characters.h"
#include "app/core/engine/built_for_table.h"
#include "app/core/engine/marker_words.h"
#include "app/core/engine/rtf_escapes.h"

namespace quillet {

namespace {

// The first row of the second option's document pass: bare characters are
// wrapped before it, while the text still holds plain units.
constexpr int kFirstFieldRow = 101201;

}  // namespace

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
  while (begin <= text.size()) {
    std::size_t end = begin;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
    std::u16string line(text.substr(begin, end - begin));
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

bool ConversionSteps::Run(Step step, std::u16string& text, std::size_t& held) const {
  held = 0;
  if (step == Step::kWrapBareCharacters) return WrapBareCharacters(text, fieldUnits_, &held);
  return Run(step, text);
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
    std::replace(text.begin(), text.end(), kBarPlaceholder, u'|');
  }
  EscapeNonAscii(text, option_);
}

namespace {

// How many units that are not spaces a spelling's judgement reaches from its
// second letter, where its separator goes, with room to spare.
constexpr std::size_t kJudgementReach = 16;
// How many units are written out at a time.
constexpr std::size_t kWindow = 4096;

}  // namespace

StreamPreparer::StreamPreparer(const ConversionSteps&, OutputOption option, bool oneSpace)
    : option_(option), oneSpace_(oneSpace) {}

void StreamPreparer::Put(char16_t unit, std::uint64_t end, std::u16string& out,
                         std::vector<std::uint64_t>& ends) const {
  if (option_ == OutputOption::PinyinFont) {
    // The RTF characters escaped, bars held back.
    if (unit == u'\\' || unit == u'{' || unit == u'}') {
      out.push_back(u'\\');
      ends.push_back(end);
    } else if (unit == u'|') {
      unit = kBarPlaceholder;
    }
  }
  out.push_back(unit);
  ends.push_back(end);
}

void StreamPreparer::Take(std::u16string_view units, std::uint64_t position, std::u16string& out,
                          std::vector<std::uint64_t>& ends) {
  for (char16_t unit : units) {
    const std::uint64_t end = ++position;
    if (unit == u'\r' || unit == u'\n') {
      Write(true, out, ends);
      out.push_back(unit);
      ends.push_back(end);
      continue;
    }
    if (unit == kWordSeparator || unit == kBarPlaceholder) unit = u'\uFFFD';
    if (unit == u' ' && oneSpace_ && !line_.empty() && line_.back() == u' ') {
      lineEnds_.back() = end;  // the run is one space
      continue;
    }
    if (unit == u' ' && oneSpace_ && line_.empty() && !before_.empty() && before_.back() == u' ') {
      continue;  // the space before was written out already
    }
    line_.push_back(unit);
    lineEnds_.push_back(end);
    if (line_.size() >= 2 * kWindow) Write(false, out, ends);
  }
}

void StreamPreparer::Finish(std::u16string& out, std::vector<std::uint64_t>& ends) {
  Write(true, out, ends);
}

void StreamPreparer::Write(bool lineEnds, std::u16string& out, std::vector<std::uint64_t>& ends) {
  // What is written out now: all of the line at its end, else all but the
  // units that hold the last kJudgementReach units that are not spaces.
  std::size_t body = line_.size();
  if (!lineEnds) {
    std::size_t seen = 0;
    while (body > 0 && seen < kJudgementReach) {
      if (line_[--body] != u' ') ++seen;
    }
    if (seen < kJudgementReach || body == 0) return;
  }
  if (body > 0) {
    const std::u16string window = before_ + line_;
    const std::u16string judged = SeparateMarkersInsideWords(window, option_);
    // The judged window: the units taken, with a separator before some.
    // A separator belongs to the unit after it.
    std::size_t taken = 0;
    const std::size_t from = before_.size();
    for (char16_t unit : judged) {
      if (taken >= from + body) break;
      if (unit == kWordSeparator) {
        if (taken >= from) Put(unit, taken > from ? lineEnds_[taken - from - 1] : lastBefore_, out, ends);
        continue;
      }
      if (taken >= from) Put(unit, lineEnds_[taken - from], out, ends);
      ++taken;
    }
    before_.append(line_, 0, body);
    if (!before_.empty()) lastBefore_ = lineEnds_[body - 1];
    line_.erase(0, body);
    lineEnds_.erase(lineEnds_.begin(), lineEnds_.begin() + static_cast<std::ptrdiff_t>(body));
    // Keep as context the units that hold the last kJudgementReach units
    // that are not spaces.
    std::size_t keep = before_.size();
    std::size_t seen = 0;
    while (keep > 0 && seen < kJudgementReach) {
      if (before_[--keep] != u' ') ++seen;
    }
    before_.erase(0, keep);
  }
  if (lineEnds) {
    before_.clear();
    line_.clear();
    lineEnds_.clear();
  }
}

const ConversionSteps& StepsFor(const DictionaryTable& table, OutputOption option) {
  return BuiltFor<ConversionSteps>(table, option);
}

}  // namespace quillet
