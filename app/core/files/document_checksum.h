// What tells a file written since from the one that was read or kept: its
// times, compared before a byte is read, and a checksum of its bytes.
//
// The checksum is taken as the bytes pass on their way into a file and again
// as they are read back, so that a file that another program rewrote is told
// from the one written, whatever its size and times say. XXH3 (libxxhash;
// docs/performance.md says why it and not zlib's crc32).
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string_view>

struct XXH3_state_s;

namespace quillet {

// File times as the system keeps them, compared to the nanosecond.
inline bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

class DocumentChecksum {
 public:
  DocumentChecksum();
  ~DocumentChecksum();
  DocumentChecksum(const DocumentChecksum&) = delete;
  DocumentChecksum& operator=(const DocumentChecksum&) = delete;

  void Add(std::string_view bytes);
  // Of every byte added so far.
  std::uint64_t Value() const;

 private:
  struct Free {
    void operator()(XXH3_state_s* state) const;
  };
  std::unique_ptr<XXH3_state_s, Free> state_;
};

}  // namespace quillet
