/*
 * Caps a process's address space through malloc settings and the RLIMIT_AS soft limit; LeaveRoom
 * uses up the heap's free blocks first, then measures again and adds the room.
 */
#include "tests/ui/ui_room_limits.h"

#include <malloc.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace quillet::testing {

void UseOneHeap() {
  ::mallopt(M_ARENA_MAX, 1);
  ::mallopt(M_MMAP_THRESHOLD, 256 << 10);
}

void LimitAddressSpace(rlim_t bytes) {
  rlimit limit{};
  ::getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = bytes;
  ::setrlimit(RLIMIT_AS, &limit);
}

std::uint64_t AddressSpaceInUse() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // The kernel reports kB, so "VmSize: 1000 kB" gives 1024000.
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  }
  return 0;
}

void TakeFreeHeap() {
  LimitAddressSpace(AddressSpaceInUse());
  // Halves from 64 MiB to 16 bytes, taking each size until malloc fails; the blocks stay allocated
  // on purpose.
  for (std::size_t size = std::size_t{64} << 20; size >= 16; size /= 2)
    while (std::malloc(size) != nullptr) {
    }
}

void LeaveRoom(std::uint64_t room) {
  TakeFreeHeap();
  LimitAddressSpace(AddressSpaceInUse() + room);
}

}  // namespace quillet::testing
