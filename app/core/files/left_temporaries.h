// The removal of the temporary files that runs killed outright (SIGKILL,
// the out-of-memory kill) left beside the path they were to replace.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <string>

namespace quillet {

// How long a left temporary stays unchanged before a later run takes its
// run for gone. A live run keeps its temporary's modification time fresh
// (WriteBack touches it every kTouchEvery), also one stalled on a slow input,
// which a run through another view of the folder, where the writer's lock
// does not show (a FUSE mirror, a network file system with local locks),
// could not tell otherwise. Ten times the touch, for a machine too busy to
// touch in time and a network file system's cached times.
inline constexpr std::chrono::minutes kLeftTemporaryStale{10};

// Whether the file is one a run of the caller's may have left: a regular
// file of the caller's own with no other name.
bool MayBeLeftTemporary(const struct stat& file);

// Removes from the folder open as `folder` the temporaries of `targetName`
// that were left behind. Only the target's slot names are looked at, never
// the folder's list; a file there is removed only where it is a regular
// file of the caller's own with one name, recorded as a temporary of this
// very target (the whole name), held by no lock, and unchanged for
// kLeftTemporaryStale (a time in the future is not). Nothing else is
// opened, followed or removed: not a link, FIFO or device under such a
// name, nor another user's file, nor one whose run still writes it.
// Whether one of the names is free afterwards.
bool RemoveLeftTemporaries(int folder, const std::string& targetName);

}  // namespace quillet
