// A file the user names to be read, opened by one gate wherever the program
// reads one: quillet-convert's input, and the text or RTF file that the
// desktop program opens. Its path is walked one name at a time as an output
// path is (path_walk.h), so that a link the system's protected_symlinks
// rule would not follow is not followed here either, whether or not the
// system has that rule on: another user's link in a shared sticky folder
// would hand whatever root may read to the document that user then reads.
#pragma once

#include <sys/stat.h>

#include <filesystem>

#include "app/core/files/descriptor.h"
#include "app/core/files/file_error.h"

namespace quillet {

struct InputFile {
  Descriptor fd;          // open for reading; not open where `error` says why
  struct stat opened {};  // what was opened
  FileError error;
};

// Opens the file at `path` for reading, with `flags` added (O_NONBLOCK: a
// FIFO without a writer does not hold the opening). What the walk reached
// is opened at its name in the folder the walk opened. Refused without
// opening anything: a path with a link, among the folders or at its end,
// that lies in a folder every user may write into that has the sticky bit
// and belongs neither to the caller nor to that folder's owner
// (kSharedFolderInputLink); a socket (kSocketInput); a folder (EISDIR); a
// stream that is closed (EBADF). Where something else has come to the name
// between the walk and the opening, the error says what came: nothing
// (ENOENT), a socket, a folder, or a link (kInputChanged).
InputFile OpenInputFile(const std::filesystem::path& path, int flags = 0);

}  // namespace quillet
