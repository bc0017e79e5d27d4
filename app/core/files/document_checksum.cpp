/*
 * Wraps a streaming XXH3 state: the value depends on the bytes and their order, not on how they
 * were split between Add calls.
 */
#include "app/core/files/document_checksum.h"

#include <xxhash.h>

#include <new>

namespace quillet {

DocumentChecksum::DocumentChecksum() : state_(XXH3_createState()) {
  if (!state_) throw std::bad_alloc();
  XXH3_64bits_reset(state_.get());
}

DocumentChecksum::~DocumentChecksum() = default;

void DocumentChecksum::Free::operator()(XXH3_state_s* state) const { XXH3_freeState(state); }

void DocumentChecksum::Add(std::string_view bytes) { XXH3_64bits_update(state_.get(), bytes.data(), bytes.size()); }

// The digest leaves the state as it is, so more bytes may follow.
std::uint64_t DocumentChecksum::Value() const { return XXH3_64bits_digest(state_.get()); }

}  // namespace quillet
