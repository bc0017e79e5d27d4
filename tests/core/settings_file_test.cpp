/*
 * Checks how a settings file's bytes become an output folder: the second line, read as code page
 * 936, less its first nine characters. One test hands bytes straight to the parser; the other goes
 * through the disk, where a missing file and a folder of that name both count as not found.
 */
#include "app/core/settings_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/core/text/codepage936.h"
#include "tests/support/test_support.h"

namespace quillet {
namespace {

using testing::S;
using testing::U;

// A CR ends a line with or without an LF after it, while a lone LF is an ordinary character, so it
// can end up inside the folder's name.
TEST(SettingsFile, OutputDirIsLineTwoFromItsTenthCharacter) {
  const struct {
    const char* name;
    const char* utf8;
    const char* expected;
  } cases[] = {
      {"crlf", "anything\r\nOUTPUTDIR/srv/out\r\nignored", "/srv/out"},
      {"lone cr", "\rOUTPUTDIR/srv/out\rmore", "/srv/out"},
      {"no final line end", "x\r\n123456789/tmp/a b ", "/tmp/a b "},
      {"blanks kept", "x\r\n123456789  /d  \r\n", "  /d  "},
      {"hanzi count once", "x\r\n输出目录设置为了：/d\r\n", "/d"},
      {"nine characters", "x\r\n123456789\r\n", ""},
      {"short", "x\r\n1234\r\n", ""},
      {"empty line 2", "x\r\n\r\n", ""},
      {"one line", "just one line", ""},
      {"lone lf joins lines", "line1\nOUTPUTDIR/srv/out", ""},
      {"lf inside line 2", "a\r\n123456789/x\ny\r\n", "/x\ny"},
      {"empty file", "", ""},
  };
  // Nine hanzi are eighteen bytes once encoded, so "/d" comes back only if characters are counted
  // after decoding.
  for (const auto& c : cases) {
    EXPECT_EQ(S(OutputDirFromSettings(EncodeCp936(U(c.utf8)))), c.expected) << c.name;
  }
}

TEST(SettingsFile, MissingFileOrFolderIsNotFound) {
  const testing::TemporaryFolder folder("quillet-settings");
  const std::filesystem::path& dir = folder.Path();
  std::filesystem::create_directories(dir / "data");
  EXPECT_FALSE(ReadSettingsFile(SettingsPath(dir)).found);

  std::filesystem::create_directories(SettingsPath(dir));  // a folder of that name
  EXPECT_FALSE(ReadSettingsFile(SettingsPath(dir)).found);
  std::filesystem::remove(SettingsPath(dir));

  // The unnamed stream closes at the end of this statement, so the bytes are on file before the
  // read below.
  std::ofstream(SettingsPath(dir), std::ios::binary) << "line one\r\nOUTPUTDIR/out\r\n";
  const SettingsFile settings = ReadSettingsFile(SettingsPath(dir));
  EXPECT_TRUE(settings.found);
  EXPECT_EQ(settings.outputDir, u"/out");
}

}  // namespace
}  // namespace quillet
