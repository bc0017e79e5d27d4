// A document written to a path whole or not at all, or into what the path
// leads to as it comes. What stands at the path decides which, or refuses it
// (DecideOutput, output_decision.h): docs/files.md, "What stands at the
// output path", says what each case gets. A file that is
// replaced gets a temporary file in its folder, made so that even a killed
// run leaves nothing (or, killed outright where the file has a name from the
// start, a temporary that a later run to the path removes:
// left_temporaries.h),
// that takes the path's place only once every byte has been written and
// synced to disk; until then, and after any failure, the earlier file is
// untouched.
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

#include "app/core/files/descriptor.h"
#include "app/core/files/file_error.h"
#include "app/core/files/output_decision.h"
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

  // Creates the temporary file, or opens the stream, FIFO or device that the
  // path leads to, as DecideOutput decides. A failure shows in Error(); Write
  // and Commit then return false. `input`, if given, is a file being read for
  // the bytes: a stream, FIFO or device that is that file is refused
  // (kInputIsOutput), a regular file replaced by the new one is not.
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
  // way fails it too, the earlier file kept, and so does a temporary file
  // that another program removed or put another file in place of
  // (kTemporaryTaken). Should the earlier file not be
  // removed, or the folder not synced, once the new file is in its place,
  // the commit fails (false) with an Error() that says what is in place and
  // what was left; Placed() is then true, and `readBack` is given as on
  // success.
  // Call at most once. With `readBack`, it receives a descriptor of the
  // finished file, open for reading, which the caller closes; -1 when the
  // bytes went into a FIFO or device, which cannot be read back. It holds
  // no lock: other programs may lock the document as any file.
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
  using Way = OutputDecision::Way;
  // Whether the bytes go into what is at the path as they come.
  bool InPlace() const {
    return way_ == Way::kOwnStream || way_ == Way::kReopenedStream || way_ == Way::kFifoOrDevice;
  }
  bool OpenOwnStream(int own, const struct stat* input);
  bool ReopenStream(const WalkedPath& walk, const struct stat* input);
  bool OpenFifoOrDevice(const WalkedPath& walk, NoReader noReader, const struct stat* input);
  bool IsInput(const struct stat* input) const;
  // `earlier`: a regular file stands at the path, whose attributes the
  // new one keeps.
  bool CreateTemporary(Temporary temporary, bool earlier);
  bool WriteAll(const char* data, std::size_t size);
  bool WriteWhenReady(const char* data, std::size_t size);
  void StopWriteBack();
  bool PlaceUnnamed();
  bool MoveOverTarget();
  bool MarkEarlier(const struct stat& standing);
  bool Brought(const struct stat& replaced, bool standing, struct stat& brought) const;
  // Whether the folder's `name` is the temporary file this run made.
  bool IsOwnFile(const std::string& name) const;
  bool Fail(int errorNumber);
  bool FailWith(FileError error);
  void RemoveTemporary();

  std::filesystem::path target_;
  std::filesystem::path folderPath_;  // the target's folder, as the caller named it
  std::string name_;                  // the target's name in it
  int folder_ = -1;                   // that folder, open
  Descriptor earlier_;                // the earlier file, open for reading, until the commit
  Descriptor earlierHeld_;            // and open for writing, holding its lock, from its marking to its removal
  std::string temporary_;             // the named temporary file in it, while it exists
  struct stat made_ {};               // the temporary file, as made: what alone its name is removed for
  std::filesystem::path leftover_;   // the earlier file, where it could not be removed
  int leftoverError_ = 0;            // and why
  int ticket_ = -1;                  // the temporary name's removal on a signal
  Way way_ = Way::kRefused;
  int fd_ = -1;  // the temporary file (unnamed while temporary_ is empty), or what is written into
  std::function<bool()> stopped_;
  bool committed_ = false;
  std::vector<char> buffer_;
  std::uint64_t size_ = 0;         // bytes taken by Write
  std::uint64_t written_ = 0;      // bytes written to the file
  std::unique_ptr<WriteBack> writeBack_;  // a temporary file's, on its way to disk
  FileError error_;
};

}  // namespace quillet
