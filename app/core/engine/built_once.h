// A value built at its first use by whichever thread comes first, as
// std::call_once builds one, but safe for a build that throws: call_once
// runs the build inside pthread_once, and glibc unwinds an exception out of
// that only by loading its unwinder then, aborting the process when memory
// has run out for it (std::bad_alloc would end the program, not the run).
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

namespace quillet {

template <typename T>
class BuiltOnce {
 public:
  // `build` gives a std::unique_ptr<T>; should it throw, the next use tries
  // again.
  template <typename Build>
  const T& Get(Build&& build) const {
    if (const T* ready = ready_.load(std::memory_order_acquire)) return *ready;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!value_) {
      value_ = build();
      ready_.store(value_.get(), std::memory_order_release);
    }
    return *value_;
  }

 private:
  mutable std::mutex mutex_;
  mutable std::unique_ptr<T> value_;
  mutable std::atomic<const T*> ready_{nullptr};
};

}  // namespace quillet
