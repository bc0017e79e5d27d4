// What the bytes for an output path go into, decided once on what the path's
// walk opened: a file that takes the path's place, a stream, FIFO or device
// written into as it stands, or nothing, and why (docs/files.md, "What
// stands at the output path", says what each gets).
// FileReplacement acts on the decision.
#pragma once

#include <sys/types.h>

#include "app/core/files/file_error.h"

namespace quillet {

struct WalkedPath;

struct OutputDecision {
  enum class Way {
    kRefused,         // nothing is opened: `refusal` says why
    kNewFile,         // nothing at the path, or a link to a regular file or to nothing: replaced by a new file
    kReplacedFile,    // a regular file at the path: replaced by one that keeps its attributes
    kOwnStream,       // the process's own stream, open for writing: written into where it stands
    kReopenedStream,  // another process's stream, or one open only for reading: opened anew
    kFifoOrDevice,    // what the path leads to: written into
  };
  Way way = Way::kRefused;
  FileError refusal;
};

OutputDecision DecideOutput(const WalkedPath& walk);

// Whether a file of this mode is written into as it stands: a FIFO or a device.
bool IsWrittenInPlace(mode_t mode);

}  // namespace quillet
