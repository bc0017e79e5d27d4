// A path followed one name at a time from descriptors of the folders on its
// way, its symbolic links read and followed here rather than by the system:
// what is decided on is what was opened, not a path looked at earlier, and
// the owner of every link on the way is known.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "app/core/files/descriptor.h"
#include "app/core/files/stream_path.h"

namespace quillet {

struct WalkedPath {
  // Why the folder that holds the path's last name could not be reached
  // (an errno value); 0 when it was.
  int error = 0;
  // That folder, open (O_PATH), and the last name: where a file replacing
  // what stands at the path goes.
  Descriptor folder;
  std::string name;
  // What stands at the name, not followed.
  bool exists = false;
  struct stat standing {};
  // What the path leads to, its links followed (the name itself where it is
  // no link): the folder that holds it, open, its name there, and what it is.
  // Not reached: nothing there, or a link that leads nowhere (to nothing, in
  // a circle, through a folder that cannot be searched).
  bool reached = false;
  int unreached = 0;  // why not, an errno value, where a link stands at the name
  Descriptor endFolder;
  std::string endName;
  struct stat end {};
  // A symbolic link on the way, among the folders too, belongs to neither
  // the caller nor root.
  bool foreignLink = false;
  // A symbolic link the walk followed lies in a folder every user may write
  // into that has the sticky bit, and belongs neither to the caller nor to
  // that folder's owner: the system's protected_symlinks rule would not
  // follow it. On the way to the last name, or after it (the link standing
  // at the path, or one it leads to).
  bool sharedFolderLinkOnTheWay = false;
  bool sharedFolderLinkAfterName = false;
  // Where the path leads into the proc file system (a process's descriptor),
  // or, where there is none, where a link's text names a descriptor.
  StreamPath stream;
};

WalkedPath WalkPath(const std::filesystem::path& path);

// Opens what the walk reached, at its name in the folder the walk opened,
// with `flags` (and O_CLOEXEC, O_NOCTTY): no second lookup by path. An
// entry of the proc file system (a process's descriptor) is followed by the
// system, as the walk leaves it to; elsewhere a link that has come to the
// name since is not followed (ELOOP). A descriptor, or -1 with errno set.
int OpenReached(const WalkedPath& walk, int flags);

}  // namespace quillet
