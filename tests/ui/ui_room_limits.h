// Children of a test whose address space may grow only by a given room.
#pragma once

#include <sys/resource.h>

#include <cstdint>

namespace quillet::testing {

// One heap for every thread, and large blocks mapped and unmapped one by
// one, so that what a child allocates beyond small blocks needs new address
// space (a thread's heap of its own keeps address space in reserve, which a
// limit does not hold back, and which the heap's free blocks taken in one
// thread leave free). Called before any thread starts.
void UseOneHeap();

// Sets the soft limit of the address space; the hard limit stays, so that it
// can be raised again.
void LimitAddressSpace(rlim_t bytes);

// VmSize, in bytes.
std::uint64_t AddressSpaceInUse();

// Takes every free block of the heap, under a limit that leaves no room to
// map more: what earlier tests freed there (tens of MiB after a text of
// millions of characters) would otherwise be room beyond the limit's.
void TakeFreeHeap();

// Leaves `room` bytes of address space beyond what the process maps now,
// its heap's free blocks taken first.
void LeaveRoom(std::uint64_t room);

// A child that takes longer than this hangs.
constexpr unsigned kChildSeconds = 60;

}  // namespace quillet::testing
