// The temporary file that a run writes under a hidden name beside the path
// it replaces: the few names it may take (".<name>.quillet-NN.tmp", the only
// ones a later run looks at), the record that tells it as a run's temporary
// of that very path, and the lock its writer holds on it until it has taken
// its place.
#pragma once

#include <sys/stat.h>

#include <string>

namespace quillet {

// Names a target's temporary files take in turn; a later run looks at these
// alone, so that its cost does not grow with the folder. Enough for as many
// runs to one path at once as anyone makes: a run that finds them all taken
// writes nothing (FileError::Kind::kNoTemporaryName), so that no file is
// ever left under a name that no later run looks at.
inline constexpr int kTemporarySlots = 32;

// The extended attribute that records a temporary file as a run's, holding
// the whole name of its target (the name itself keeps only its first 200
// bytes). A file without it is never taken for a left temporary.
inline constexpr char kTemporaryRecord[] = "user.quillet.temporary";

// The `slot`th hidden name (0 to kTemporarySlots - 1) of the temporary files
// of the file `targetName`.
std::string TemporaryName(const std::string& targetName, int slot);

// Records the file open as `file` as a temporary of `targetName`. Where the
// file system keeps no user attributes it stays unrecorded, and no later
// run removes it.
void RecordTemporary(int file, const std::string& targetName);

// Whether the file open as `file` is recorded as a temporary of `targetName`.
bool IsRecordedFor(int file, const std::string& targetName);

// Takes the record off the file open as `file`.
void ForgetRecord(int file);

// Whether two looks at files saw the same file.
inline bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Takes the writer's lock on the temporary open as `file` (for writing),
// which the folder open as `folder` has just been given as `name` (empty:
// the file has no name yet). False, errno EEXIST, where the name is not the
// writer's to use: another process holds a lock on it, or the name no
// longer leads to it; the writer then takes the next. Where the file system
// has no such locks, true: the file is written without one, and no later
// run removes it.
bool HoldTemporary(int folder, const std::string& name, int file);

// The file open as `file` has taken its place: it is a temporary no more.
// Its record goes, and its writer's lock, which would otherwise keep other
// programs from locking the document for as long as the caller keeps it
// open (a kept result).
void ReleaseTemporary(int file);

}  // namespace quillet
