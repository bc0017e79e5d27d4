// A file written whole or not at all: the bytes go to a temporary file in the
// target's folder, which is renamed over the target only once every byte has
// been written. Until then, and after any failure, the earlier file is
// untouched.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quillet {

class FileReplacement {
 public:
  // Creates the temporary file. A failure shows in Error(); Write and Commit
  // then return false.
  explicit FileReplacement(const std::filesystem::path& target);
  // Removes the temporary file unless committed.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Appends the bytes. They are gathered in a buffer of kBufferSize and
  // written each time it fills, so a failure may only show at a later Write
  // or at Commit. False once a write has failed.
  bool Write(std::string_view bytes);
  // Writes what is buffered, closes the file and renames it over the target
  // (a symbolic link there is replaced, not followed). The system writes the
  // file out to disk in its own time: waiting for that would double the time
  // a large document takes.
  // Call at most once. With `readBack`, it receives a descriptor of the
  // finished file, open for reading, which the caller closes.
  bool Commit(int* readBack = nullptr);
  // Bytes written so far.
  std::uint64_t Size() const { return size_; }
  // Why it failed (FileErrorReason, UTF-8); empty while all is well.
  const std::string& Error() const { return error_; }

  static constexpr std::size_t kBufferSize = 1 << 20;

 private:
  bool WriteAll(const char* data, std::size_t size);
  bool MoveOverTarget();
  bool Fail(int errorNumber);

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  int fd_ = -1;
  bool committed_ = false;
  std::vector<char> buffer_;
  std::uint64_t size_ = 0;  // bytes taken by Write
  std::string error_;
};

}  // namespace quillet
