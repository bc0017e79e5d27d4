#include "app/core/files/document_part.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "app/core/files/descriptor.h"

namespace quillet {
namespace {

// Bytes of the target's name kept in a part's name, so that it stays within
// the 255 bytes a name may have.
constexpr std::size_t kNameBytesKept = 200;
constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kRandomLetters = 8;
constexpr std::string_view kEnding = ".tmp";

// The target's name as a part's name keeps it: at most kNameBytesKept
// bytes, no UTF-8 character cut.
std::string_view KeptName(const std::string& targetName) {
  std::size_t kept = std::min(targetName.size(), kNameBytesKept);
  while (kept > 0 && kept < targetName.size() && (static_cast<unsigned char>(targetName[kept]) & 0xC0) == 0x80)
    --kept;
  return std::string_view(targetName).substr(0, kept);
}

// The whole file, as a lock of the given type.
struct flock WholeFile(short type) {
  struct flock whole {};
  whole.l_type = type;
  whole.l_whence = SEEK_SET;
  return whole;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the file is one a run of the caller's may have left: a regular
// file of the caller's own with no other name.
bool MayBeLeftPart(const struct stat& file) {
  return S_ISREG(file.st_mode) && file.st_uid == ::geteuid() && file.st_nlink == 1;
}

// Removes the part `name` if nothing holds its lock. It is looked at before
// it is opened, so that no FIFO or device is opened; opened without
// following a link, without waiting, and for reading only, which a part of
// the caller's allows; locked for reading, which a writer's lock excludes
// (and which a reader's lock does not stop), and held so while the name is
// looked at again and removed, so that no run takes it for its own
// meanwhile (see HoldPart).
void RemoveIfLeft(int folder, const std::string& name) {
  struct stat named {}, opened {}, now {};
  if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !MayBeLeftPart(named)) return;
  const Descriptor part(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!part.IsOpen() || ::fstat(part.Get(), &opened) != 0 || !SameFile(opened, named) || !MayBeLeftPart(opened)) return;
  struct flock lock = WholeFile(F_RDLCK);
  if (::fcntl(part.Get(), F_OFD_SETLK, &lock) != 0) return;  // its run still writes it, or no locks here
  if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(now, opened)) return;
  (void)::unlinkat(folder, name.c_str(), 0);
}

}  // namespace

std::string PartName(const std::string& targetName, std::random_device& random) {
  std::uint64_t value = (static_cast<std::uint64_t>(random()) << 32) | random();
  std::string name = ".";
  name.append(KeptName(targetName)).push_back('.');
  for (std::size_t i = 0; i < kRandomLetters; ++i, value /= kAlphabet.size())
    name.push_back(kAlphabet[value % kAlphabet.size()]);
  name.append(kEnding);
  return name;
}

bool IsPartName(std::string_view name, const std::string& targetName) {
  const std::string_view kept = KeptName(targetName);
  if (name.size() != 1 + kept.size() + 1 + kRandomLetters + kEnding.size() || !name.starts_with('.') ||
      name.substr(1, kept.size()) != kept || name[1 + kept.size()] != '.' || !name.ends_with(kEnding))
    return false;
  const std::string_view letters = name.substr(1 + kept.size() + 1, kRandomLetters);
  return std::all_of(letters.begin(), letters.end(), [](char c) { return kAlphabet.find(c) != std::string_view::npos; });
}

bool HoldPart(int folder, const std::string& name, int part) {
  struct flock lock = WholeFile(F_WRLCK);
  if (::fcntl(part, F_OFD_SETLK, &lock) != 0) {
    if (errno != EAGAIN && errno != EACCES) return true;  // a file system without such locks
    errno = EEXIST;
    return false;
  }
  // Made and locked in two steps: a later run may have found it unlocked
  // in between, and removed it.
  struct stat opened {}, named {};
  if (!name.empty() && (::fstat(part, &opened) != 0 || ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
                        !SameFile(opened, named))) {
    errno = EEXIST;
    return false;
  }
  return true;
}

void RemoveLeftParts(int folder, const std::string& targetName) {
  const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return;  // a folder that may not be read: nothing is removed
  DIR* entries = ::fdopendir(listed);
  if (!entries) {
    ::close(listed);
    return;
  }
  std::vector<std::string> parts;
  while (const dirent* entry = ::readdir(entries))
    if (IsPartName(entry->d_name, targetName)) parts.emplace_back(entry->d_name);
  ::closedir(entries);
  for (const std::string& name : parts) RemoveIfLeft(folder, name);
}

}  // namespace quillet
