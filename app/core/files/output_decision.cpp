#include "app/core/files/output_decision.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "app/core/files/path_walk.h"

namespace quillet {
namespace {

// Whether the path leads to a FIFO, or to a regular file standing at it (a
// link there is replaced, not followed), that another user put in a folder
// every user may write into and only an entry's owner may remove from
// (world-writable and sticky, as /tmp): one that is neither the caller's
// nor the folder owner's. Writing into it, or replacing it with the owner
// kept, would hand the document to that user. As the system's
// protected_regular and protected_fifos rules reason, the folder is the one
// that holds the file, wherever the links on the way lie.
bool IsOtherUsersInSharedFolder(const WalkedPath& walk) {
  const bool fifo = S_ISFIFO(walk.end.st_mode);
  const bool fileAtPath = S_ISREG(walk.end.st_mode) && !S_ISLNK(walk.standing.st_mode);
  struct stat folder {};
  if (!walk.reached || !(fifo || fileAtPath) || ::fstat(walk.endFolder.Get(), &folder) != 0) return false;
  const mode_t shared = S_ISVTX | S_IWOTH;
  return (folder.st_mode & shared) == shared && walk.end.st_uid != ::geteuid() && walk.end.st_uid != folder.st_uid;
}

OutputDecision Refused(FileError why) { return {OutputDecision::Way::kRefused, std::move(why)}; }

// The caller's open stream (a file the shell opened, a pipe, a terminal):
// its own, open for writing, is written into where it stands (appended,
// when it was opened to append), as a shell's >&N does. Another process's,
// or one open only for reading, is opened anew through the descriptor
// folder the walk opened, which a link's text alone (no proc file system)
// gives nothing to open by.
OutputDecision DecideStream(const WalkedPath& walk) {
  const int own = walk.stream.own;
  const int flags = own >= 0 ? ::fcntl(own, F_GETFL) : -1;
  if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY) return {OutputDecision::Way::kOwnStream, {}};
  if (walk.stream.byName) return Refused(FileError::Kind::kNoProcStream);
  if (S_ISSOCK(walk.end.st_mode)) return Refused(FileError::Kind::kNotAFile);
  return {OutputDecision::Way::kReopenedStream, {}};
}

}  // namespace

bool IsWrittenInPlace(mode_t mode) { return S_ISFIFO(mode) || S_ISCHR(mode) || S_ISBLK(mode); }

OutputDecision DecideOutput(const WalkedPath& walk) {
  using Way = OutputDecision::Way;
  const StreamPath& stream = walk.stream;
  const bool folder = walk.reached && S_ISDIR(walk.end.st_mode);
  const bool inPlace = walk.reached && IsWrittenInPlace(walk.end.st_mode);
  // A link that the system would not follow, as its protected_symlinks
  // rule reasons, is not followed here either: another user's link in a
  // shared sticky folder would lead root's document wherever that user
  // chose. A link standing at the path that is replaced is not followed.
  const bool linkReplaced =
      S_ISLNK(walk.standing.st_mode) && !stream.found && (!walk.reached || S_ISREG(walk.end.st_mode));
  if (walk.sharedFolderLinkOnTheWay || (walk.sharedFolderLinkAfterName && !linkReplaced))
    return Refused(FileError::Kind::kSharedFolderLink);
  if (stream.closed) return Refused(FileError::System(EBADF));
  // Where another user's link leads is written into only as that user
  // could: a device, a FIFO, a process's stream are refused, as the
  // system's protected links refuse them in shared folders.
  if (!folder && (stream.found || inPlace) && walk.foreignLink) return Refused(FileError::Kind::kForeignLink);
  if (!folder && stream.found) return DecideStream(walk);
  if (walk.error != 0) return Refused(FileError::System(walk.error));
  if (folder) return Refused(FileError::System(EISDIR));
  if (IsOtherUsersInSharedFolder(walk)) return Refused(FileError::Kind::kSharedFolderFile);
  if (inPlace) return {Way::kFifoOrDevice, {}};
  if (walk.reached && !S_ISREG(walk.end.st_mode)) return Refused(FileError::Kind::kNotAFile);  // a socket
  // Nothing, or a link to a regular file or leading nowhere: replaced.
  if (!walk.reached || S_ISLNK(walk.standing.st_mode)) return {Way::kNewFile, {}};
  // A file its user could not write into is not replaced either.
  if (::faccessat(walk.folder.Get(), walk.name.c_str(), W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EPERM))
    return Refused(FileError::System(errno));
  return {Way::kReplacedFile, {}};
}

}  // namespace quillet
