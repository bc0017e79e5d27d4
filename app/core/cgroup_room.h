// What the memory cgroups this process is in leave it: in a container or a
// service with a memory limit, the machine's free memory is the host's, and
// the kernel kills the process once the cgroup's limit is reached.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet {

// The folders of the memory cgroups the process is in, from its own up to
// the root of each mounted hierarchy that holds it (the deepest first).
struct CgroupFolders {
  std::vector<std::string> unified;  // cgroup2: memory.max, memory.high, memory.current
  std::vector<std::string> memory;   // the "memory" controller of v1
};

// Those folders, from the text of /proc/self/cgroup and of
// /proc/self/mountinfo; `root` is put before each mount point.
CgroupFolders CgroupFoldersIn(std::string_view procCgroup, std::string_view mountinfo,
                              std::string_view root);

// The least that any level of them leaves: its limit (cgroup2: memory.max
// and memory.high; v1: memory.limit_in_bytes, and hierarchical_memory_limit
// of memory.stat in the deepest) less its usage (memory.current,
// memory.usage_in_bytes), 0 where the usage is beyond it. A level whose
// files cannot be read, or that has no limit ("max"), bounds nothing; none
// when no level bounds. Read anew at each call: only the folders are kept,
// found again when /proc/self/cgroup changes.
std::optional<std::uint64_t> CgroupMemoryLeft();

}  // namespace quillet
