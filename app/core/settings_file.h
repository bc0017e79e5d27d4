// The settings file data/sysset.dat: line 2 from its tenth character on names
// the output folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quillet {

struct SettingsFile {
  bool found = false;        // the file exists as an ordinary file
  std::u16string outputDir;  // empty: the program's folder
};

std::filesystem::path SettingsPath(const std::filesystem::path& programDir);

// Lines end at CR LF or a lone CR; a lone LF belongs to its line.
std::u16string OutputDirFromSettings(std::string_view fileBytes);

SettingsFile ReadSettingsFile(const std::filesystem::path& path);

}  // namespace quillet
