// The ring of converting threads. Stretches read wait in a ring of slots to
// be converted, and then to be joined in order; the reader goes no further
// ahead of the joiner than the ring allows. A long ring keeps the workers
// busy while a thread waits for the processor; the reader, once it finds the
// ring full, comes back when a quarter of it is free.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "app/core/engine/document_joiner.h"
#include "app/core/engine/stretch.h"
#include "app/core/engine/stretch_conversion.h"
#include "app/core/engine/stretch_reader.h"

namespace quillet {

class ConvertingRing {
 public:
  // The stretches `ahead`, then the rest of the reader's, are converted by
  // the converter on threads of their own and joined by the joiner in order,
  // on the calling thread.
  ConvertingRing(StretchReader& reader, const StretchConverter& converter, DocumentJoiner& joiner,
                 std::deque<Stretch>& ahead);

  // False, nothing taken, where no thread could be started.
  bool Run();

 private:
  struct Slot {
    Stretch stretch;
    Converted converted;
    std::size_t bytes = 0;  // what converted holds
    bool ready = false;
  };

  bool StartWorkers();
  bool StartReader();
  void Fail();
  bool Takeable() const;
  void Work();
  void Read();
  void JoinInOrder();
  void EndThreads();

  StretchReader& reader_;
  const StretchConverter& converter_;
  DocumentJoiner& joiner_;
  std::deque<Stretch>& ahead_;  // stretches read before the ring, placed first
  const std::size_t workers_;
  const std::size_t window_;
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable toWork_;  // a stretch to take, or the end
  std::condition_variable toJoin_;  // a stretch converted, or the end
  std::condition_variable room_;    // a slot freed
  std::size_t produced_ = 0;  // stretches placed in the ring
  std::size_t taken_ = 0;     // stretches taken by a worker
  std::size_t written_ = 0;   // stretches joined and handed on
  std::size_t idle_ = 0;      // workers waiting for a stretch
  std::size_t waiting_ = 0;   // bytes of the stretches converted and not yet joined
  bool exhausted_ = false;    // every stretch has been placed
  std::exception_ptr failure_;
  bool stop_ = false;
  std::vector<std::thread> threads_;
  std::thread reading_;
};

}  // namespace quillet
