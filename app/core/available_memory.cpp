/*
 * Looks up the kernel's own estimate of available memory in the text of /proc/meminfo.
 * AvailableMemory only reads the text; MemAvailableIn does the parsing on whatever text it is
 * given, and both answer nullopt where no figure can be had.
 */
#include "app/core/available_memory.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

namespace quillet {

std::optional<std::uint64_t> MemAvailableIn(std::string_view meminfo) {
  constexpr std::string_view kKey = "MemAvailable:";
  for (std::size_t at = 0; at < meminfo.size();) {
    std::size_t end = meminfo.find('\n', at);
    if (end == std::string_view::npos) end = meminfo.size();
    std::string_view line = meminfo.substr(at, end - at);
    // Moved on before the key test, so that a skipped line is not scanned again; after a last line
    // without a line break it lies past the end, which stops the loop.
    at = end + 1;
    if (line.substr(0, kKey.size()) != kKey) continue;
    line.remove_prefix(kKey.size());
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    std::uint64_t kib = 0;
    const auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), kib);
    // What follows the digits must be exactly " kB": "MemAvailable:  2048 kB" gives 2048 * 1024 =
    // 2097152, while a missing number, one too large or another unit gives nullopt.
    if (error != std::errc() || std::string_view(rest, line.data() + line.size() - rest) != " kB") {
      return std::nullopt;
    }
    return kib * 1024;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> AvailableMemory() {
  std::ifstream file("/proc/meminfo");
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return MemAvailableIn(text.str());
}

}  // namespace quillet
