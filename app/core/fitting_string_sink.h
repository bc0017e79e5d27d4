// Keeps a whole document in memory, but only while there is room for it:
// the document's size is known only once it has been converted, so the room
// is looked at before each block of it is taken. The blocks are never
// moved or joined, so the document takes its own size and at most one
// block's unused room.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/engine/document_sink.h"

namespace quillet {

class FittingStringSink : public DocumentSink {
 public:
  // Thrown by Append, which stops the conversion, when the next block and
  // kRoomLeft do not fit in the room for memory now.
  struct DoesNotFit {
    std::uint64_t held;  // document bytes taken so far
  };

  // `available` tells how much memory the program may take now
  // (MemoryRoom); when it cannot tell, nothing is refused.
  explicit FittingStringSink(std::function<std::optional<std::uint64_t>()> available);
  void Append(std::string_view bytes) override;
  std::vector<std::string>& Blocks() { return blocks_; }

  // Room left beside the document for everything else.
  static constexpr std::uint64_t kRoomLeft = std::uint64_t{256} << 20;
  static constexpr std::size_t kBlockSize = std::size_t{16} << 20;

 private:
  std::function<std::optional<std::uint64_t>()> available_;
  std::vector<std::string> blocks_;
  std::uint64_t held_ = 0;
};

}  // namespace quillet
