/*
 * Runs test steps as another user in a forked child, and gives a thread mounts of its own. LinkAs
 * hands its work to InChild, which brings the work's string back through a pipe, or names the
 * signal that ended the child. PrivateMounts stands apart: its constructor enters the namespace,
 * its destructor leaves it.
 */
#include "tests/support/other_users.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace quillet::testing {

std::string InChild(const std::function<std::string()>& work) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    const std::string report = work();
    for (std::size_t at = 0; at < report.size();) {
      const ssize_t n = ::write(pipeEnds[1], report.data() + at, report.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  std::string report;
  char buffer[4096];
  // Read to end of file before waitpid: with a report larger than the pipe holds, the child would
  // block in write while the parent waited for its exit.
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeEnds[0]);
  if (child < 0) return "no child";
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) return "hung";
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return report;
}

std::string LinkAs(uid_t owner, const std::string& leadsTo, const std::filesystem::path& at) {
  return InChild([&] {
    // The group goes first, since setuid away from root gives up the right to change it. The same
    // number serves as group id.
    if (owner != ::geteuid() && (::setgid(owner) != 0 || ::setuid(owner) != 0)) return std::string("no user");
    return ::symlink(leadsTo.c_str(), at.c_str()) == 0 ? std::string() : "no link at " + at.string();
  });
}

// Each step runs only if those before it succeeded. The mounts turn private before tmpfs is
// mounted, since a new namespace keeps shared propagation and the mount could reach the system's.
PrivateMounts::PrivateMounts(const std::filesystem::path& folder)
    : earlier_(::open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC)),
      working_(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)) {
  if (earlier_ < 0) failure_ = "no /proc/self/ns/mnt";
  else if (::unshare(CLONE_NEWNS) != 0) failure_ = std::string("no mount namespace: ") + std::strerror(errno);
  else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) failure_ = "mounts not made private";
  else if (::mount("none", folder.c_str(), "tmpfs", 0, "mode=0755") != 0) failure_ = "no tmpfs";
}

PrivateMounts::~PrivateMounts() {
  // Going back takes the thread to the root folder: it is taken back to its
  // working folder too.
  if (earlier_ >= 0) {
    (void)::setns(earlier_, CLONE_NEWNS);
    ::close(earlier_);
  }
  if (working_ >= 0) {
    (void)::fchdir(working_);
    ::close(working_);
  }
}

}  // namespace quillet::testing
