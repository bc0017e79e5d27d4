#include "app/core/files/stream_path.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <charconv>
#include <climits>
#include <string>
#include <vector>

#include "app/core/files/descriptor.h"
#include "app/core/files/path_walk.h"

namespace quillet {
namespace {

// A process or thread id as the proc file system writes it.
bool IsNumber(std::string_view name, long* value = nullptr) {
  long number = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
  if (error != std::errc() || end != name.data() + name.size() || number < 0 || number > INT_MAX) return false;
  if (std::to_string(number) != name) return false;
  if (value) *value = number;
  return true;
}

// The path's names, "." and ".." folded lexically, as the link's text gives
// them: ".." takes away the name before it, whatever that name is.
std::vector<std::string_view> NamesFoldedLexically(std::string_view path) {
  std::vector<std::string_view> names;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (!names.empty()) names.pop_back();
      continue;
    }
    names.push_back(name);
  }
  return names;
}

// The status file of a process's or thread's folder (or the file `name`
// of the folder), as much as one read of a page gives.
std::string StatusText(int folder, const char* name = "status") {
  const Descriptor status(::openat(folder, name, O_RDONLY | O_CLOEXEC));
  if (!status.IsOpen()) return {};
  char buffer[4096];
  std::size_t size = 0;
  for (ssize_t n; size < sizeof buffer && (n = ::read(status.Get(), buffer + size, sizeof buffer - size)) > 0;)
    size += static_cast<std::size_t>(n);
  return std::string(buffer, size);
}

// A status field's first number, or its second ("Uid:" gives the real
// user, then the effective one); -1 where there is none.
long StatusField(std::string_view text, std::string_view name, int which) {
  std::size_t at = text.find(name);
  if (at == std::string_view::npos) return -1;
  at += name.size();
  long value = -1;
  for (int i = 0; i <= which; ++i) {
    while (at < text.size() && (text[at] == '\t' || text[at] == ' ')) ++at;
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    if (error != std::errc()) return -1;
    at = static_cast<std::size_t>(end - text.data());
  }
  return value;
}

// The root of the proc file system that holds a process's folder or one of
// its task folders (/proc/<pid>, /proc/<pid>/task/<tid>): at most three
// folders up. Not open where none is found.
Descriptor ProcRoot(int processFolder) {
  Descriptor folder(::fcntl(processFolder, F_DUPFD_CLOEXEC, 0));
  for (int up = 0; up <= 3 && folder.IsOpen(); ++up) {
    if (IsProcRoot(folder.Get())) return folder;
    folder = Descriptor(::openat(folder.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
  }
  return {};
}

}  // namespace

bool OnProc(int fd) {
  struct statfs system {};
  return ::fstatfs(fd, &system) == 0 && system.f_type == PROC_SUPER_MAGIC;
}

bool IsProcRoot(int fd) {
  // The proc file system's root folder has this inode number.
  constexpr ino_t kProcRootInode = 1;
  struct stat at {};
  return ::fstat(fd, &at) == 0 && at.st_ino == kProcRootInode && OnProc(fd);
}

StreamPath FindStreamPath(const std::filesystem::path& path) { return WalkPath(path).stream; }

int DescriptorNumber(std::string_view name) {
  long number = 0;
  return IsNumber(name, &number) ? static_cast<int>(number) : -1;
}

bool IsClosedDescriptor(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags < 0 || (flags & O_PATH) != 0;
}

StreamPath DescriptorByName(std::string_view absolutePath) {
  if (absolutePath.empty() || absolutePath.front() != '/') return {};
  const std::vector<std::string_view> names = NamesFoldedLexically(absolutePath);
  const std::size_t count = names.size();
  if (count < 3 || names[count - 2] != "fd" || DescriptorNumber(names[count - 1]) < 0) return {};
  // Only /dev/fd and the descriptor folders below /proc name descriptors:
  // /proc/P/fd and /proc/P/task/T/fd, P a process's id or self (or
  // thread-self, which has no task folder), T a thread's id.
  bool own = false;
  if (count == 3) {
    if (names[0] != "dev") return {};
    own = true;  // /dev/fd/N
  } else {
    const bool task = count == 6 && names[2] == "task" && IsNumber(names[3]);
    if (names[0] != "proc" || (count != 4 && !task)) return {};
    long pid = -1;
    if (names[1] == "self" || (names[1] == "thread-self" && !task)) own = true;
    else if (IsNumber(names[1], &pid)) own = pid == ::getpid();
    else return {};
  }
  StreamPath link;
  link.found = true;
  link.byName = true;
  if (own) {
    link.own = DescriptorNumber(names[count - 1]);
    link.closed = IsClosedDescriptor(link.own);
  }
  return link;
}

// The thread whose fd folder it is tells its process and user in its
// status, whichever name led to the folder; /proc/self's status, read from
// the same proc file system, tells this process's id in the same numbers.
DescriptorFolder WhoseDescriptorFolder(int folder) {
  DescriptorFolder whose;
  const Descriptor task(::openat(folder, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct stat opened {}, fds {};
  if (!task.IsOpen() || ::fstat(folder, &opened) != 0 || ::fstatat(task.Get(), "fd", &fds, AT_SYMLINK_NOFOLLOW) != 0 ||
      opened.st_dev != fds.st_dev || opened.st_ino != fds.st_ino)
    return whose;
  const std::string status = StatusText(task.Get());
  const long process = StatusField(status, "\nTgid:", 0);
  whose.user = StatusField(status, "\nUid:", 1);
  whose.found = process >= 0 && whose.user >= 0;
  const Descriptor root = ProcRoot(task.Get());
  if (whose.found && root.IsOpen()) {
    // No /proc/self there: this process has no id in that file system's
    // pid namespace, and none of its folders is this process's.
    const long self = StatusField(StatusText(root.Get(), "self/status"), "\nTgid:", 0);
    whose.own = self >= 0 && self == process;
  }
  return whose;
}

}  // namespace quillet
