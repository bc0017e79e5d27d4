// Keeps a whole document in memory, but only while the machine has room for
// it: the document's size is known only once it has been converted, so the
// room is looked at each time the block that holds it must grow.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/document_sink.h"

namespace quillet {

class FittingStringSink : public DocumentSink {
 public:
  // Thrown by Append, which stops the conversion, when the larger block and
  // kRoomLeft do not fit in the memory available now.
  struct DoesNotFit {
    std::uint64_t held;       // document bytes taken so far
    std::uint64_t needed;     // the larger block
    std::uint64_t available;  // what the machine had
  };

  // `available` tells how much memory the machine can give now; when it
  // cannot tell, the block grows unchecked.
  explicit FittingStringSink(std::function<std::optional<std::uint64_t>()> available);
  void Append(std::string_view bytes) override;
  std::string& Bytes() { return bytes_; }

  // Room left beside the document for everything else.
  static constexpr std::uint64_t kRoomLeft = std::uint64_t{256} << 20;
  // The first block.
  static constexpr std::size_t kFirstBlock = std::size_t{1} << 20;

 private:
  std::function<std::optional<std::uint64_t>()> available_;
  std::string bytes_;
};

}  // namespace quillet
