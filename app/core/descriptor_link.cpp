#include "app/core/descriptor_link.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace quillet {
namespace {

// As many links as the system follows in one path.
constexpr int kMostLinks = 40;

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The descriptor an entry of this process's own descriptor folder stands
// for; -1 for another process's entry, or a name that is no descriptor's
// ("01" is not 1's entry).
int OwnDescriptor(int folder, const std::string& name) {
  struct stat opened {}, own {};
  if (::fstat(folder, &opened) != 0 || ::stat("/proc/self/fd", &own) != 0 || !SameFile(opened, own)) return -1;
  char* end = nullptr;
  const long number = std::strtol(name.c_str(), &end, 10);
  if (*end != '\0' || number < 0 || number > INT_MAX || std::to_string(number) != name) return -1;
  return static_cast<int>(number);
}

}  // namespace

DescriptorLink FindDescriptorLink(const std::filesystem::path& path) {
  std::filesystem::path current = path;
  for (int hop = 0; hop < kMostLinks; ++hop) {
    const std::filesystem::path parent = current.has_parent_path() ? current.parent_path() : ".";
    const std::string name = current.filename().native();
    if (name.empty() || name == "." || name == "..") return {};
    // Opening the folder follows the links on its way (/dev/fd is one).
    const int folder = ::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return {};
    struct stat entry {};
    struct statfs system {};
    DescriptorLink link;
    std::string target;
    if (::fstatfs(folder, &system) == 0 && system.f_type == PROC_SUPER_MAGIC) {
      // Every link in the proc file system stands for something a process
      // holds (the ones that matter here are the descriptors), and a missing
      // entry for a descriptor that is closed: nothing there is a file.
      link.found = true;
      link.own = OwnDescriptor(folder, name);
      const int flags = link.own >= 0 ? ::fcntl(link.own, F_GETFL) : 0;
      link.closed = ::fstatat(folder, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 || flags < 0 ||
                    (flags & O_PATH) != 0;
    } else if (::fstatat(folder, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode)) {
      char buffer[PATH_MAX];
      const ssize_t size = ::readlinkat(folder, name.c_str(), buffer, sizeof buffer);
      if (size > 0) target.assign(buffer, static_cast<std::size_t>(size));
    }
    ::close(folder);
    if (link.found || target.empty()) return link;
    current = target.front() == '/' ? std::filesystem::path(target) : parent / target;
  }
  return {};
}

}  // namespace quillet
