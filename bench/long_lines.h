// Whole runs of quillet-convert on single lines of every shape that no border
// used to cut, 1,000,000 and 4,000,000 characters long, in both options:
// wall time, peak memory, and time per character against the novel with
// its line breaks.
#pragma once

#include <filesystem>
#include <string>

// novelWall[option]: the novel's wall time with its line breaks, in seconds.
void BenchLongLines(const std::filesystem::path& convert, const std::filesystem::path& dir,
                    const std::u16string& novel, const double novelWall[3], int runs);
