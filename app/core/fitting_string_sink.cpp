#include "app/core/fitting_string_sink.h"

#include <algorithm>

namespace quillet {

FittingStringSink::FittingStringSink(std::function<std::optional<std::uint64_t>()> available)
    : available_(std::move(available)) {}

void FittingStringSink::Append(std::string_view bytes) {
  const std::uint64_t wanted = std::uint64_t{bytes_.size()} + bytes.size();
  if (wanted > bytes_.capacity()) {
    // The block doubles, as a string's does; the old one, already counted
    // as taken, goes once the bytes have moved.
    const std::uint64_t grown = std::max<std::uint64_t>({wanted, 2 * std::uint64_t{bytes_.capacity()}, kFirstBlock});
    const std::optional<std::uint64_t> available = available_ ? available_() : std::nullopt;
    if (available && (grown > *available || *available - grown < kRoomLeft))
      throw DoesNotFit{bytes_.size(), grown, *available};
    bytes_.reserve(static_cast<std::size_t>(grown));
  }
  bytes_.append(bytes);
}

}  // namespace quillet
