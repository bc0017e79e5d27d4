// Named temporary files removed when the process is ended by SIGINT, SIGTERM
// or SIGHUP, so that an interrupted run leaves nothing behind. (Unnamed
// temporary files need this not: they vanish with the process.) Only the
// very file the run put under the name goes: whatever else stands there
// (another program's file moved to it, another run's temporary made there
// once this run's was taken for left) stays.
#pragma once

#include <sys/stat.h>

namespace quillet {

// Removes the file `name` of the folder open as `folder` if one of those
// signals ends the process while that name leads to `file` (its device and
// inode), and returns a ticket for Forget; -1 when it cannot be kept (too
// many files, a name too long). The folder is named by its descriptor, so
// that only the name's length counts; it stays open until the ticket is
// forgotten. The handler is set for each signal whose action is the default
// one at the time; after removing, the signal takes its default action.
int RemoveOnSignal(int folder, const char* name, const struct stat& file);

// From now on the name is also removed where it leads to `file`: the file
// that an exchange is about to bring to it.
void AlsoRemove(int ticket, const struct stat& file);

// The file is no longer removed on a signal.
void Forget(int ticket);

// Removes the folder's `name` if it leads to `file` (its device and inode),
// not following a link; whatever else stands there stays. 0 when removed,
// 1 when nothing or another file stands there, -1 when the removal failed
// (errno set). Safe in a signal handler.
int RemoveIfSame(int folder, const char* name, const struct stat& file);

}  // namespace quillet
