/*
 * Pulls text from a descriptor on demand: Read takes raw blocks, runs them through the decoder
 * chosen at construction, then through the line break step, and appends the result to the caller's
 * string.
 */
#include "app/core/file_text_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app/core/file_error_reason.h"

namespace quillet {

FileTextSource::FileTextSource(const std::filesystem::path& path, TextEncoding encoding,
                               std::size_t blockSize)
    : encoding_(encoding), block_(blockSize, '\0') {
  if (encoding_ == TextEncoding::Cp936) cp936_ = std::make_unique<Cp936Decoder>();
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status {};
  // Opening a folder for reading succeeds, so errno is set by hand for the failure path below.
  if (fd_ >= 0 && ::fstat(fd_, &status) == 0 && S_ISDIR(status.st_mode)) errno = EISDIR;
  else if (fd_ >= 0) return;
  error_ = FileErrorReason(errno);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ended_ = true;
}

FileTextSource::~FileTextSource() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileTextSource::Read(std::u16string& into) {
  const std::size_t before = into.size();
  // A block may give no text yet (the start of a character cut at its end).
  while (!ended_ && into.size() == before) {
    const ssize_t n = ::read(fd_, block_.data(), block_.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw InputReadError(FileErrorReason(errno));
    }
    // The empty read at the end is still passed on with the end flag set, so that a character left
    // incomplete by the last block gets settled.
    ended_ = n == 0;
    decoded_.clear();
    if (encoding_ == TextEncoding::Cp936) cp936_->Decode(std::string_view(block_.data(), n), ended_, decoded_);
    else utf8_.Decode(std::string_view(block_.data(), n), ended_, decoded_);
    lineBreaks_.Append(decoded_, ended_, into);
  }
  return into.size() > before;
}

}  // namespace quillet
