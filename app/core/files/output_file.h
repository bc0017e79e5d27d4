// Where the converted text goes and how it is written.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "app/core/engine/document_sink.h"
#include "app/core/files/converted_document.h"
#include "app/core/files/file_error.h"
#include "app/core/files/file_replacement.h"

namespace quillet {

inline constexpr char16_t kOutputFileName[] = u"pyoutput.rtf";

// OutputDir, or the program's folder when it is empty, joined to the file
// name with exactly one separator; nothing else about the folder is changed.
std::u16string OutputPath(std::u16string_view outputDir, const std::filesystem::path& programDir);

std::filesystem::path ToFsPath(std::u16string_view path);
std::u16string FromFsPath(const std::filesystem::path& path);

// Replaces the file with the given bytes, whole or not at all (see
// FileReplacement). Returns why it failed; none on success.
FileError WriteFileBytes(const std::filesystem::path& path, std::string_view bytes);

// pyoutput.rtf: the text followed by CR LF, in code page 936.
FileError WriteOutputFile(const std::filesystem::path& path, std::u16string_view outText);

// pyoutput.rtf written as a document comes: `produce` hands the document to
// the sink it is given, and CR LF follows; the earlier file is replaced only
// once the new one is complete. Returns why the file could not be written;
// none on success. On success `kept`, if given, receives the
// document, to be read back from the finished file (NotKept, when the path
// is a FIFO or device, written into directly). `noReader` says what a FIFO
// without a reader gets. `placed`, if given, tells whether the new document
// stands at the path: it can, with kPlacedUnfinished returned, where the
// earlier file could not be removed or the folder synced afterwards (`kept`
// is then filled as on success). `input`: the file the document is made from, not
// to be written into in place (see FileReplacement). `stopped`, if given,
// ends every wait for a FIFO's or device's reader, and is looked at once more
// just before the new file takes the earlier one's place
// (FileReplacement::StopWhen).
FileError WriteOutputFile(const std::filesystem::path& path,
                          const std::function<void(DocumentSink&)>& produce,
                          ConvertedDocument* kept = nullptr,
                          FileReplacement::NoReader noReader = FileReplacement::NoReader::Wait,
                          bool* placed = nullptr, const struct stat* input = nullptr,
                          std::function<bool()> stopped = {});

// Editor text with every line break (CR LF, lone CR, lone LF) as CR LF, the
// form in which the editor hands its text over.
std::u16string WithCrLfLineBreaks(std::u16string_view text);

}  // namespace quillet
