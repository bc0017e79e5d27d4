#include "app/core/files/input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "app/core/files/path_walk.h"
#include "app/core/files/stream_path.h"

namespace quillet {
namespace {

// Why the walk's end is not opened for reading; none where it may be.
FileError WhyNotRead(const WalkedPath& walk) {
  if (walk.sharedFolderLinkOnTheWay || walk.sharedFolderLinkAfterName) return FileError::Kind::kSharedFolderInputLink;
  if (walk.stream.closed) return FileError::System(EBADF);
  if (walk.error != 0) return FileError::System(walk.error);
  if (!walk.reached) return FileError::System(walk.unreached != 0 ? walk.unreached : ENOENT);
  if (S_ISDIR(walk.end.st_mode)) return FileError::System(EISDIR);
  if (S_ISSOCK(walk.end.st_mode)) return FileError::Kind::kSocketInput;
  return {};
}

// Why the opening failed (`error`), said of what stands at the name now:
// what came there since the walk, if anything did. A link that came is not
// followed (a run started anew walks it); an entry of the proc file system
// is a link that the system follows.
FileError WhyNotOpened(const WalkedPath& walk, int error) {
  const int follow = OnProc(walk.endFolder.Get()) ? 0 : AT_SYMLINK_NOFOLLOW;
  struct stat now {};
  if (::fstatat(walk.endFolder.Get(), walk.endName.c_str(), &now, follow) != 0)
    return FileError::System(errno == ENOENT ? ENOENT : error);
  if (S_ISSOCK(now.st_mode)) return FileError::Kind::kSocketInput;
  if (follow != 0 && (S_ISLNK(now.st_mode) || error == ELOOP)) return FileError::Kind::kInputChanged;
  return FileError::System(error);
}

}  // namespace

InputFile OpenInputFile(const std::filesystem::path& path, int flags) {
  InputFile input;
  const WalkedPath walk = WalkPath(path);
  if ((input.error = WhyNotRead(walk))) return input;
  input.fd = Descriptor(OpenReached(walk, O_RDONLY | flags));
  if (!input.fd.IsOpen()) {
    input.error = WhyNotOpened(walk, errno);
  } else if (::fstat(input.fd.Get(), &input.opened) != 0) {
    input.error = FileError::System(errno);
  } else if (S_ISDIR(input.opened.st_mode)) {
    input.error = FileError::System(EISDIR);  // one that came since the walk
  }
  if (input.error) input.fd.Close();
  return input;
}

}  // namespace quillet
