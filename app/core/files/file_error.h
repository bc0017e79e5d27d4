// What went wrong with a file, as a kind its caller can tell apart, with the
// error numbers and paths that its words need. The words a user reads are
// FileErrorReason's (file_error_reason.h); a caller that says it otherwise
// (the main window, for a kept result that was changed) chooses by the kind.
#pragma once

#include <filesystem>
#include <utility>

namespace quillet {

struct FileError {
  enum class Kind {
    kNone,                  // nothing went wrong
    kSystem,                // a system call failed: `number` is its errno
    kNotAFile,              // a socket at the output path, or what came there and is no regular file
    kForeignLink,           // a device, FIFO or stream that another user's link leads to
    kSharedFolderFile,      // another user's file or FIFO in a world-writable folder with the sticky bit
    kSharedFolderLink,      // a link to be followed that another user put in such a folder
    kSharedFolderInputLink,  // the same, on the way to a file to be read
    kUnreadableAttributes,  // the earlier file cannot be opened for its attributes: `number` says why
    kNoProcStream,          // a stream named by a link's text, with no /proc to open it anew by
    kInputIsOutput,         // the stream, FIFO or device to be written into is the input
    kNoReader,              // a FIFO that no program reads, for a caller that does not wait
    kStopped,               // the caller gave up (FileReplacement::StopWhen)
    kSocketInput,           // a socket given to be read
    kInputChanged,          // the input changed while it was read
    kResultChanged,         // the file a converted document is kept in was changed by another program
    kPlacedUnfinished,      // the new document is in place, but something after that was left undone
    kTemporaryTaken,        // another program removed the temporary file being written, or put another in its place
    kNoTemporaryName,       // every hidden name a temporary file of the path may take is taken
  };

  FileError() = default;
  // A kind, with its errno where it has one.
  FileError(Kind kind, int number = 0) : kind(kind), number(number) {}
  static FileError System(int number) { return {Kind::kSystem, number}; }
  // The new document stands at `placed`; the earlier file stayed at
  // `leftover` (empty: it was removed) for `leftoverNumber`, and the folder
  // was not synced for `unsyncedNumber` (0: it was).
  static FileError PlacedUnfinished(std::filesystem::path placed, std::filesystem::path leftover,
                                    int leftoverNumber, int unsyncedNumber);

  // Whether something went wrong.
  explicit operator bool() const { return kind != Kind::kNone; }
  bool operator==(const FileError&) const = default;

  Kind kind = Kind::kNone;
  int number = 0;
  // kPlacedUnfinished's paths and errno values (see PlacedUnfinished).
  std::filesystem::path placed;
  std::filesystem::path leftover;
  int leftoverNumber = 0;
  int unsyncedNumber = 0;
};

inline FileError FileError::PlacedUnfinished(std::filesystem::path placed, std::filesystem::path leftover,
                                             int leftoverNumber, int unsyncedNumber) {
  FileError error(Kind::kPlacedUnfinished);
  error.placed = std::move(placed);
  error.leftover = std::move(leftover);
  error.leftoverNumber = leftoverNumber;
  error.unsyncedNumber = unsyncedNumber;
  return error;
}

}  // namespace quillet
