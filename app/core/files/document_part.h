// The part of a document that a run writes under a hidden name beside the
// path it replaces (".<name>.XXXXXXXX.tmp"): how it is named, the lock its
// writer holds on it as long as the run lives, and the removal of the parts
// that runs killed outright (SIGKILL, the out-of-memory kill) left, once
// nothing holds their lock.
#pragma once

#include <random>
#include <string>
#include <string_view>

namespace quillet {

// A fresh hidden name for a part of the file `targetName`: hidden,
// recognisable, and 8 random letters or digits chosen anew on each call.
std::string PartName(const std::string& targetName, std::random_device& random);

// Whether `name` is such a name for a part of the file `targetName`.
bool IsPartName(std::string_view name, const std::string& targetName);

// Takes the writer's lock on the part open as `part` (for writing), which
// the folder open as `folder` has just been given as `name` (empty: the
// part has no name yet). False, errno EEXIST, where the part is not the
// writer's to use: another process holds a lock on it, or the name no
// longer leads to it (a later run removed it before the lock was taken);
// the writer then makes another. Where the file system has no such locks,
// true: the part is written without one, and no later run removes it.
bool HoldPart(int folder, const std::string& name, int part);

// Removes from the folder open as `folder` the parts of `targetName` that
// were left behind: regular files under such a name, of the caller's own, of
// one name only, on which no process holds a lock. Nothing else is opened,
// followed or removed: not a link, FIFO or device put under such a name, nor
// another user's file, nor a part whose run still writes it.
void RemoveLeftParts(int folder, const std::string& targetName);

}  // namespace quillet
