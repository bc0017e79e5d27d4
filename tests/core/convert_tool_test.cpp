// The command-line converter: what it says when it cannot do its job.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

struct Outcome {
  int status;
  std::string output;
};

Outcome RunConverter(const std::string& arguments) {
  const std::string command = std::string(QUILLET_BINARY_DIR) + "/quillet-convert " + arguments + " 2>&1";
  Outcome outcome{-1, {}};
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return outcome;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) outcome.output += buffer;
  const int status = ::pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

TEST(ConvertTool, InputItCannotReadIsReportedWithItsReason) {
  const auto dir = std::filesystem::temp_directory_path() / "quillet_convert_tool_test";
  std::filesystem::create_directories(dir);
  const struct {
    std::string input;
    std::string reason;
  } cases[] = {
      {dir.string(), "这是一个文件夹，不是文件。"},
      {(dir / "missing.txt").string(), "文件或文件夹不存在。"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = RunConverter("--option 2 '" + c.input + "' '" + (dir / "out.rtf").string() + "'");
    EXPECT_EQ(outcome.status, 1) << c.input;
    EXPECT_EQ(outcome.output, "quillet-convert: cannot read " + c.input + ": " + c.reason + "\n");
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "out.rtf"));
  EXPECT_EQ(RunConverter("--option 3 a b").status, 2);
  std::filesystem::remove_all(dir);
}

}  // namespace
