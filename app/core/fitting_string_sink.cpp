/*
 * Gathers appended bytes into blocks of fixed capacity, asking for the room anew before each block
 * is reserved, so that a block once begun fills without another check.
 */
#include "app/core/fitting_string_sink.h"

#include <algorithm>

namespace quillet {

FittingStringSink::FittingStringSink(std::function<std::optional<std::uint64_t>()> available)
    : available_(std::move(available)) {}

void FittingStringSink::Append(std::string_view bytes) {
  while (!bytes.empty()) {
    if (blocks_.empty() || blocks_.back().size() == kBlockSize) {
      const std::optional<std::uint64_t> available = available_ ? available_() : std::nullopt;
      // Compared before subtracting, since the unsigned difference would wrap; 272 MiB available
      // just passes, one byte less throws.
      if (available && (*available < kRoomLeft || *available - kRoomLeft < kBlockSize))
        throw DoesNotFit{held_};
      blocks_.emplace_back().reserve(kBlockSize);
    }
    std::string& block = blocks_.back();
    const std::size_t taken = std::min(bytes.size(), kBlockSize - block.size());
    block.append(bytes.substr(0, taken));
    bytes.remove_prefix(taken);
    held_ += taken;
  }
}

}  // namespace quillet
