// How much memory the program may take now, and whether a copy of the
// converted document to the clipboard fits in it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillet {

// MemAvailable of /proc/meminfo in bytes; none when it cannot be read.
std::optional<std::uint64_t> AvailableMemory();
// The same, from the file's text.
std::optional<std::uint64_t> MemAvailableIn(std::string_view meminfo);

// What this process may still map before its address-space limit
// (RLIMIT_AS less VmSize); none when it has no limit or it cannot be read.
std::optional<std::uint64_t> AddressSpaceLeft();
// VmSize of /proc/self/status in bytes, from the file's text.
std::optional<std::uint64_t> VmSizeIn(std::string_view status);

// The room for memory the program may take now, which every check of memory
// asks: the least of the two above and of what the memory cgroups leave
// (CgroupMemoryLeft, cgroup_room.h); none when none is known.
std::optional<std::uint64_t> MemoryRoom();

// The program holds a copied document once, and a program that pastes it
// holds it at least twice more (as text of two bytes a character); room is
// left beside them for everything else.
inline constexpr std::uint64_t kClipboardCopies = 3;
inline constexpr std::uint64_t kClipboardMargin = std::uint64_t{256} << 20;
constexpr bool ClipboardCopyFits(std::uint64_t documentBytes, std::uint64_t available) {
  return documentBytes <= available / kClipboardCopies &&
         kClipboardCopies * documentBytes + kClipboardMargin <= available;
}

}  // namespace quillet
