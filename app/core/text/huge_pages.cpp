/*
 * Rounds a buffer inward to 2 MiB borders and advises only the whole huge pages inside.
 */
#include "app/core/text/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace quillet {

void AdviseHugePages(void* data, std::size_t bytes) {
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
  // In a small buffer last can fall below first, and the unsigned difference would wrap.
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace quillet
