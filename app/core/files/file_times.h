// File times as the system keeps them, compared to the nanosecond: what
// tells a file written since from the one that was read or kept.
#pragma once

#include <ctime>

namespace quillet {

inline bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace quillet
