// Named temporary files removed when the process is ended by SIGINT, SIGTERM
// or SIGHUP, so that an interrupted run leaves nothing behind. (Unnamed
// temporary files need this not: they vanish with the process.)
#pragma once

namespace quillet {

// Removes the file at `path` if one of those signals ends the process, and
// returns a ticket for Forget; -1 when it cannot be kept (too many files, a
// path too long). The handlers are set the first time, for each signal whose
// action is still the default one; after removing, the signal takes its
// default action.
int RemoveOnSignal(const char* path);

// The file is no longer removed on a signal.
void Forget(int ticket);

}  // namespace quillet
