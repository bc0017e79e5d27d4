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

// Why nothing is written into a FIFO that no program reads.
std::string NoReaderReason();

}  // namespace quillet
