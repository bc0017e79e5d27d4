// One whole run of a program, as the benchmark times it.
#pragma once

#include <string>
#include <vector>

struct WholeRun {
  double wall = 0;       // s
  double processor = 0;  // user + system, s
  double peakMb = 0;     // resident, MB
  bool ok = false;
};

// Runs a program (looked up on the PATH) to its end, its output thrown away.
WholeRun Spawn(const std::vector<std::string>& argv);
