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

// A handler may only touch lock-free atomics and fixed storage.
struct Slot {
  std::atomic<bool> taken{false};
  std::atomic<bool> armed{false};
  int folder = -1;
  char name[NAME_MAX + 1];
};
constexpr int kSlots = 16;
Slot slots[kSlots];

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void RemoveAndEnd(int signal) {
  const int savedErrno = errno;
  for (Slot& slot : slots)
    if (slot.armed.load()) ::unlinkat(slot.folder, slot.name, 0);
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

int RemoveOnSignal(int folder, const char* name) {
  // Each time: a signal whose action was put back to the default since
  // (as a child process may do) gets the handler again.
  InstallHandlers();
  if (std::strlen(name) > NAME_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    bool expected = false;
    if (!slots[i].taken.compare_exchange_strong(expected, true)) continue;
    slots[i].folder = folder;
    std::strcpy(slots[i].name, name);
    slots[i].armed.store(true);
    return i;
  }
  return -1;
}

void Forget(int ticket) {
  if (ticket < 0 || ticket >= kSlots) return;
  slots[ticket].armed.store(false);
  slots[ticket].taken.store(false);
}

}  // namespace quillet
