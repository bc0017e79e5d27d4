#include "app/core/files/removal_on_signal.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace quillet {
namespace {

// A file as the handler compares it.
struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
};

// A handler may only touch lock-free atomics and fixed storage. `files`
// counts the identities written (before it is raised) that the name may
// lead to.
struct Slot {
  std::atomic<bool> taken{false};
  std::atomic<bool> armed{false};
  int folder = -1;
  char name[NAME_MAX + 1];
  Identity identities[2];
  std::atomic<int> files{0};
};
constexpr int kSlots = 16;
Slot slots[kSlots];

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void RemoveAndEnd(int signal) {
  const int savedErrno = errno;
  for (Slot& slot : slots) {
    if (!slot.armed.load()) continue;
    struct stat named {};
    if (::fstatat(slot.folder, slot.name, &named, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const int files = slot.files.load();
    for (int i = 0; i < files; ++i) {
      if (named.st_dev != slot.identities[i].device || named.st_ino != slot.identities[i].inode) continue;
      ::unlinkat(slot.folder, slot.name, 0);
      break;
    }
  }
  // SA_RESETHAND has put the default action back; the signal is blocked
  // until this handler returns, and then ends the process.
  ::raise(signal);
  errno = savedErrno;
}

void InstallHandlers() {
  for (int signal : kSignals) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0) continue;
    // A program that handles or ignores the signal itself keeps doing so.
    if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = RemoveAndEnd;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace

int RemoveOnSignal(int folder, const char* name, const struct stat& file) {
  // Each time: a signal whose action was put back to the default since
  // (as a child process may do) gets the handler again.
  InstallHandlers();
  if (std::strlen(name) > NAME_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    bool expected = false;
    if (!slots[i].taken.compare_exchange_strong(expected, true)) continue;
    slots[i].folder = folder;
    std::strcpy(slots[i].name, name);
    slots[i].identities[0] = {file.st_dev, file.st_ino};
    slots[i].files.store(1);
    slots[i].armed.store(true);
    return i;
  }
  return -1;
}

void AlsoRemove(int ticket, const struct stat& file) {
  if (ticket < 0 || ticket >= kSlots || slots[ticket].files.load() != 1) return;
  slots[ticket].identities[1] = {file.st_dev, file.st_ino};
  slots[ticket].files.store(2);
}

void Forget(int ticket) {
  if (ticket < 0 || ticket >= kSlots) return;
  slots[ticket].armed.store(false);
  slots[ticket].files.store(0);
  slots[ticket].taken.store(false);
}

int RemoveIfSame(int folder, const char* name, const struct stat& file) {
  struct stat named {};
  if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 1 : -1;
  if (named.st_dev != file.st_dev || named.st_ino != file.st_ino) return 1;
  if (::unlinkat(folder, name, 0) == 0) return 0;
  return errno == ENOENT ? 1 : -1;
}

}  // namespace quillet
