#include "app/core/files/output_file.h"

#include <optional>

#include "app/core/files/document_checksum.h"
#include "app/core/files/file_replacement.h"
#include "app/core/text/codepage936.h"
#include "app/core/text/line_breaks.h"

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

FileError WriteFileBytes(const std::filesystem::path& path, std::string_view bytes) {
  FileReplacement file(path);
  file.Write(bytes);
  file.Commit();
  return file.Error();
}

FileError WriteOutputFile(const std::filesystem::path& path, std::u16string_view outText) {
  std::string bytes = EncodeCp936(outText);
  bytes.append("\r\n");
  return WriteFileBytes(path, bytes);
}

namespace {

// Stops the conversion when the file cannot take more.
struct WriteFailed {};

// Takes the checksum of what it writes, when given one.
class ReplacementSink : public DocumentSink {
 public:
  ReplacementSink(FileReplacement& file, DocumentChecksum* checksum) : file_(file), checksum_(checksum) {}
  void Append(std::string_view bytes) override {
    if (checksum_) checksum_->Add(bytes);
    if (!file_.Write(bytes)) throw WriteFailed{};
  }

 private:
  FileReplacement& file_;
  DocumentChecksum* checksum_;
};

}  // namespace

FileError WriteOutputFile(const std::filesystem::path& path,
                          const std::function<void(DocumentSink&)>& produce,
                          ConvertedDocument* kept, FileReplacement::NoReader noReader, bool* placed,
                          const struct stat* input, std::function<bool()> stopped) {
  if (placed) *placed = false;
  FileReplacement file(path, FileReplacement::Temporary::Unnamed, noReader, input);
  if (file.Error()) return file.Error();
  if (stopped) file.StopWhen(std::move(stopped));
  // A kept document is read back later: its bytes are checked then against
  // those written now.
  std::optional<DocumentChecksum> checksum;
  if (kept) checksum.emplace();
  ReplacementSink sink(file, checksum ? &*checksum : nullptr);
  try {
    produce(sink);
  } catch (const WriteFailed&) {
    return file.Error();
  }
  if (!file.Write("\r\n")) return file.Error();
  // Nothing may fail once the file has taken the earlier one's place.
  ConvertedDocument document = kept ? ConvertedDocument::ForFile() : ConvertedDocument();
  int readBack = -1;
  const bool committed = file.Commit(kept ? &readBack : nullptr);
  if (!file.Placed()) return file.Error();
  if (placed) *placed = true;
  if (kept) {
    // A FIFO or device cannot be read back: the document is not kept.
    if (readBack >= 0) document.TakeFile(readBack, file.Size() - 2, checksum->Value());
    *kept = readBack >= 0 ? std::move(document) : ConvertedDocument::NotKept();
  }
  return committed ? FileError() : file.Error();
}

std::u16string WithCrLfLineBreaks(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size() + text.size() / 16);
  CrLfLineBreaks().Append(text, true, out);
  return out;
}

}  // namespace quillet
