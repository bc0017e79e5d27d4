// Why a file could not be read or written, in words a Chinese user reads.
#pragma once

#include <string>

#include "app/core/files/file_error.h"

namespace quillet {

// The reason for an errno value, in Chinese (UTF-8), for the line that follows
// a failure message and its path. A value without a Chinese text of its own
// gives its number and the system's text within a Chinese sentence.
std::string FileErrorReason(int errorNumber);

// The words for an error of any kind, as quillet-convert prints them and the
// main window shows them after its own first line; empty for none.
std::string FileErrorReason(const FileError& error);

}  // namespace quillet
