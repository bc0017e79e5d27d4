/*
 * Forks, runs the program in the child, and has wait4 collect both its exit status and its
 * resource usage.
 */
#include "bench/whole_run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

WholeRun Spawn(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    execvp(args[0], args.data());
    // Reached only if execvp fails; the parent then sees status 127 and reports the run as not ok.
    _exit(127);
  }
  if (pid < 0) return {};  // no process to be had: not ok
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  WholeRun run;
  run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.processor = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                  usage.ru_stime.tv_usec / 1e6;
  // Linux gives ru_maxrss in kilobytes, so 51,200 becomes 50 MB.
  run.peakMb = usage.ru_maxrss / 1024.0;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}
