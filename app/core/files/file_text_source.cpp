#include "app/core/files/file_text_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "app/core/files/file_error_reason.h"
#include "app/core/files/input_file.h"

namespace quillet {

InputReadError::InputReadError(FileError error)
    : std::runtime_error(FileErrorReason(error)), error_(std::move(error)) {}

FileTextSource::FileTextSource(const std::filesystem::path& path, Encoding encoding,
                               std::size_t blockSize)
    : block_(blockSize, '\0') {
  // The version compared at the end is taken before the first read.
  InputFile input = OpenInputFile(path);
  error_ = input.error;
  opened_ = input.opened;
  fd_ = input.fd.Release();
  versioned_ = fd_ >= 0 && S_ISREG(opened_.st_mode);
  if (fd_ >= 0 && (encoding != Encoding::kByRule || ChooseByRule())) {
    if (encoding == Encoding::kUtf8) encoding_ = TextEncoding::kUtf8;
    if (encoding == Encoding::kCodePage936) encoding_ = TextEncoding::kCodePage936;
    if (encoding_ == TextEncoding::kCodePage936) cp936_ = std::make_unique<Cp936Decoder>();
    return;
  }
  if (!error_) error_ = FileError::System(errno);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ended_ = true;
}

FileTextSource::~FileTextSource() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileTextSource::ChooseByRule() {
  TextEncodingSniffer sniffer;
  // A regular file is read through once, to its end, so that the second
  // read can be compared with the first as a whole; anything else (a pipe,
  // a device, which may seek and still never end: /dev/zero) is held until
  // the verdict settles, within kUnsettledBytes.
  const bool again = versioned_ && ::lseek(fd_, 0, SEEK_CUR) >= 0;
  if (again) {
    firstRead_ = std::make_unique<DocumentChecksum>();
    secondRead_ = std::make_unique<DocumentChecksum>();
  }
  std::size_t seen = 0;
  while (again || (!sniffer.Settled() && seen < kUnsettledBytes)) {
    const ssize_t n = ::read(fd_, block_.data(), block_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    const std::string_view bytes(block_.data(), static_cast<std::size_t>(n));
    if (!sniffer.Settled()) sniffer.Feed(bytes);
    seen += bytes.size();
    if (again) firstRead_->Add(bytes);
    else held_.append(bytes);
  }
  encoding_ = sniffer.Verdict();
  return !again || ::lseek(fd_, 0, SEEK_SET) == 0;
}

ssize_t FileTextSource::ReadBlock() {
  if (heldAt_ == held_.size()) {
    const ssize_t n = ::read(fd_, block_.data(), block_.size());
    if (n > 0 && secondRead_) secondRead_->Add(std::string_view(block_.data(), static_cast<std::size_t>(n)));
    return n;
  }
  const std::size_t n = held_.copy(block_.data(), block_.size(), heldAt_);
  heldAt_ += n;
  if (heldAt_ == held_.size()) {
    std::string().swap(held_);
    heldAt_ = 0;
  }
  return static_cast<ssize_t>(n);
}

void FileTextSource::CheckVersion() const {
  if (!versioned_) return;
  struct stat now {};
  if (::fstat(fd_, &now) != 0) throw InputReadError(FileError::System(errno));
  // Times to the nanosecond: only where the file system keeps them coarser
  // can a write that keeps the size, within one tick, go unseen.
  if (now.st_dev != opened_.st_dev || now.st_ino != opened_.st_ino || now.st_size != opened_.st_size ||
      !SameTime(now.st_mtim, opened_.st_mtim) || !SameTime(now.st_ctim, opened_.st_ctim))
    throw InputReadError(FileError::Kind::kInputChanged);
}

void FileTextSource::CheckUnchanged() const {
  CheckVersion();
  if (firstRead_ && firstRead_->Value() != secondRead_->Value())
    throw InputReadError(FileError::Kind::kInputChanged);
}

bool FileTextSource::Read(std::u16string& into) {
  const std::size_t before = into.size();
  // A block may give no text yet (the start of a character cut at its end).
  while (!ended_ && into.size() == before) {
    const ssize_t n = ReadBlock();
    if (n < 0) {
      if (errno == EINTR) continue;
      throw InputReadError(FileError::System(errno));
    }
    ended_ = n == 0;
    // Looked at after every block, not only at the end: a run whose output
    // is this file under a name that cannot be told from another (a mirror
    // of it: bindfs, an overlay) fails at the block read after its first
    // write instead of reading back what it writes until the disk is full.
    if (ended_) CheckUnchanged();
    else CheckVersion();
    decoded_.clear();
    if (encoding_ == TextEncoding::kCodePage936) {
      cp936_->Decode(std::string_view(block_.data(), n), ended_, decoded_);
    } else {
      utf8_.Decode(std::string_view(block_.data(), n), ended_, decoded_);
      if (atStart_ && !decoded_.empty() && decoded_.front() == u'\uFEFF') decoded_.erase(0, 1);
    }
    if (!decoded_.empty()) atStart_ = false;
    lineBreaks_.Append(decoded_, ended_, into);
  }
  return into.size() > before;
}

}  // namespace quillet
