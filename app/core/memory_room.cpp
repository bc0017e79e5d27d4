/*
 * Works out how much memory can still be taken from the kernel's text files under /proc, the
 * address-space limit and the cgroups' bound, and takes the least of those that are known. A
 * source that cannot be read yields an empty optional, which drops out of the minimum instead of
 * counting as zero.
 */
#include "app/core/memory_room.h"

#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

#include "app/core/cgroup_room.h"
#include "app/core/test_seams.h"

namespace quillet {

namespace {

std::string FileText(const char* path) {
  std::ifstream file(path);
  if (!file) return {};
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The number of kB after `key` on a line of its own ("Key:   123 kB"), in bytes.
std::optional<std::uint64_t> KilobytesOf(std::string_view text, std::string_view key) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (line.substr(0, key.size()) != key) continue;
    line.remove_prefix(key.size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    std::uint64_t kib = 0;
    const auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), kib);
    // The unit must end the line exactly: "MemAvailable:   2048 kB" gives 2097152, while a missing
    // unit or trailing text gives none, with no search for a later line.
    if (error != std::errc() || std::string_view(rest, line.data() + line.size() - rest) != " kB") {
      return std::nullopt;
    }
    return kib * 1024;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> MemAvailableIn(std::string_view meminfo) {
  return KilobytesOf(meminfo, "MemAvailable:");
}

std::optional<std::uint64_t> VmSizeIn(std::string_view status) { return KilobytesOf(status, "VmSize:"); }

std::optional<std::uint64_t> AvailableMemory() { return MemAvailableIn(FileText("/proc/meminfo")); }

std::optional<std::uint64_t> AddressSpaceLeft() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  const std::optional<std::uint64_t> inUse = VmSizeIn(FileText("/proc/self/status"));
  if (!inUse) return std::nullopt;
  // Usage at or above the limit gives 0, a known lack of room, where the unsigned subtraction
  // would wrap to a huge value.
  return limit.rlim_cur > *inUse ? limit.rlim_cur - *inUse : 0;
}

std::optional<std::uint64_t> MemoryRoom() {
  if (test_seams::memoryRoom) return test_seams::memoryRoom();
  std::optional<std::uint64_t> room;
  for (const std::optional<std::uint64_t> bound : {AvailableMemory(), AddressSpaceLeft(), CgroupMemoryLeft()}) {
    // With bounds of 8 GiB, none and 2 GiB, the room becomes 8 GiB, stays, then drops to 2 GiB.
    if (bound) room = room ? std::min(*room, *bound) : *bound;
  }
  return room;
}

}  // namespace quillet

namespace quillet::test_seams {

std::function<std::optional<std::uint64_t>()> memoryRoom;

}  // namespace quillet::test_seams
