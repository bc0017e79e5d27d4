// A file written whole or not at all. What is at the path decides how:
// - nothing, a regular file, a symbolic link (to a regular file, or to
//   nothing): the bytes go to a temporary file in the target's folder that
//   takes the target's place only once every byte has been written and
//   synced to disk; until then, and after any failure, the earlier file is
//   untouched. The temporary file has no name until it is complete (where
//   the file system and /proc allow; elsewhere a hidden name, removed on
//   failure and on SIGINT, SIGTERM and SIGHUP), so even a killed run leaves
//   nothing. A regular file keeps its permission bits and access control
//   list, its user's extended attributes, and its owner and group where the
//   process may give them (KeepAttributes); one the user could not write
//   into, or whose attributes cannot be read, is refused.
// - a symbolic link that leads through /proc/<pid>/fd (/dev/stdout,
//   /dev/fd/N), or whose text names such a descriptor where there is no
//   /proc: the caller's stream, written into as it comes (see OpenStream);
//   the link stays.
// - a FIFO or a device (also through a symbolic link): the bytes are
//   written into it as they come; nothing is replaced.
// - a folder (also through a symbolic link) or a socket: refused.
// The path's links are followed one at a time (WalkPath); a FIFO, device or
// stream that another user's link leads to is refused, and so is a regular
// file or FIFO that another user put in a world-writable folder with the
// sticky bit (such as /tmp).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/files/file_error.h"
#include "app/core/files/write_back.h"

namespace quillet {

struct WalkedPath;

class FileReplacement {
 public:
  // How the temporary file is made: unnamed where the file system allows,
  // else named; tests ask for the named one.
  enum class Temporary { Unnamed, Named };
  // What a FIFO that no program reads yet gets: a wait for a reader, as a
  // shell's redirection does, or a failure at once (kNoReader), for a
  // caller that must not hang.
  enum class NoReader { Wait, Fail };

  // Creates the temporary file, or opens the FIFO or device. A failure shows
  // in Error(); Write and Commit then return false. `input`, if given, is a
  // file being read for the bytes: a stream, FIFO or device that is that
  // file is refused (kInputIsOutput), a regular file replaced by the
  // new one is not.
  explicit FileReplacement(const std::filesystem::path& target,
                           Temporary temporary = Temporary::Unnamed, NoReader noReader = NoReader::Wait,
                           const struct stat* input = nullptr);
  // Removes the temporary file unless committed.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // For a caller that must be able to give up on any wait: from now on a
  // write into a FIFO or device waits for room in poll() and fails once
  // `stopped` says so, and a commit fails when it does just before the new
  // file would take the earlier one's place (the earlier file stays, nothing
  // is left). Without it, such writes wait as long as the reader does.
  void StopWhen(std::function<bool()> stopped);
  // Appends the bytes. They are gathered in a buffer of kBufferSize and
  // written each time it fills, so a failure may only show at a later Write
  // or at Commit. False once a write has failed.
  bool Write(std::string_view bytes);
  // Writes what is buffered. A temporary file is then synced to disk, put
  // in the target's place (a symbolic link there is replaced, not
  // followed), and the folder synced, so that the new file survives a power
  // loss; should a folder, FIFO, device or socket have come to the path
  // meanwhile, it is put back and the commit fails. A failed sync on the
  // way fails it too, the earlier file kept. Should the earlier file not be
  // removed, or the folder not synced, once the new file is in its place,
  // the commit fails (false) with an Error() that says what is in place and
  // what was left; Placed() is then true, and `readBack` is given as on
  // success.
  // Call at most once. With `readBack`, it receives a descriptor of the
  // finished file, open for reading, which the caller closes; -1 when the
  // bytes went into a FIFO or device, which cannot be read back.
  bool Commit(int* readBack = nullptr);
  // Whether the new file stands at the path (or the bytes went into the
  // FIFO or device there), even where the commit then failed.
  bool Placed() const { return committed_; }
  // Bytes written so far.
  std::uint64_t Size() const { return size_; }
  // Why it failed; none while all is well.
  const FileError& Error() const { return error_; }

  static constexpr std::size_t kBufferSize = 1 << 20;

 private:
  bool OpenDirect(int folder, const std::string& name, bool fifo, NoReader noReader, const struct stat* input);
  bool OpenStream(const WalkedPath& walk, const struct stat* input);
  bool IsInput(const struct stat* input) const;
  // `earlier`: a regular file stands at the path, whose attributes the
  // new one keeps.
  bool CreateTemporary(Temporary temporary, bool earlier);
  bool WriteAll(const char* data, std::size_t size);
  bool WriteWhenReady(const char* data, std::size_t size);
  void StopWriteBack();
  bool PlaceUnnamed();
  bool MoveOverTarget();
  bool Fail(int errorNumber);
  bool FailWith(FileError error);
  void RemoveTemporary();

  std::filesystem::path target_;
  std::filesystem::path folderPath_;  // the target's folder, as the caller named it
  std::string name_;                  // the target's name in it
  int folder_ = -1;                   // that folder, open
  std::string temporary_;             // the named temporary file in it, while it exists
  std::filesystem::path leftover_;   // the earlier file, where it could not be removed
  int leftoverError_ = 0;            // and why
  int ticket_ = -1;                  // the temporary name's removal on a signal
  int fd_ = -1;
  bool direct_ = false;   // writing into a FIFO or device
  bool shared_ = false;   // fd_ shares its open file with a stream the process was given
  std::function<bool()> stopped_;
  bool unnamed_ = false;  // fd_ is an unnamed temporary file
  bool committed_ = false;
  std::vector<char> buffer_;
  std::uint64_t size_ = 0;         // bytes taken by Write
  std::uint64_t written_ = 0;      // bytes written to the file
  std::unique_ptr<WriteBack> writeBack_;  // a temporary file's, on its way to disk
  FileError error_;
};

}  // namespace quillet
