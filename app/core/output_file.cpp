#include "app/core/output_file.h"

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
  const int writeErrno = errno;
  const bool failed = written != bytes.size() || std::ferror(file);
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

// Writes through the C library's buffer; a failed write stops the document.
class FileSink : public DocumentSink {
 public:
  explicit FileSink(std::FILE* file) : file_(file) {}
  void Append(std::string_view bytes) override {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
      throw std::runtime_error(FileErrorReason(errno ? errno : EIO));
    }
  }

 private:
  std::FILE* file_;
};

}  // namespace

std::string WriteOutputFile(const std::filesystem::path& path,
                            const std::function<void(DocumentSink&)>& produce) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return FileErrorReason(errno);
  std::setvbuf(file, nullptr, _IOFBF, 1 << 20);
  FileSink sink(file);
  try {
    produce(sink);
    sink.Append("\r\n");
  } catch (const std::runtime_error& e) {
    std::fclose(file);
    return e.what();
  }
  if (std::fclose(file) != 0) return FileErrorReason(errno);
  return {};
}

std::u16string WithCrLfLineBreaks(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r') {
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
