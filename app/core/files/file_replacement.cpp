#include "app/core/files/file_replacement.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>
#include <utility>

#include "app/core/files/descriptor.h"
#include "app/core/files/kept_attributes.h"
#include "app/core/files/left_temporaries.h"
#include "app/core/files/path_walk.h"
#include "app/core/files/removal_on_signal.h"
#include "app/core/files/temporary_name.h"
#include "app/core/test_seams.h"

namespace quillet {
namespace {

// Calls `make` with the target's temporary names in turn until it does not
// fail with EEXIST; the name it succeeded with, or empty (errno set, EEXIST
// where every name is taken).
template <typename Make>
std::string FreshName(const std::string& targetName, Make&& make) {
  for (int slot = 0; slot < kTemporarySlots; ++slot) {
    std::string candidate = TemporaryName(targetName, slot);
    if (make(candidate)) return candidate;
    if (errno != EEXIST) return {};
  }
  return {};
}

// Why no temporary name could be had (errno as FreshName left it).
FileError NoName(int error) {
  return error == EEXIST ? FileError(FileError::Kind::kNoTemporaryName) : FileError::System(error);
}

// An unnamed file is given its name through /proc/self/fd: without it (a
// container or chroot without /proc) the file is named from the start.
bool CanNameUnnamedFiles() { return ::access("/proc/self/fd", X_OK) == 0; }

int SystemExchange(int folder, const char* from, const char* to) {
  return ::renameat2(folder, from, folder, to, RENAME_EXCHANGE);
}

// Why what stands at the folder's name may not be replaced; none for
// nothing, a regular file, or a link to one or to nothing.
FileError WhyNotReplaced(int folder, const std::string& name) {
  struct stat standing {};
  if (::fstatat(folder, name.c_str(), &standing, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? FileError() : FileError::System(errno);
  if (S_ISLNK(standing.st_mode) && ::fstatat(folder, name.c_str(), &standing, 0) != 0) return {};
  if (S_ISREG(standing.st_mode)) return {};
  return S_ISDIR(standing.st_mode) ? FileError::System(EISDIR) : FileError::Kind::kNotAFile;
}

// What stands at the folder's name now, not followed (its type bits); 0
// for nothing.
mode_t Standing(int folder, const std::string& name) {
  struct stat standing {};
  return ::fstatat(folder, name.c_str(), &standing, AT_SYMLINK_NOFOLLOW) == 0 ? standing.st_mode & S_IFMT : 0;
}

// What came to the folder's name in place of what the walk found there,
// where opening it failed or opened something else: said as the commit says
// it of what comes to the path meanwhile. A folder (or a link to one) is a
// folder, nothing is nothing, and anything else (a socket, a FIFO, a
// device, a link, a regular file where none was to be replaced) is no
// regular file to replace.
FileError WhatCame(int folder, const std::string& name) {
  if (FileError why = WhyNotReplaced(folder, name)) return why;
  return Standing(folder, name) == 0 ? FileError::System(ENOENT) : FileError::Kind::kNotAFile;
}

// Times what came to the path in the new file's place is put back there.
constexpr int kPutBackAttempts = 8;

// How often a write that waits for room looks at whether to give up.
constexpr int kStopLookMs = 100;

}  // namespace

test_seams::Exchange test_seams::exchange = SystemExchange;

FileReplacement::FileReplacement(const std::filesystem::path& target, Temporary temporary, NoReader noReader,
                                 const struct stat* input)
    : target_(target), folderPath_(target.parent_path().empty() ? "." : target.parent_path()) {
  // Decided on what the walk opened, and done relative to the folder it
  // reached, so that only the name's length counts, not the path's.
  WalkedPath walk = WalkPath(target);
  const OutputDecision decision = DecideOutput(walk);
  way_ = decision.way;
  folder_ = walk.folder.Release();
  name_ = walk.name;
  switch (way_) {
    case Way::kRefused:
      FailWith(decision.refusal);
      break;
    case Way::kNewFile:
    case Way::kReplacedFile:
      // A file at the path is replaced through a hidden name: where none is
      // free, nothing is written (an unnamed file would find out only once
      // the whole document is written).
      if (!RemoveLeftTemporaries(folder_, name_) && way_ == Way::kReplacedFile) {
        FailWith(FileError::Kind::kNoTemporaryName);
        break;
      }
      CreateTemporary(temporary, way_ == Way::kReplacedFile);
      break;
    case Way::kOwnStream:
      OpenOwnStream(walk.stream.own, input);
      break;
    case Way::kReopenedStream:
      ReopenStream(walk, input);
      break;
    case Way::kFifoOrDevice:
      OpenFifoOrDevice(walk, noReader, input);
      break;
  }
}

FileReplacement::~FileReplacement() {
  StopWriteBack();
  if (fd_ >= 0) ::close(fd_);
  RemoveTemporary();
  if (folder_ >= 0) ::close(folder_);
}

// Written through a copy of the descriptor, so that the bytes go where the
// stream stands.
bool FileReplacement::OpenOwnStream(int own, const struct stat* input) {
  fd_ = ::fcntl(own, F_DUPFD_CLOEXEC, 0);
  if (fd_ < 0) return Fail(errno);
  return !IsInput(input) || FailWith(FileError::Kind::kInputIsOutput);
}

// Unless told not to, waits until a FIFO has a reader. Without the wait the
// open fails with ENXIO while there is none, and the writes block again once
// one reads.
bool FileReplacement::OpenFifoOrDevice(const WalkedPath& walk, NoReader noReader, const struct stat* input) {
  const bool noWait = S_ISFIFO(walk.end.st_mode) && noReader == NoReader::Fail;
  fd_ = OpenReached(walk, O_WRONLY | (noWait ? O_NONBLOCK : 0));
  if (fd_ < 0) {
    // ELOOP: a link came, which the opening does not follow. ENXIO: a FIFO
    // without a reader, where one still stands; a socket that came cannot
    // be opened either.
    const int error = errno;
    const mode_t now = Standing(walk.endFolder.Get(), walk.endName);
    if (error == ELOOP || !IsWrittenInPlace(now)) return FailWith(WhatCame(walk.endFolder.Get(), walk.endName));
    return FailWith(error == ENXIO && noWait && S_ISFIFO(now) ? FileError::Kind::kNoReader : FileError::System(error));
  }
  if (noWait) {
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) return Fail(errno);
  }
  // Something else may have come to the path since it was looked at: a
  // regular file is never written into in place.
  struct stat opened {};
  if (::fstat(fd_, &opened) != 0) return Fail(errno);
  if (!IsWrittenInPlace(opened.st_mode)) return FailWith(FileError::Kind::kNotAFile);
  return !IsInput(input) || FailWith(FileError::Kind::kInputIsOutput);
}

// Opened anew through the descriptor folder the walk opened: a regular file
// is emptied first, as a shell's > /dev/stdout empties it.
bool FileReplacement::ReopenStream(const WalkedPath& walk, const struct stat* input) {
  fd_ = OpenReached(walk, O_WRONLY);
  if (fd_ < 0) {
    // What the descriptor leads to may have changed since the walk: one
    // closed is no stream, and a socket cannot be opened anew.
    const int error = errno;
    struct stat now {};
    if (error == ENOENT) return Fail(EBADF);
    const bool socket = ::fstatat(walk.endFolder.Get(), walk.endName.c_str(), &now, 0) == 0 && S_ISSOCK(now.st_mode);
    return socket ? FailWith(FileError::Kind::kNotAFile) : Fail(error);
  }
  if (IsInput(input)) return FailWith(FileError::Kind::kInputIsOutput);
  struct stat opened {};
  if (::fstat(fd_, &opened) != 0) return Fail(errno);
  if (S_ISREG(opened.st_mode) && ::ftruncate(fd_, 0) != 0) return Fail(errno);
  return true;
}

// Whether what is written into in place is the input: what is written would
// be read back as more input, or overwrite the text before it is read. A
// terminal or a socket keeps what is written apart from what is read.
bool FileReplacement::IsInput(const struct stat* input) const {
  struct stat opened {};
  return input && ::fstat(fd_, &opened) == 0 && opened.st_dev == input->st_dev && opened.st_ino == input->st_ino &&
         !S_ISSOCK(opened.st_mode) && !::isatty(fd_);
}

bool FileReplacement::CreateTemporary(Temporary temporary, bool earlier) {
  // The earlier file is opened first, for the attributes the new one is to
  // keep: where it cannot be (no descriptor left, a file its user may write
  // but not read), nothing is replaced, rather than a file that silently
  // lost its access list. It is whatever regular file stands there now.
  // Kept open until the commit, which marks it just before the exchange.
  Descriptor& standing = earlier_;
  if (earlier) {
    const int flags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
    standing = Descriptor(test_seams::openAt(folder_, name_.c_str(), flags));
    struct stat now {};
    // Gone since the path was walked, or a link in its place (O_NOFOLLOW):
    // no earlier file has attributes to lose. The document goes on as a
    // new file, and whatever stands at the path at the commit is replaced,
    // or put back, as for any file that comes meanwhile.
    if (!standing.IsOpen() && (errno == ENOENT || errno == ELOOP)) {
      earlier = false;
      standing.Close();
    } else {
      // Anything else that came (a socket, which cannot be opened; a
      // folder, FIFO or device, which can) is said as the commit says it.
      // ENXIO and ENODEV come of a socket or a device, never of a file.
      if (!standing.IsOpen()) {
        const int error = errno;
        const bool file = error != ENXIO && error != ENODEV && S_ISREG(Standing(folder_, name_));
        return FailWith(file ? FileError(FileError::Kind::kUnreadableAttributes, error) : WhatCame(folder_, name_));
      }
      if (::fstat(standing.Get(), &now) != 0) return FailWith({FileError::Kind::kUnreadableAttributes, errno});
      if (!S_ISREG(now.st_mode))
        return FailWith(S_ISDIR(now.st_mode) ? FileError::System(EISDIR) : FileError::Kind::kNotAFile);
    }
  }
  // Made for its owner alone where it is to have an earlier file's owner,
  // mode and access list: another user who opened a named one before it
  // has them would read all that is written into it. A file with no
  // earlier one gets what a new file gets, which is no more than the
  // finished file has.
  const mode_t mode = earlier ? 0600 : 0666;
  if (temporary == Temporary::Unnamed && CanNameUnnamedFiles()) {
    fd_ = ::openat(folder_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    // File systems without unnamed files say so in one of these ways.
    if (fd_ < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return Fail(errno);
    // Held from the start, for the hidden name it takes at the commit.
    if (fd_ >= 0) (void)HoldTemporary(folder_, {}, fd_);
    // What its hidden name must lead to, once it has one.
    if (fd_ >= 0 && ::fstat(fd_, &made_) != 0) return Fail(errno);
  }
  if (fd_ < 0) {
    // Held as long as the run lives, and recorded as it is made, while it
    // is still its owner's to change: a later run removes it only once it
    // finds it unlocked, recorded for this very path, and untouched for
    // long (left_temporaries.h). The earlier file's attributes, given
    // next, leave the record as it is.
    // What the name must lead to from then on, for it to be removed. (A
    // file that cannot be looked at fails the run; its name is not removed
    // blind.)
    temporary_ = FreshName(name_, [this, mode](const std::string& candidate) {
      fd_ = ::openat(folder_, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
      if (fd_ >= 0 && ::fstat(fd_, &made_) != 0) {
        const int error = errno;
        ::close(std::exchange(fd_, -1));
        errno = error;
      }
      if (fd_ >= 0 && !HoldTemporary(folder_, candidate, fd_)) ::close(std::exchange(fd_, -1));
      return fd_ >= 0;
    });
    if (temporary_.empty()) return FailWith(NoName(errno));
    ticket_ = RemoveOnSignal(folder_, temporary_.c_str(), made_);
    RecordTemporary(fd_, name_);
  }
  if (earlier) KeepAttributes(standing.Get(), fd_);
  try {
    writeBack_ = std::make_unique<WriteBack>(fd_);
  } catch (const std::bad_alloc&) {
    // Without it the sync before the commit does all the work.
  }
  return true;
}

void FileReplacement::StopWhen(std::function<bool()> stopped) {
  stopped_ = std::move(stopped);
  // A write into an open file of our own returns what fits; one shared with
  // the caller's stream keeps its flags, and is written a pipe's atomic
  // amount at a time, which room reported by poll() always takes.
  if ((way_ == Way::kReopenedStream || way_ == Way::kFifoOrDevice) && fd_ >= 0) {
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
  }
}

// All bytes go through the buffer, a large block of them too: the
// write-back is handed them a buffer at a time, so that a large block
// reaches the disk while it is written rather than all at the commit's sync
// (docs/performance.md gives the times).
bool FileReplacement::Write(std::string_view bytes) {
  if (fd_ < 0 || error_) return false;
  size_ += bytes.size();
  if (buffer_.capacity() == 0) buffer_.reserve(kBufferSize);
  while (!bytes.empty()) {
    const std::size_t taken = std::min(bytes.size(), kBufferSize - buffer_.size());
    buffer_.insert(buffer_.end(), bytes.data(), bytes.data() + taken);
    bytes.remove_prefix(taken);
    if (buffer_.size() == kBufferSize) {
      if (!WriteAll(buffer_.data(), buffer_.size())) return false;
      buffer_.clear();
    }
  }
  return true;
}

bool FileReplacement::Commit(int* readBack) {
  if (error_) return false;
  if (committed_) return true;
  if (!buffer_.empty() && !WriteAll(buffer_.data(), buffer_.size())) return false;
  std::vector<char>().swap(buffer_);
  if (InPlace()) {
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0 && errno != EINTR) return Fail(errno);
    committed_ = true;
    if (readBack) *readBack = -1;
    return true;
  }
  // The bytes reach the disk before the file takes the earlier one's place;
  // a write-back that failed on the way fails the commit, even though the
  // system does not report it again to the last sync.
  const int writeBackError = writeBack_ ? (writeBack_->Stop(), writeBack_->Error()) : 0;
  writeBack_.reset();
  if (writeBackError != 0) return Fail(writeBackError);
  if (::fdatasync(fd_) != 0) return Fail(errno);
  // The last moment to give up with the earlier file in place.
  if (stopped_ && stopped_()) return FailWith(FileError::Kind::kStopped);
  int kept = -1;
  if (readBack && (kept = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0)) < 0) return Fail(errno);
  // A copy of the named file's descriptor holds its lock past the close,
  // until the file has its place (see temporary_name.h).
  Descriptor held;
  if (!temporary_.empty() && !(held = Descriptor(::fcntl(fd_, F_DUPFD_CLOEXEC, 0))).IsOpen()) {
    const int error = errno;
    if (kept >= 0) ::close(kept);
    return Fail(error);
  }
  const bool placed = temporary_.empty() ? PlaceUnnamed() : ::close(std::exchange(fd_, -1)) == 0 && MoveOverTarget();
  if (!placed) {
    const int error = errno;
    if (kept >= 0) ::close(kept);
    return !error_ ? Fail(error) : false;
  }
  // No longer a temporary: the lock ends here, not with the kept copy.
  ReleaseTemporary(held.IsOpen() ? held.Get() : fd_);
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  earlier_.Close();
  committed_ = true;
  // And the folder, which now names the new file. A folder that cannot be
  // opened for it, or whose file system syncs folders otherwise, is left as
  // it is.
  int unsynced = 0;
  const int folder = ::openat(folder_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    if (::fsync(folder) != 0 && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) unsynced = errno;
    ::close(folder);
  }
  if (!leftover_.empty() || unsynced != 0) {
    // Committed, but not as a commit should be: said as a failure that
    // tells what is in place and what was left.
    error_ = FileError::PlacedUnfinished(target_, leftover_, leftoverError_, unsynced);
    if (readBack) *readBack = kept;
    return false;
  }
  if (readBack) *readBack = kept;
  return true;
}

// Gives the unnamed file a name: the target's, where nothing stands there
// now, else a temporary one that then changes places with the target.
bool FileReplacement::PlaceUnnamed() {
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  auto link = [&](const std::string& name) {
    return ::linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
  };
  if (link(name_)) return true;
  if (errno != EEXIST) return false;
  RecordTemporary(fd_, name_);
  temporary_ = FreshName(name_, link);
  if (temporary_.empty()) return FailWith(NoName(errno));
  // A kill from here until the earlier file is removed would leave the
  // named copy: it goes on a signal as a named temporary file does.
  ticket_ = RemoveOnSignal(folder_, temporary_.c_str(), made_);
  return MoveOverTarget();
}

// Puts the temporary file in the target's place. The two are swapped in one
// step and what was at the target is then removed: a plain rename over an
// existing file makes ext4 write the whole new file out at once. A folder,
// FIFO, device or socket that came to the path meanwhile (also through a
// symbolic link) is swapped back. Where the file system cannot swap, the
// path is looked at just before a plain rename, which then replaces only a
// regular file or a link to one or to nothing.
// The temporary name is removed on a signal until it is gone: before the
// swap where it holds the new file, after it where it holds what the swap
// brought, which the commit removes anyway; what else comes there stays.
// Another program may have removed the temporary file, or put a file of its
// own under its name: the name is looked at just before the swap, and the
// run says so. (Not after it: what stands at the path then may as well be
// what another program put there once the swap was done.)
bool FileReplacement::MoveOverTarget() {
  if (!IsOwnFile(temporary_)) return FailWith(FileError::Kind::kTemporaryTaken);
  // What the swap is to bring to the temporary name, and so remove there.
  struct stat replaced {};
  const bool standing = ::fstatat(folder_, name_.c_str(), &replaced, AT_SYMLINK_NOFOLLOW) == 0;
  // A folder, FIFO, device or socket that came is refused before the swap
  // as after it, where it would have to be swapped back (see below).
  if (standing && !S_ISREG(replaced.st_mode))
    if (FileError why = WhyNotReplaced(folder_, name_)) return FailWith(std::move(why));
  if (standing) AlsoRemove(ticket_, replaced);
  const bool marked = standing && MarkEarlier(replaced);
  // Where the swap does not happen, or is undone, the earlier file stands
  // at the path again: unmarked, and free for other programs to lock.
  auto unmark = [&] {
    if (marked) ForgetRecord(earlier_.Get());
    earlierHeld_.Close();
  };
  if (test_seams::exchange(folder_, temporary_.c_str(), name_.c_str()) != 0) {
    unmark();
    // Nothing at the path any more, or a file system that cannot swap.
    if (FileError why = WhyNotReplaced(folder_, name_)) return FailWith(std::move(why));
    if (::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) != 0)
      return errno == ENOENT ? FailWith(FileError::Kind::kTemporaryTaken) : false;
    Forget(std::exchange(ticket_, -1));
    temporary_.clear();
    return true;
  }
  // Fresh through every view of the folder, where the lock on it may not
  // show: no run takes it for left while this one removes it.
  if (marked) (void)::futimens(earlierHeld_.Get(), nullptr);
  if (FileError why = WhyNotReplaced(folder_, temporary_)) {
    // What came is not ours to remove, whatever ends the process: it is
    // swapped back. Where the path changed again meanwhile (a program that
    // keeps putting things there), what then stands under the temporary
    // name goes back too, a few times at most; what is still there then
    // stays where it is: never removed.
    Forget(std::exchange(ticket_, -1));
    unmark();
    for (int attempt = 0; attempt < kPutBackAttempts && Standing(folder_, temporary_) != 0 && !IsOwnFile(temporary_);
         ++attempt) {
      if (test_seams::exchange(folder_, temporary_.c_str(), name_.c_str()) == 0) continue;
      if (errno == ENOENT && ::renameat2(folder_, temporary_.c_str(), folder_, name_.c_str(), RENAME_NOREPLACE) == 0)
        break;
    }
    if (!IsOwnFile(temporary_)) temporary_.clear();
    return FailWith(std::move(why));
  }
  // Now what the swap brought, where it still stands under the temporary
  // name: should it stay, the commit says where, and a later run removes
  // it. Another program may have removed it first, or another run through
  // another view (where its lock does not show) taken it for left and made
  // its own temporary there, which stays.
  struct stat brought {};
  if (Brought(replaced, standing, brought) && RemoveIfSame(folder_, temporary_.c_str(), brought) < 0) {
    leftoverError_ = errno;
    std::error_code ignored;
    leftover_ = std::filesystem::absolute(folderPath_ / temporary_, ignored).lexically_normal();
  }
  earlierHeld_.Close();
  Forget(std::exchange(ticket_, -1));
  temporary_.clear();
  return true;
}


bool FileReplacement::WriteAll(const char* data, std::size_t size) {
  if (InPlace() && stopped_) return WriteWhenReady(data, size);
  while (size > 0) {
    const ssize_t written = ::write(fd_, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return Fail(errno);
    }
    if (written == 0) return Fail(EIO);  // no progress: do not spin
    data += written;
    size -= static_cast<std::size_t>(written);
    written_ += static_cast<std::uint64_t>(written);
  }
  if (writeBack_) writeBack_->Written(written_);
  return true;
}

// A FIFO or device: the bytes go as room comes, and the wait for it ends
// when the caller gives up.
bool FileReplacement::WriteWhenReady(const char* data, std::size_t size) {
  while (size > 0) {
    if (stopped_()) return FailWith(FileError::Kind::kStopped);
    pollfd ready{fd_, POLLOUT, 0};
    const int polled = ::poll(&ready, 1, kStopLookMs);
    if (polled < 0 && errno != EINTR) return Fail(errno);
    if (polled <= 0) continue;
    // A reader gone or a device's error shows in the write's errno.
    const ssize_t written = ::write(fd_, data, way_ == Way::kOwnStream ? std::min<std::size_t>(size, PIPE_BUF) : size);
    if (written < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return Fail(errno);
    }
    if (written == 0) return Fail(EIO);
    data += written;
    size -= static_cast<std::size_t>(written);
    written_ += static_cast<std::uint64_t>(written);
  }
  return true;
}

void FileReplacement::StopWriteBack() {
  if (writeBack_) writeBack_->Stop();
  writeBack_.reset();
}

bool FileReplacement::Fail(int errorNumber) { return FailWith(FileError::System(errorNumber)); }

// Records the reason and removes the temporary file; the target is untouched.
bool FileReplacement::FailWith(FileError error) {
  error_ = std::move(error);
  StopWriteBack();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  RemoveTemporary();
  std::vector<char>().swap(buffer_);
  return false;
}

// Marks the earlier file, where it still stands at the path (`standing`),
// as a temporary of the target just before it changes places with the new
// one: a run killed before it is removed then leaves it for a later run to
// remove, as it leaves its own temporary. Only a file that a later run
// would remove at all: the caller's own, with one name. Until it is gone it
// is held as a writer holds its temporary, so that no other run takes it
// for left meanwhile; it is opened for writing for that lock (nothing is
// written), and where it cannot be opened so, or locked (another program
// holds a lock on the document), it is not marked.
bool FileReplacement::MarkEarlier(const struct stat& standing) {
  struct stat earlier {}, held {};
  if (!earlier_.IsOpen() || ::fstat(earlier_.Get(), &earlier) != 0 || !MayBeLeftTemporary(earlier) ||
      !SameFile(earlier, standing))
    return false;
  earlierHeld_ = Descriptor(::openat(folder_, name_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!earlierHeld_.IsOpen() || ::fstat(earlierHeld_.Get(), &held) != 0 || !SameFile(held, earlier) ||
      !HoldTemporary(folder_, name_, earlierHeld_.Get())) {
    earlierHeld_.Close();
    return false;
  }
  RecordTemporary(earlier_.Get(), name_);
  return true;
}

// What the swap brought to the temporary name, in `brought`: the file
// looked at just before (`replaced`, where `standing`), or what came to the
// path in its place meanwhile (a link, another program's file, another run's
// finished document), which was replaced as well. Not a file recorded as a
// temporary of the path, which only a run that took the name for its own
// once the swap had brought the earlier file there put there. False where
// nothing of the swap's stands there.
bool FileReplacement::Brought(const struct stat& replaced, bool standing, struct stat& brought) const {
  if (::fstatat(folder_, temporary_.c_str(), &brought, AT_SYMLINK_NOFOLLOW) != 0) {
    // Gone already, or a name that cannot be looked at: the removal says.
    if (errno == ENOENT) return false;
    if (standing) brought = replaced;
    return standing;
  }
  if (standing && SameFile(brought, replaced)) return true;
  if (!S_ISREG(brought.st_mode)) return true;
  struct stat opened {};
  const Descriptor file(::openat(folder_, temporary_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  return file.IsOpen() && ::fstat(file.Get(), &opened) == 0 && SameFile(opened, brought) && !IsRecordedFor(file.Get(), name_);
}

bool FileReplacement::IsOwnFile(const std::string& name) const {
  struct stat named {};
  return ::fstatat(folder_, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(named, made_);
}

// Only the run's own file: whatever another program put under the name
// stays.
void FileReplacement::RemoveTemporary() {
  if (!temporary_.empty()) (void)RemoveIfSame(folder_, temporary_.c_str(), made_);
  temporary_.clear();
  Forget(std::exchange(ticket_, -1));
}

}  // namespace quillet
