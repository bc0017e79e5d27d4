// Named temporary files removed when the process is ended by SIGINT, SIGTERM
// or SIGHUP, so that an interrupted run leaves nothing behind. (Unnamed
// temporary files need this not: they vanish with the process.)
#pragma once

namespace quillet {

// Removes the file `name` of the folder open as `folder` if one of those
// signals ends the process, and returns a ticket for Forget; -1 when it
// cannot be kept (too many files, a name too long). The folder is named by
// its descriptor, so that only the name's length counts; it stays open
// until the ticket is forgotten. The handler is set for each signal whose
// action is the default one at the time; after removing, the signal takes
// its default action.
int RemoveOnSignal(int folder, const char* name);

// The file is no longer removed on a signal.
void Forget(int ticket);

}  // namespace quillet
