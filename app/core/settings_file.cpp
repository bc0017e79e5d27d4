#include "app/core/settings_file.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "app/core/text/codepage936.h"

namespace quillet {

namespace {

constexpr std::size_t kSkippedCharacters = 9;
// A settings file is two short lines; reading stops well before anything large.
constexpr std::streamsize kMaxSettingsBytes = 1 << 20;

}  // namespace

std::filesystem::path SettingsPath(const std::filesystem::path& programDir) {
  return programDir / "data" / "sysset.dat";
}

std::u16string OutputDirFromSettings(std::string_view fileBytes) {
  const std::u16string text = DecodeCp936(fileBytes);
  // Find the end of line 1; a file of one line has no line 2.
  std::size_t cr = text.find(u'\r');
  if (cr == std::u16string::npos) return {};
  std::size_t lineStart = cr + 1;
  // Otherwise the LF of a CR LF would count as one of the nine skipped units.
  if (lineStart < text.size() && text[lineStart] == u'\n') ++lineStart;
  std::size_t lineEnd = text.find(u'\r', lineStart);
  if (lineEnd == std::u16string::npos) lineEnd = text.size();
  const std::u16string_view line2 = std::u16string_view(text).substr(lineStart, lineEnd - lineStart);
  // Nine units or fewer name no folder; a line of twelve gives its last three.
  if (line2.size() <= kSkippedCharacters) return {};
  return std::u16string(line2.substr(kSkippedCharacters));
}

SettingsFile ReadSettingsFile(const std::filesystem::path& path) {
  SettingsFile settings;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return settings;
  settings.found = true;
  std::ifstream in(path, std::ios::binary);
  if (!in) return settings;
  std::string bytes(kMaxSettingsBytes, '\0');
  in.read(bytes.data(), kMaxSettingsBytes);
  // Zeros left after the bytes read would otherwise be decoded as text.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  settings.outputDir = OutputDirFromSettings(bytes);
  return settings;
}

}  // namespace quillet
