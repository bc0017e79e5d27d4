#include "app/core/files/temporary_name.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>

namespace quillet {
namespace {

// Bytes of the target's name kept in a temporary's name, so that it stays
// within the 255 bytes a name may have.
constexpr std::size_t kNameBytesKept = 200;
constexpr std::string_view kTag = "quillet-";
constexpr std::string_view kEnding = ".tmp";

// ".<kept name>.quillet-" with `middle` and the ending after it; the name
// kept to at most kNameBytesKept bytes, no UTF-8 character cut.
std::string HiddenName(const std::string& targetName, std::string_view middle) {
  std::size_t kept = std::min(targetName.size(), kNameBytesKept);
  while (kept > 0 && kept < targetName.size() && (static_cast<unsigned char>(targetName[kept]) & 0xC0) == 0x80)
    --kept;
  std::string name = ".";
  name.append(targetName, 0, kept).push_back('.');
  name.append(kTag).append(middle).append(kEnding);
  return name;
}

// The whole file, as a lock of the given type.
struct flock WholeFile(short type) {
  struct flock whole {};
  whole.l_type = type;
  whole.l_whence = SEEK_SET;
  return whole;
}

}  // namespace

std::string TemporaryName(const std::string& targetName, int slot) {
  char number[8];
  std::snprintf(number, sizeof number, "%02d", slot);
  return HiddenName(targetName, number);
}

void RecordTemporary(int file, const std::string& targetName) {
  (void)::fsetxattr(file, kTemporaryRecord, targetName.data(), targetName.size(), 0);
}

bool IsRecordedFor(int file, const std::string& targetName) {
  // One byte more than the name: a longer record is another's.
  std::string record(targetName.size() + 1, '\0');
  const ssize_t size = ::fgetxattr(file, kTemporaryRecord, record.data(), record.size());
  return size >= 0 && static_cast<std::size_t>(size) == targetName.size() &&
         std::string_view(record).substr(0, targetName.size()) == targetName;
}

bool HoldTemporary(int folder, const std::string& name, int file) {
  struct flock lock = WholeFile(F_WRLCK);
  if (::fcntl(file, F_OFD_SETLK, &lock) != 0) {
    if (errno != EAGAIN && errno != EACCES) return true;  // a file system without such locks
    errno = EEXIST;
    return false;
  }
  // Made and locked in two steps: another program may have removed it, or
  // put another file in its place, in between.
  struct stat opened {}, named {};
  if (!name.empty() && (::fstat(file, &opened) != 0 || ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
                        !SameFile(opened, named))) {
    errno = EEXIST;
    return false;
  }
  return true;
}

void ForgetRecord(int file) { (void)::fremovexattr(file, kTemporaryRecord); }

void ReleaseTemporary(int file) {
  ForgetRecord(file);
  struct flock unlock = WholeFile(F_UNLCK);
  (void)::fcntl(file, F_OFD_SETLK, &unlock);
}

}  // namespace quillet
