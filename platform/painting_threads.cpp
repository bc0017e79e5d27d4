#include "platform/painting_threads.h"

#include <malloc.h>
#include <sys/resource.h>

#include <QDeadlineTimer>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <memory>

namespace platform {

namespace {

int made = 0;

// Long enough for threads that start at all; a thread that could not start
// never releases its semaphore.
constexpr int kStartMilliseconds = 10000;

}  // namespace

void BoundThreadHeaps() {
  rlimit limit{};
  const bool limited = ::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
  ::mallopt(M_ARENA_MAX, limited ? 1 : 1 + kThreadHeaps);
}

bool StartPaintingThreads() {
  if (made > 0) return true;
  QThreadPool* pool = QThreadPool::globalInstance();
  const int wanted = std::clamp(QThread::idealThreadCount(), 1, kMostPaintingThreads);
  pool->setStackSize(kPaintingThreadStack);
  pool->setExpiryTimeout(-1);
  pool->setMaxThreadCount(wanted);
  // Each task holds its thread until every one has started, so that each
  // starts a thread of its own. Shared: a task may start after this returns.
  struct Start {
    QSemaphore started, go;
  };
  const auto start = std::make_shared<Start>();
  for (int i = 0; i < wanted; ++i)
    pool->start([start] {
      std::free(std::malloc(1));  // the thread's heap, made now
      start->started.release();
      start->go.acquire();
    });
  const QDeadlineTimer deadline(kStartMilliseconds);
  int started = 0;
  while (started < wanted && start->started.tryAcquire(1, static_cast<int>(deadline.remainingTime()))) ++started;
  start->go.release(wanted);
  // A thread that could not start stays counted as busy by the pool, which
  // therefore never starts another: the pool keeps the threads made here.
  made = started;
  return made > 0;
}

int PaintingThreads() { return made; }

}  // namespace platform
