// A text file read and decoded a block at a time, so that a file of any size
// is converted without being held whole.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/core/codepage936.h"
#include "app/core/line_breaks.h"
#include "app/core/text_source.h"
#include "app/core/utf8.h"

namespace quillet {

// How the file's bytes are read: chosen before the first byte is read.
enum class TextEncoding { Cp936, Utf8 };

// The file cannot be read on; what() is the reason (FileErrorReason, UTF-8).
class InputReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class FileTextSource : public TextSource {
 public:
  static constexpr std::size_t kBlockSize = 1 << 20;

  // Opens the file. A failure (a folder, a missing file, no permission)
  // shows in Error(), and the text is then empty.
  FileTextSource(const std::filesystem::path& path, TextEncoding encoding,
                 std::size_t blockSize = kBlockSize);
  ~FileTextSource() override;
  FileTextSource(const FileTextSource&) = delete;
  FileTextSource& operator=(const FileTextSource&) = delete;

  // Why the file cannot be opened (FileErrorReason, UTF-8); empty when open.
  const std::string& Error() const { return error_; }

  // The text of the next block or blocks, decoded as a whole file is decoded
  // (bad bytes become U+FFFD), line breaks CR LF. Throws InputReadError when
  // the file cannot be read on.
  bool Read(std::u16string& into) override;

 private:
  int fd_ = -1;
  bool ended_ = false;
  std::string error_;
  TextEncoding encoding_;
  std::string block_;
  std::u16string decoded_;
  std::unique_ptr<Cp936Decoder> cp936_;
  Utf8Decoder utf8_;
  CrLfLineBreaks lineBreaks_;
};

}  // namespace quillet
