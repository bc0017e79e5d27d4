// Helpers shared by the tests.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/dictionary_table.h"
#include "app/core/engine/passes.h"
#include "app/core/text/utf8.h"

namespace quillet::testing {

// The full table, loaded once per test program.
const DictionaryTable& Table();

// Applies rows first..last (inclusive) of the table, one at a time, in order.
std::u16string ApplyRange(const DictionaryTable& table, std::u16string_view text, int first,
                          int last);

// The whole conversion of a UTF-8 text with the full table, in UTF-8.
std::string Converted(std::string_view text, OutputOption option);

// A new folder of the test's own under the system's temporary folder, made
// with mkdtemp so that tests running at the same time never share one;
// removed with everything in it when the object goes.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(std::string_view prefix = "quillet-test");
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// What a shell command ended with: its exit status (-1 when it did not exit)
// and what it printed, its errors too.
struct ShellOutcome {
  int status;
  std::string output;
};
ShellOutcome RunShell(const std::string& command);

// The bytes of a file; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);

// Binds a socket at the path, which stays there once the socket is closed;
// false where it cannot.
bool MakeSocket(const std::filesystem::path& path);

// Number of positions first..last (inclusive) of the table that hold a row.
int CountSetRows(int first, int last);

// A row as the table stores it at a position: find and replace in UTF-8.
struct StoredRow {
  int position;
  std::string find;
  std::string replace;
};

// Expects the table to hold each of the rows, find and replace, at its position.
void ExpectStoredRows(std::span<const StoredRow> rows);

// UTF-8 literals in tests, UTF-16 in the engine.
inline std::u16string U(std::string_view utf8) { return FromUtf8(utf8); }
inline std::string S(std::u16string_view text) { return ToUtf8(text); }

// Bytes as upper-case hex digits, two per byte: "\xB0\xA1" gives "B0A1".
std::string HexBytes(std::string_view bytes);

// Depth of unescaped braces after each character of an RTF text: a backslash
// takes the character after it along (an escaped character or the first
// letter of a control word).
std::vector<int> BraceDepths(std::u16string_view rtf);
std::vector<int> BraceDepths(std::string_view rtf);

// The vowels with a tone mark, for tones 1 to 4 in turn.
inline constexpr std::u16string_view kToneLetters[4] = {u"āēīōūǖ", u"áéíóúǘ", u"ǎěǐǒǔǚ",
                                                        u"àèìòùǜ"};

// The last row of the annotation pass, in either output option.
inline constexpr int kLastAnnotationRow = 62750;

// The symbol pass of the option over a text.
std::u16string SymbolPass(std::u16string_view text, OutputOption option);

// The symbol pass of the option, then the annotation pass up to row `last`.
std::u16string AnnotationPass(std::u16string_view text, OutputOption option,
                              int last = kLastAnnotationRow);

// AnnotationPass for a UTF-8 text, the result in UTF-8.
std::string Through(std::string_view text, OutputOption option, int last = kLastAnnotationRow);

}  // namespace quillet::testing
