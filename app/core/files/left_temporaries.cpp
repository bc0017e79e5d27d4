#include "app/core/files/left_temporaries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <cerrno>
#include <unistd.h>

#include "app/core/files/descriptor.h"
#include "app/core/files/temporary_name.h"

namespace quillet {
namespace {

// Whether the file has not changed for kLeftTemporaryStale; one changed
// later than now has not.
bool Stale(const struct stat& file) {
  timespec now {};
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
  const auto age = std::chrono::seconds(now.tv_sec - file.st_mtim.tv_sec) +
                   std::chrono::nanoseconds(now.tv_nsec - file.st_mtim.tv_nsec);
  return age >= kLeftTemporaryStale;
}

// Removes the temporary `name` if it was left. It is looked at before it is
// opened, so that no FIFO or device is opened; opened without following a
// link, without waiting, and for reading only, which a file of the
// caller's allows; locked for reading, which a writer's lock excludes (and
// which a reader's lock does not stop), and held so while the name is
// looked at again and removed, so that no run takes it for its own
// meanwhile (see HoldTemporary).
void RemoveIfLeft(int folder, const std::string& name, const std::string& targetName) {
  struct stat named {}, opened {}, now {};
  if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !MayBeLeftTemporary(named) || !Stale(named)) return;
  const Descriptor file(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.IsOpen() || ::fstat(file.Get(), &opened) != 0 || !SameFile(opened, named) || !MayBeLeftTemporary(opened) ||
      !IsRecordedFor(file.Get(), targetName))
    return;
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(file.Get(), F_OFD_SETLK, &lock) != 0) return;  // its run still writes it, or no locks here
  // Looked at under the lock: a run touched it, or another file came.
  if (::fstat(file.Get(), &opened) != 0 || !Stale(opened)) return;
  if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(now, opened)) return;
  (void)::unlinkat(folder, name.c_str(), 0);
}

}  // namespace

bool MayBeLeftTemporary(const struct stat& file) {
  return S_ISREG(file.st_mode) && file.st_uid == ::geteuid() && file.st_nlink == 1;
}

bool RemoveLeftTemporaries(int folder, const std::string& targetName) {
  bool free = false;
  for (int slot = 0; slot < kTemporarySlots; ++slot) {
    const std::string name = TemporaryName(targetName, slot);
    RemoveIfLeft(folder, name, targetName);
    struct stat standing {};
    free = free || (::fstatat(folder, name.c_str(), &standing, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT);
  }
  return free;
}

}  // namespace quillet
