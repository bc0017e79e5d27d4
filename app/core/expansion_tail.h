// The last rows of the second option expand placeholders ("%", "&",
// "banzikong", "jianjianhao", "jinghao", the header and closing words) into
// the document's RTF, each many times longer than what it replaces: they
// would rewrite the growing line several times over. Instead the engine
// stops before them, and they are applied while the line is written out,
// each placeholder straight into the document's bytes. That gives exactly
// what applying them one after another gives as long as no two placeholders
// overlap and no expansion holds or makes one, which the rows are checked
// for; rows that find the expanded text (the paragraph field) are then
// applied to the written line, only where it can hold them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/control_words.h"
#include "app/core/conversion_steps.h"
#include "app/core/dictionary_table.h"
#include "app/core/passes.h"

namespace quillet {

class ExpansionTail {
 public:
  ExpansionTail(const DictionaryTable& table, OutputOption option);

  // The first row the tail takes over; every row from it to the end of the
  // passes is the tail's. 0 when the option's rows have no such tail.
  int FirstRow() const { return firstRow_; }

  // Appends the document bytes of a line that went through every row before
  // the tail, finishing it (conversion_steps.h) on the way.
  void Write(std::u16string_view line, const ConversionSteps& steps, std::string& bytes) const;

 private:
  struct Expansion {
    std::u16string find;
    std::string replace;
    ControlWordEnd ending;
  };
  struct Later {  // a row that finds expanded text
    std::string find;
    std::string replace;
    ControlWordEnd ending;
    std::u16string witness;  // a part of its find only the line itself can hold
  };
  bool Build(const DictionaryTable& table, OutputOption option, int first);
  void WriteSlowly(std::u16string_view line, const ConversionSteps& steps,
                   std::string& bytes) const;

  int firstRow_ = 0;
  std::vector<Expansion> expansions_;  // in row order
  std::vector<Later> later_;           // in row order, all after the expansions
  // The expansions whose find starts with a unit: starting_[startIndex_[u] ..
  // startIndex_[u + 1]).
  std::vector<std::uint32_t> startIndex_;
  std::vector<std::uint16_t> starting_;
};

}  // namespace quillet
