// Whether a path leads to a process's open stream: /dev/stdout, /dev/stderr
// and /dev/fd/N are symbolic links into /proc/self/fd, whose entries stand
// for the streams the process was given, not for files of their own.
#pragma once

#include <filesystem>
#include <string_view>

namespace quillet {

struct StreamPath {
  // The path leads to an entry of the proc file system (of a process's
  // descriptor folder, for the ones that matter), or, where no proc file
  // system is there to lead to, a link's text names such an entry.
  bool found = false;
  bool byName = false;  // found by a link's text alone: no proc file system there
  int own = -1;         // the entry's descriptor, when it is this process's
  // No stream stands there: the descriptor is closed, or only held (a
  // standard stream the process was started without keeps its number held,
  // see quillet-convert's main).
  bool closed = false;
};

// Follows the path's symbolic links one at a time, the links among the
// folders in its way too, and says whether they lead to a process's
// descriptor (see WalkPath).
StreamPath FindStreamPath(const std::filesystem::path& path);

// The descriptor that a path names by its text alone (/dev/fd/N,
// /proc/self/fd/N, /proc/thread-self/fd/N, /proc/<pid>/fd/N,
// /proc/self/task/<tid>/fd/N, /proc/<pid>/task/<tid>/fd/N, with N written as
// the number it is; no other path, whatever its last two names): found,
// `own` for this process's; `closed` as above.
StreamPath DescriptorByName(std::string_view absolutePath);

// Whether the open file is on a proc file system, and whether it is the
// root folder of one.
bool OnProc(int fd);
bool IsProcRoot(int fd);

// Whose descriptor folder the open folder is: whether it is this process's
// (the fd folder of any of its threads, by whatever name it was reached:
// /proc/self/fd, /proc/thread-self/fd, /proc/<pid>/task/<tid>/fd), and the
// effective user of the process it is. This process is told by its thread
// group's id as the same proc file system gives it for /proc/self, never by
// getpid(): a proc file system of another pid namespace (one mounted
// outside a process's own) numbers every process otherwise.
struct DescriptorFolder {
  bool found = false;  // the folder is a descriptor folder
  bool own = false;
  long user = -1;
};
DescriptorFolder WhoseDescriptorFolder(int folder);

// The descriptor an entry of a descriptor folder names; -1 for a name that
// is no descriptor's ("01" is not 1's entry).
int DescriptorNumber(std::string_view name);

// Whether the process's descriptor is closed, or only held (O_PATH).
bool IsClosedDescriptor(int fd);

}  // namespace quillet
