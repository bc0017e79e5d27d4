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

namespace quillet {

class ConvertedDocument {
 public:
  ConvertedDocument() = default;
  explicit ConvertedDocument(std::string bytes);
  // The text in code page 936.
  explicit ConvertedDocument(std::u16string_view text);
  // The first `size` bytes of an open file, which the document keeps open
  // and closes.
  static ConvertedDocument InFile(int fd, std::uint64_t size);
  // The same in two steps, for a file that takes the place of another: all
  // that can fail is done first, so that nothing fails once it has.
  static ConvertedDocument ForFile();
  void TakeFile(int fd, std::uint64_t size) noexcept;

  bool empty() const { return size_ == 0; }
  std::uint64_t size() const { return size_; }

  // Hands the bytes over in order, a block at a time. Returns an empty
  // string, or why the file could not be read.
  std::string Read(const std::function<void(std::string_view)>& use) const;
  // The whole document, decoded. Throws std::runtime_error when the file
  // cannot be read.
  std::u16string Text() const;

 private:
  struct File;
  std::shared_ptr<const std::string> bytes_;
  std::shared_ptr<File> file_;
  std::uint64_t size_ = 0;
};

}  // namespace quillet
