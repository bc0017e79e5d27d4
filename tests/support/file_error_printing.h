// A FileError in a test's failure message: its kind and errno, then the
// words a user reads.
#pragma once

#include <ostream>

#include "app/core/files/file_error.h"
#include "app/core/files/file_error_reason.h"

namespace quillet {

inline void PrintTo(const FileError& error, std::ostream* out) {
  *out << "kind " << static_cast<int>(error.kind) << ", errno " << error.number << " (" << FileErrorReason(error)
       << ")";
}

}  // namespace quillet
