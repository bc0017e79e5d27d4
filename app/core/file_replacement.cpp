#include "app/core/file_replacement.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <random>

#include "app/core/file_error_reason.h"

namespace quillet {
namespace {

// Attempts at a fresh temporary name before giving up on EEXIST.
constexpr int kNameAttempts = 100;
// Bytes of the target's name kept in the temporary name, so that it stays
// within the 255 bytes a name may have.
constexpr std::size_t kNameBytesKept = 200;

// ".<target name>.<8 random letters or digits>.tmp": hidden, recognisable,
// and a fresh choice on each attempt.
std::string TemporaryName(const std::string& targetName, std::random_device& random) {
  std::size_t kept = std::min(targetName.size(), kNameBytesKept);
  while (kept > 0 && kept < targetName.size() && (static_cast<unsigned char>(targetName[kept]) & 0xC0) == 0x80)
    --kept;  // do not cut a UTF-8 character
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::uint64_t value = (static_cast<std::uint64_t>(random()) << 32) | random();
  std::string name = ".";
  name.append(targetName, 0, kept).push_back('.');
  for (int i = 0; i < 8; ++i, value /= 36) name.push_back(kAlphabet[value % 36]);
  name += ".tmp";
  return name;
}

}  // namespace

FileReplacement::FileReplacement(const std::filesystem::path& target) : target_(target) {
  // lstat, not stat: a symbolic link at the path is what gets replaced.
  struct stat earlier {};
  bool keepMode = false;
  if (::lstat(target.c_str(), &earlier) == 0) {
    if (S_ISDIR(earlier.st_mode)) {
      Fail(EISDIR);
      return;
    }
    keepMode = S_ISREG(earlier.st_mode);
  } else if (errno != ENOENT) {
    Fail(errno);
    return;
  }

  std::random_device random;
  for (int attempt = 1;; ++attempt) {
    const std::filesystem::path candidate =
        target.parent_path() / TemporaryName(target.filename().native(), random);
    fd_ = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd_ >= 0) {
      temporary_ = candidate;
      break;
    }
    if (errno != EEXIST || attempt == kNameAttempts) {
      Fail(errno);
      return;
    }
  }
  // The replacement keeps the earlier file's permission bits. A folder that
  // cannot hold them (some FAT mounts) still gets the bytes.
  if (keepMode) (void)::fchmod(fd_, earlier.st_mode & 0777);
}

FileReplacement::~FileReplacement() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

// Every piece goes through the buffer, even a large one: the kernel copies
// from one reused buffer far faster than from a large piece's many pages
// (673 MB on the build machine: 0.15-0.2 s against 1.1-1.4 s as one piece),
// while copying into the buffer costs a few hundredths of a second.
bool FileReplacement::Write(std::string_view bytes) {
  if (fd_ < 0 || !error_.empty()) return false;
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
  if (!error_.empty()) return false;
  if (committed_) return true;
  if (!buffer_.empty() && !WriteAll(buffer_.data(), buffer_.size())) return false;
  std::vector<char>().swap(buffer_);
  int kept = -1;
  if (readBack && (kept = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0)) < 0) return Fail(errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 || !MoveOverTarget()) {
    const int error = errno;
    if (kept >= 0) ::close(kept);
    return Fail(error);
  }
  temporary_.clear();
  committed_ = true;
  if (readBack) *readBack = kept;
  return true;
}

// Puts the temporary file in the target's place. Where a file stands there,
// the two are swapped in one step and the earlier one is then removed: a
// plain rename over an existing file makes ext4 write the whole new file out
// at once, which for a large document takes longer than writing it.
bool FileReplacement::MoveOverTarget() {
  if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) == 0) {
    ::unlink(temporary_.c_str());  // now the earlier file
    return true;
  }
  return ::rename(temporary_.c_str(), target_.c_str()) == 0;
}

bool FileReplacement::WriteAll(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd_, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return Fail(errno);
    }
    if (written == 0) return Fail(EIO);  // no progress: do not spin
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Records the reason and removes the temporary file; the target is untouched.
bool FileReplacement::Fail(int errorNumber) {
  error_ = FileErrorReason(errorNumber);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  std::vector<char>().swap(buffer_);
  return false;
}

}  // namespace quillet
