// Why a file could not be read or written, in words a Chinese user reads.
#pragma once

#include <string>

namespace quillet {

// The reason for an errno value, in Chinese (UTF-8), for the line that follows
// a failure message and its path. A value without a Chinese text of its own
// keeps the system's text.
std::string FileErrorReason(int errorNumber);

// Why a file is not written at a path that holds a socket, or a FIFO or
// device that came there while the file was being written: it is left as it
// is.
std::string NotAFileReason();

// Why a device, a FIFO or a process's stream that a link of another user
// (not root) leads to is not written into.
std::string ForeignLinkReason();

// Why a regular file is not replaced when it cannot be opened to read its
// access control list and extended attributes (no descriptor left, a file
// its user may write but not read), which the new file would not have:
// the error number's reason within.
std::string UnreadableAttributesReason(int errorNumber);

// Why a regular file or FIFO that another user put in a world-writable
// folder with the sticky bit (such as /tmp) is neither replaced nor
// written into: the document would be theirs.
std::string SharedFolderFileReason();

// Why a stream named by a link's text (/dev/fd/N, /proc/<pid>/fd/N) is not
// written into where there is no proc file system to open it anew by:
// another process's, or one this process holds open only for reading.
std::string NoProcStreamReason();

// Why the document is not written into a stream, FIFO or device that is the
// very file it is converted from.
std::string InputIsOutputReason();

// Why nothing is written into a FIFO that no program reads.
std::string NoReaderReason();

// Why a socket is not read as a text file (opening one fails with ENXIO).
std::string SocketReason();

// A reason within a sentence: without its full stop.
std::string WithinSentence(std::string reason);

}  // namespace quillet
