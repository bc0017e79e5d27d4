/*
 * Keeps a document either as blocks in memory or as an open descriptor with the size and checksum
 * it should have. Copies share the blocks or the descriptor through shared pointers, and the
 * descriptor is closed when the last copy goes. Read serves both forms, and Text decodes what Read
 * hands over. For a file, ForFile must come before TakeFile, which fills in the shared state.
 */
#include "app/core/files/converted_document.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "app/core/files/document_checksum.h"
#include "app/core/files/file_error_reason.h"
#include "app/core/text/codepage936.h"

namespace quillet {

struct ConvertedDocument::File {
  explicit File(int descriptor) : fd(descriptor) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() {
    if (fd >= 0) ::close(fd);
  }
  int fd;
  bool recorded = false;  // taken's fields hold the file as it was taken
  struct stat taken {};
  std::uint64_t checksum = 0;  // of the document's bytes as they were written
};

ConvertedDocument::ConvertedDocument(std::string bytes)
    : ConvertedDocument(std::vector<std::string>{std::move(bytes)}) {}

ConvertedDocument::ConvertedDocument(std::vector<std::string> blocks)
    : blocks_(std::make_shared<const std::vector<std::string>>(std::move(blocks))) {
  for (const std::string& block : *blocks_) size_ += block.size();
}

ConvertedDocument::ConvertedDocument(std::u16string_view text)
    : ConvertedDocument(EncodeCp936(text)) {}

ConvertedDocument ConvertedDocument::InFile(int fd, std::uint64_t size, std::uint64_t checksum) {
  ConvertedDocument document = ForFile();
  document.TakeFile(fd, size, checksum);
  return document;
}

ConvertedDocument ConvertedDocument::ForFile() {
  ConvertedDocument document;
  document.file_ = std::make_shared<File>(-1);
  return document;
}

// Allocates nothing, as ForFile has already made the File. If fstat fails, recorded stays false
// and Changed() reports no change, which leaves the checksum in Read to notice other bytes.
void ConvertedDocument::TakeFile(int fd, std::uint64_t size, std::uint64_t checksum) noexcept {
  file_->fd = fd;
  file_->recorded = ::fstat(fd, &file_->taken) == 0;
  file_->checksum = checksum;
  size_ = size;
}

ConvertedDocument ConvertedDocument::NotKept() {
  ConvertedDocument document;
  document.notKept_ = true;
  return document;
}

bool ConvertedDocument::Changed() const {
  if (!file_ || !file_->recorded) return false;
  struct stat now {};
  if (::fstat(file_->fd, &now) != 0) return false;  // reading tells what is wrong
  return now.st_size != file_->taken.st_size || !SameTime(now.st_mtim, file_->taken.st_mtim);
}

FileError ConvertedDocument::Read(const std::function<void(std::string_view)>& use) const {
  if (blocks_) {
    for (const std::string& block : *blocks_) use(block);
    return {};
  }
  // A default or NotKept document hands over nothing and gives no error.
  if (!file_) return {};
  if (Changed()) return FileError::Kind::kResultChanged;
  DocumentChecksum checksum;
  std::string block(1 << 20, '\0');
  // With a size of 2.5 MiB the reads ask for 1, 1 and 0.5 MiB; a short read just advances `at` by
  // what came. pread leaves the shared descriptor's offset alone, so copies do not disturb each
  // other.
  for (std::uint64_t at = 0; at < size_;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size_ - at));
    const ssize_t n = ::pread(file_->fd, block.data(), want, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    // Zero bytes before size_ is reached means the file is now shorter than the document, so it
    // counts as a failure, not as the end.
    if (n <= 0) return Changed() ? FileError::Kind::kResultChanged : FileError::System(n < 0 ? errno : EIO);
    const std::string_view bytes(block.data(), static_cast<std::size_t>(n));
    checksum.Add(bytes);
    use(bytes);
    at += static_cast<std::uint64_t>(n);
  }
  // Bytes that changed, also with their size and times put back, have been
  // handed over already; the caller learns that they are not the document.
  if (Changed() || checksum.Value() != file_->checksum) return FileError::Kind::kResultChanged;
  return {};
}

std::u16string ConvertedDocument::Text() const {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(size_));
  const FileError error = Read([&](std::string_view block) { bytes.append(block); });
  // The bytes gathered so far are dropped here, since Read may report a change only after handing
  // them all over.
  if (error) throw std::runtime_error(FileErrorReason(error));
  return DecodeCp936(bytes);
}

}  // namespace quillet
