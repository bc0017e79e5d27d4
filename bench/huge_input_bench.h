// An input of over 2 GiB: read whole, in bounded memory.
#pragma once

#include <filesystem>

// Writes a text of over 2 GiB (the novel over and over) in each encoding
// into `dir`, reads and decodes it in this process's child, counting its
// units, then has quillet-convert convert the UTF-8 one into /dev/null under
// a limit on its address space; prints what it measured and removes the
// files. Returns the exit status for main.
int HugeInputBench(const std::filesystem::path& novelPath, const std::filesystem::path& tools,
                   const std::filesystem::path& dir);
