// Large buffers are backed by huge pages where the system allows it: filling
// a fresh buffer of a gigabyte one 4 KiB page fault at a time costs more than
// the conversion that fills it, and the faults of parallel threads queue up.
#pragma once

#include <cstddef>

namespace quillet {

// Advises the kernel to back the whole 2 MiB-aligned part of [data, data + bytes)
// with huge pages when first touched. A hint only: nothing changes if refused.
void AdviseHugePages(void* data, std::size_t bytes);

}  // namespace quillet
