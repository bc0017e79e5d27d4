// Where a test puts something of its own in place of what the system gives:
// one seam for each thing the tests fake, and nowhere else. Each holds what
// the program uses until a test puts its own there; the test puts back what
// it found.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quillet::test_seams {

// What MemoryRoom() answers (memory_room.h); empty: the system's figures.
extern std::function<std::optional<std::uint64_t>()> memoryRoom;

// The folder the cgroup reader takes for "/" (cgroup_room.cpp): it reads
// proc/self/cgroup, proc/self/mountinfo and the cgroup files of the mounts
// below it; empty: the system's own. Tests put made-up files there.
extern std::string cgroupRoot;

// Swaps two names of the folder in one step (renameat2 with
// RENAME_EXCHANGE, file_replacement.cpp); 0, or -1 with errno set. Tests
// stand for a file system that cannot swap.
using Exchange = int (*)(int folder, const char* from, const char* to);
extern Exchange exchange;

// Opens the folder's name (openat without O_CREAT) where a run opens what a
// path's walk found there: the input, a FIFO or device, a stream, the
// earlier file (path_walk.cpp, file_replacement.cpp). Tests change what
// stands at the name just before, as another program might.
using OpenAt = int (*)(int folder, const char* name, int flags);
extern OpenAt openAt;

// Hands `bytes` bytes from `offset` to the disk and waits for them, and with
// `durable` syncs the file's data too (write_back.cpp); 0, or the errno value
// of the failure. Tests make a sync fail.
using Sync = int (*)(int fd, off_t offset, off_t bytes, bool durable);
extern Sync sync;

// How often a temporary file's modification time is touched while its run
// lives (write_back.cpp). Tests take a short time rather than wait.
extern std::chrono::milliseconds touchEvery;

}  // namespace quillet::test_seams
