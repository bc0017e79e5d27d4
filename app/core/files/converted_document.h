// The converted document that the main window keeps for its copy and save-as
// commands: its bytes (code page 936) in memory, or the finished output file,
// read back when they are needed, so that a large document does not stay in
// the program's memory.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/files/file_error.h"

namespace quillet {

class ConvertedDocument {
 public:
  ConvertedDocument() = default;
  explicit ConvertedDocument(std::string bytes);
  // The bytes of the blocks, one after another.
  explicit ConvertedDocument(std::vector<std::string> blocks);
  // The text in code page 936.
  explicit ConvertedDocument(std::u16string_view text);
  // The first `size` bytes of an open file, which the document keeps open
  // and closes; `checksum` is their DocumentChecksum as they were written.
  static ConvertedDocument InFile(int fd, std::uint64_t size, std::uint64_t checksum);
  // The same in two steps, for a file that takes the place of another: all
  // that can fail is done first, so that nothing fails once it has.
  static ConvertedDocument ForFile();
  // What the file is like now (its size and modification time) is what
  // Changed() compares with later.
  void TakeFile(int fd, std::uint64_t size, std::uint64_t checksum) noexcept;
  // A document that went into a FIFO or device as it was written: nothing
  // of it is kept.
  static ConvertedDocument NotKept();

  bool empty() const { return size_ == 0; }
  std::uint64_t size() const { return size_; }
  bool notKept() const { return notKept_; }
  // Whether another program has written to the kept file since it was
  // taken (its size or modification time differ; a changed status time
  // alone, from a rename or chmod, leaves the bytes as they were).
  bool Changed() const;

  // Hands the bytes over in order, a block at a time. Returns why the file
  // could not be read, none when it was (kResultChanged when it was changed
  // before or while it was read, or holds other bytes than were written:
  // the caller then drops what it was handed).
  FileError Read(const std::function<void(std::string_view)>& use) const;
  // The whole document, decoded. Throws std::runtime_error when the file
  // cannot be read.
  std::u16string Text() const;

 private:
  struct File;
  std::shared_ptr<const std::vector<std::string>> blocks_;
  std::shared_ptr<File> file_;
  std::uint64_t size_ = 0;
  bool notKept_ = false;
};

}  // namespace quillet
