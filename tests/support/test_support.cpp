/*
 * Gives tests short ways to run the engine on the loaded table, in part or whole, and to handle
 * files, sockets and shell commands. Through calls AnnotationPass, which runs SymbolPass first;
 * both apply their table rows with ApplyRange, taking the row ranges from PassRanges for the
 * output option. Converted runs the engine's own Convert instead, so it does not depend on those
 * row-by-row helpers.
 */
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include <fstream>
#include <iterator>

#include "app/core/engine/conversion.h"
#include "app/core/engine/row_application.h"

namespace quillet::testing {
namespace {

template <typename Char>
std::vector<int> BraceDepthsOf(std::basic_string_view<Char> rtf) {
  // One entry per step, not per code unit: an escaped pair is consumed together and adds one
  // depth. The four characters {\{} give 1, 1, 0.
  std::vector<int> depths;
  int depth = 0;
  for (std::size_t i = 0; i < rtf.size(); ++i) {
    if (rtf[i] == Char('\\') && i + 1 < rtf.size()) {
      ++i;
    } else if (rtf[i] == Char('{')) {
      ++depth;
    } else if (rtf[i] == Char('}')) {
      --depth;
    }
    depths.push_back(depth);
  }
  return depths;
}

}  // namespace

std::vector<int> BraceDepths(std::u16string_view rtf) { return BraceDepthsOf(rtf); }
std::vector<int> BraceDepths(std::string_view rtf) { return BraceDepthsOf(rtf); }

const DictionaryTable& Table() { return LoadedTable(); }

std::u16string ApplyRange(const DictionaryTable& table, std::u16string_view text, int first,
                          int last) {
  // Each row works on what the rows before it left, so the order matters; with first above last
  // the text comes back unchanged.
  std::u16string out(text);
  for (int i = first; i <= last; ++i) ApplyRowInPlace(out, table.DicFrom[i], table.DicTo[i]);
  return out;
}

std::string Converted(std::string_view text, OutputOption option) {
  return S(Convert(Table(), U(text), option));
}

TemporaryFolder::TemporaryFolder(std::string_view prefix) {
  // mkdtemp overwrites the six X in this buffer with the name it made, so the path is taken from
  // it only afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / prefix).string() + "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::filesystem::filesystem_error(
      "mkdtemp", std::error_code(errno, std::generic_category()));
  path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

ShellOutcome RunShell(const std::string& command) {
  // Status -1 with no output is also the answer when popen fails.
  ShellOutcome outcome{-1, {}};
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return outcome;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) outcome.output += buffer;
  const int status = ::pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // An unreadable file and an empty one give the same result here.
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool MakeSocket(const std::filesystem::path& path) {
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (listener < 0 || path.native().size() >= sizeof address.sun_path) return false;
  // The address starts zeroed and the path is shorter than the array, so a terminating zero always
  // remains.
  path.native().copy(address.sun_path, sizeof address.sun_path - 1);
  const bool bound = ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(listener);
  return bound;
}

int CountSetRows(int first, int last) {
  int count = 0;
  for (int i = first; i <= last; ++i) count += Table().IsSet(i) ? 1 : 0;
  return count;
}

void ExpectStoredRows(std::span<const StoredRow> rows) {
  for (const StoredRow& row : rows) {
    // EXPECT, not ASSERT: a mismatch is reported with its position and the remaining rows are
    // still checked.
    EXPECT_EQ(S(Table().DicFrom[row.position]), row.find) << row.position;
    EXPECT_EQ(S(Table().DicTo[row.position]), row.replace) << row.position;
  }
}

std::string HexBytes(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that bytes from 0x80 up do not shift to a negative index: 0xB0 gives 11 and 0,
  // hence "B0".
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

std::u16string SymbolPass(std::u16string_view text, OutputOption option) {
  const PassRange symbols = PassRanges(option)[0];
  return ApplyRange(Table(), text, symbols.first, symbols.last);
}

std::u16string AnnotationPass(std::u16string_view text, OutputOption option, int last) {
  // The annotation rows see the symbol pass's output. Only their first row comes from the option;
  // the caller sets the last.
  return ApplyRange(Table(), SymbolPass(text, option), PassRanges(option)[1].first, last);
}

std::string Through(std::string_view text, OutputOption option, int last) {
  return S(AnnotationPass(U(text), option, last));
}

}  // namespace quillet::testing
