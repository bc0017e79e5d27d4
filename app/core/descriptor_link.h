// Paths that lead to a process's open descriptor: /dev/stdout, /dev/stderr
// and /dev/fd/N are symbolic links into /proc/self/fd, whose entries stand
// for the streams the process was given, not for files of their own.
#pragma once

#include <filesystem>

namespace quillet {

struct DescriptorLink {
  bool found = false;  // the path's links lead through an entry of /proc/<pid>/fd
  int own = -1;        // that entry's descriptor, when it is this process's
  // No stream stands there: the descriptor is closed, or only held (a
  // standard stream the process was started without keeps its number held,
  // see quillet-convert's main).
  bool closed = false;
};

// Follows the path's symbolic links one at a time, the links among the
// folders in its way too, and says whether one of them is an entry of a
// process's descriptor folder (any entry of the proc file system counts: its
// links stand for something a process holds, never for a file of their own).
DescriptorLink FindDescriptorLink(const std::filesystem::path& path);

}  // namespace quillet
