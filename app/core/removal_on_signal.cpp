#include "app/core/removal_on_signal.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace quillet {
namespace {

// A handler may only touch lock-free atomics and fixed storage.
struct Slot {
  std::atomic<bool> taken{false};
  std::atomic<bool> armed{false};
  char path[PATH_MAX];
};
constexpr int kSlots = 16;
Slot slots[kSlots];

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void RemoveAndEnd(int signal) {
  const int savedErrno = errno;
  for (Slot& slot : slots)
    if (slot.armed.load()) ::unlink(slot.path);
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

int RemoveOnSignal(const char* path) {
  static std::once_flag installed;
  std::call_once(installed, InstallHandlers);
  if (std::strlen(path) >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    bool expected = false;
    if (!slots[i].taken.compare_exchange_strong(expected, true)) continue;
    std::strcpy(slots[i].path, path);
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
