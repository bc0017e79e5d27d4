// Whether another process may lock a file, as a word processor locks the
// document it opens for editing.
#pragma once

#include <filesystem>
#include <string>

namespace quillet::testing {

// What keeps another process from locking the whole file at `path` without
// waiting, for writing as lockf() does and for reading: "write: " and
// "read: " with the system's reasons; empty where nothing does.
std::string LockRefusal(const std::filesystem::path& path);

}  // namespace quillet::testing
