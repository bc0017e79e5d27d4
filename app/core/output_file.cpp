/*
 * Builds the output path and writes documents to a path, either as one CP936-encoded string
 * through stdio or piece by piece through a sink over a raw descriptor. Both document writers end
 * the text with CR LF, truncate what stood at the path, and return an empty string on success or a
 * reason on failure.
 */
#include "app/core/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "app/core/codepage936.h"
#include "app/core/file_error_reason.h"

namespace quillet {

std::filesystem::path ToFsPath(std::u16string_view path) {
  return std::filesystem::path(std::u16string(path));
}

std::u16string FromFsPath(const std::filesystem::path& path) { return path.u16string(); }

std::u16string OutputPath(std::u16string_view outputDir, const std::filesystem::path& programDir) {
  std::u16string path = outputDir.empty() ? FromFsPath(programDir) : std::u16string(outputDir);
  path.push_back(static_cast<char16_t>(std::filesystem::path::preferred_separator));
  path.append(kOutputFileName);
  return path;
}

std::string WriteFileBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return FileErrorReason(errno);
  const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file);
  // Saved at once, because fclose may overwrite errno before the reason is made.
  const int writeErrno = errno;
  const bool failed = written != bytes.size() || std::ferror(file);
  // Closing flushes buffered bytes, so a full disk may show only here; an earlier write failure
  // keeps its own reason.
  if (std::fclose(file) != 0 && !failed) return FileErrorReason(errno);
  if (failed) return FileErrorReason(writeErrno ? writeErrno : EIO);
  return {};
}

std::string WriteOutputFile(const std::filesystem::path& path, std::u16string_view outText) {
  std::string bytes = EncodeCp936(outText);
  bytes.append("\r\n");
  return WriteFileBytes(path, bytes);
}

namespace {

// Writes each piece straight to the file; a failed write stops the document.
class FileSink : public DocumentSink {
 public:
  explicit FileSink(int fd) : fd_(fd) {}
  void Append(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw std::runtime_error(FileErrorReason(n < 0 ? errno : EIO));
      // A write may take only part: of 10 bytes with 4 taken, the loop goes on with the last 6.
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_;
};

}  // namespace

std::string WriteOutputFile(const std::filesystem::path& path,
                            const std::function<void(DocumentSink&)>& produce) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return FileErrorReason(errno);
  FileSink sink(fd);
  try {
    // A failed write inside produce throws out of it, so the closing line break is skipped and the
    // exception's message becomes the result.
    produce(sink);
    sink.Append("\r\n");
  } catch (const std::runtime_error& e) {
    ::close(fd);
    return e.what();
  }
  if (::close(fd) != 0) return FileErrorReason(errno);
  return {};
}

std::u16string WithCrLfLineBreaks(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r') {
      // CR LF counts as one break, so "\r\n" stays a single break while "\r\r\n" gives two.
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      out.append(u"\r\n");
    } else if (c == u'\n') {
      out.append(u"\r\n");
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace quillet
