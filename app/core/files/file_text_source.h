// A text file read and decoded a block at a time, so that a file of any size
// is converted without being held whole.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/core/engine/text_source.h"
#include "app/core/files/document_checksum.h"
#include "app/core/files/file_error.h"
#include "app/core/text/codepage936.h"
#include "app/core/text/line_breaks.h"
#include "app/core/text/text_encoding.h"
#include "app/core/text/utf8.h"

namespace quillet {

// The file cannot be read on: Error() says why (kInputChanged for a regular
// file that changed between the first read and the last, so that no one
// version of it was read, or chosen an encoding for), what() in words.
class InputReadError : public std::runtime_error {
 public:
  explicit InputReadError(FileError error);
  const FileError& Error() const { return error_; }

 private:
  FileError error_;
};

class FileTextSource : public TextSource {
 public:
  static constexpr std::size_t kBlockSize = 1 << 20;
  // Bytes of an input that cannot be read twice (a pipe) held while the
  // encoding is not yet settled; past them, what was read decides. As much
  // as the program's editor reads of a file.
  static constexpr std::size_t kUnsettledBytes = 32u << 20;

  // How the file's bytes are read: as the program opens a text file (the
  // rule of text_encoding.h, which for a regular file reads it once through
  // first), as UTF-8, or as code page 936. A UTF-8 byte-order mark is not
  // part of the text.
  enum class Encoding { kByRule, kUtf8, kCodePage936 };

  // Opens the file as every input is opened (OpenInputFile). A failure (a
  // folder, a missing file, no permission, a link that is not followed)
  // shows in Error(), and the text is then empty.
  FileTextSource(const std::filesystem::path& path, Encoding encoding,
                 std::size_t blockSize = kBlockSize);
  ~FileTextSource() override;
  FileTextSource(const FileTextSource&) = delete;
  FileTextSource& operator=(const FileTextSource&) = delete;

  // Why the file cannot be opened; none when open.
  const FileError& Error() const { return error_; }
  // The file as opened (its device and inode tell it from others).
  const struct stat& Opened() const { return opened_; }

  // The text of the next block or blocks, decoded as a whole file is decoded
  // (bad bytes become U+FFFD), line breaks CR LF. Throws InputReadError when
  // the file cannot be read on; when a regular file is not the version it
  // was when opened, looked at after every block; and, at its end, when a
  // file read twice gave other bytes the second time (kInputChanged).
  bool Read(std::u16string& into) override;

 private:
  // Chooses the encoding by the rule; false, with errno, when the file
  // cannot be read.
  bool ChooseByRule();
  // The next bytes of the file into block_: held ones first.
  ssize_t ReadBlock();
  // Throws InputReadError unless the file is still the version opened: the
  // same file, size and modification and change times.
  void CheckVersion() const;
  // The same, and the file gave, read twice, the same bytes both times.
  void CheckUnchanged() const;

  int fd_ = -1;
  // A regular file's identity, size and modification and change times when
  // opened; nothing to compare for a pipe or a device.
  bool versioned_ = false;
  struct stat opened_ {};
  // A file read through to choose its encoding is read again to be
  // converted: a write through a mapping made before the run moves none of
  // its times, so the two reads are compared.
  std::unique_ptr<DocumentChecksum> firstRead_;
  std::unique_ptr<DocumentChecksum> secondRead_;
  bool ended_ = false;
  FileError error_;
  TextEncoding encoding_ = TextEncoding::kCodePage936;
  std::string block_;
  std::string held_;  // bytes read while choosing
  std::size_t heldAt_ = 0;  // how many of them have been handed on
  bool atStart_ = true;  // no text handed over yet
  std::u16string decoded_;
  std::unique_ptr<Cp936Decoder> cp936_;
  Utf8Decoder utf8_;
  CrLfLineBreaks lineBreaks_;
};

}  // namespace quillet
