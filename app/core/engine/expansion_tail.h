// The last rows of the second option expand placeholders ("%", "&",
// "banzikong", "jianjianhao", "jinghao", the header and closing words) into
// the document's RTF, each many times longer than what it replaces: they
// would rewrite the growing line several times over. Instead the engine
// stops before them, and they are applied while the line is written out,
// each placeholder straight into the document's bytes. That gives exactly
// what applying them one after another gives as long as no two placeholders
// overlap and no expansion holds or makes one, which the rows are checked
// for.
//
// The rows after them find expanded text (the paragraph field, which starts
// in the bytes of the field before it): they are applied to the document as
// a stream, as it is handed to its sink (Stream), each holding back only the
// bytes that may still begin an occurrence. A stretch's bytes are searched
// only where its line holds a part of the find that no expansion can write
// (the row's witness). Units to be escaped by the finishing step are carried
// through as markers that no row can find and escaped at the very end, as
// the finishing step comes after every row.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/dictionary_table.h"
#include "app/core/engine/control_words.h"
#include "app/core/engine/conversion_steps.h"
#include "app/core/engine/document_sink.h"
#include "app/core/engine/passes.h"

namespace quillet {

class ExpansionTail {
 public:
  ExpansionTail(const DictionaryTable& table, OutputOption option);

  // The first row the tail takes over; every row from it to the end of the
  // passes is the tail's. 0 when the option's rows have no such tail.
  int FirstRow() const { return firstRow_; }

  // What the writer needs to know of a line whose expansions are written.
  struct Expanded {
    int first = -1;             // the expansion written from the line's first unit
    int last = -1;              // the expansion written up to the line's last unit
    std::uint32_t witness = 0;  // bit r: the line holds later row r's witness
    bool marked = false;        // the bytes hold markers
  };
  // Appends the bytes of a line that went through every row before the tail,
  // every expansion written, units to be finished as markers, and the later
  // rows not yet applied (Stream applies them).
  Expanded Expand(std::u16string_view line, const ConversionSteps& steps, std::string& bytes) const;

  // Whether two non-empty lines, expanded on their own, give what they give
  // expanded as one line: false when an expansion stands across their
  // border. Sets `space` when the first ends in an expansion ending in a
  // control word that the second would extend (a space goes between).
  bool Joins(std::u16string_view before, const Expanded& first, std::u16string_view after,
             const Expanded& second, bool& space) const;

  // The document's bytes after the expansions, handed on to a sink with the
  // later rows applied and the markers escaped. Every Append carries a number
  // (increasing); Held() tells the first number whose bytes may still be held.
  class Stream {
   public:
    Stream(const ExpansionTail& tail, const ConversionSteps& steps, DocumentSink& sink);
    void Append(std::string_view bytes, const Expanded& info, std::uint64_t number);
    // The end of the document: everything held is handed on.
    void Finish();
    std::uint64_t Held() const;

   private:
    struct Stage {
      std::string pending;  // bytes that may begin an occurrence
      std::uint64_t number = 0;  // of pending's first byte
      std::uint32_t witness = 0;  // what pending may hold, for later stages
      bool marked = false;
      bool space = false;  // a replace ending in a control word is the last thing written
    };
    void Push(std::size_t stage, std::string_view bytes, std::uint32_t witness, bool marked,
              std::uint64_t number);
    void Emit(std::string_view bytes, bool marked);
    std::uint32_t WitnessesIn(std::string_view bytes) const;

    const ExpansionTail& tail_;
    const ConversionSteps& steps_;
    DocumentSink& sink_;
    std::vector<Stage> stages_;
    std::string buffer_;
    std::string partial_;  // a marker's first bytes, its rest still to come
  };

  // Expands a whole line and applies the later rows and the finishing step:
  // what the rows from FirstRow() on and the finishing step give.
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
    std::string witness;  // a part of its find only the line itself can hold
    std::u16string witness16;
  };
  bool Build(const DictionaryTable& table, OutputOption option, int first);
  int ExpansionAt(std::u16string_view line, std::size_t i) const;

  int firstRow_ = 0;
  std::vector<Expansion> expansions_;  // in row order
  std::vector<Later> later_;           // in row order, all after the expansions
  // The expansions whose find starts with a unit: starting_[startIndex_[u] ..
  // startIndex_[u + 1]).
  std::vector<std::uint32_t> startIndex_;
  std::vector<std::uint16_t> starting_;
};

}  // namespace quillet
