#include "tests/support/file_locks.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quillet::testing {

std::string LockRefusal(const std::filesystem::path& path) {
  int said[2];
  if (::pipe(said) != 0) return "no pipe";
  // A process of its own, whose locks the caller's do not stand beside.
  // It only makes system calls: the caller may have threads that held
  // malloc's lock at the fork.
  const pid_t child = ::fork();
  if (child == 0) {
    int errors[3] = {0, 0, 0};  // of the opening, the write lock, the read lock
    const int file = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (file < 0) {
      errors[0] = errno;
    } else {
      if (::lockf(file, F_TLOCK, 0) != 0) errors[1] = errno;
      (void)::lockf(file, F_ULOCK, 0);
      struct flock read {};
      read.l_type = F_RDLCK;
      read.l_whence = SEEK_SET;
      if (::fcntl(file, F_SETLK, &read) != 0) errors[2] = errno;
    }
    (void)!::write(said[1], errors, sizeof errors);
    ::_exit(0);
  }
  ::close(said[1]);
  int errors[3] = {-1, 0, 0};
  const bool told = child > 0 && ::read(said[0], errors, sizeof errors) == sizeof errors;
  ::close(said[0]);
  if (child > 0) ::waitpid(child, nullptr, 0);
  if (!told) return "no answer";
  std::string refusal;
  const char* what[3] = {"open: ", "write: ", "read: "};
  for (int i = 0; i < 3; ++i)
    if (errors[i] != 0) refusal += (refusal.empty() ? "" : "; ") + std::string(what[i]) + std::strerror(errors[i]);
  return refusal;
}

}  // namespace quillet::testing
