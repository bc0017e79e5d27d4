#include "app/core/engine/converting_ring.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

namespace quillet {

namespace {

// Once the documents of converted stretches that wait to be joined hold
// this much, no worker takes a new stretch but the one the joiner waits for
// (a stretch of the second option can make megabytes). The stretches being
// converted then still land: the wait can reach this plus one stretch's
// document per worker.
constexpr std::size_t kWaitingBytes = 16 << 20;
// A stretch's buffers larger than this are given back once it is joined,
// rather than kept for the next stretch in its slot: the slots keep at most
// this much each.
constexpr std::size_t kKeptBytes = 64 << 10;

std::size_t BytesOf(const Converted& c) {
  return c.bytes.capacity() + c.pretail.capacity() * sizeof(char16_t);
}

}  // namespace

ConvertingRing::ConvertingRing(StretchReader& reader, const StretchConverter& converter,
                               DocumentJoiner& joiner, std::deque<Stretch>& ahead)
    : reader_(reader),
      converter_(converter),
      joiner_(joiner),
      ahead_(ahead),
      workers_(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8)),
      window_(workers_ * 32),
      slots_(window_) {}

bool ConvertingRing::Run() {
  if (!StartWorkers()) return false;
  if (!StartReader()) return false;
  JoinInOrder();
  EndThreads();
  if (failure_) std::rethrow_exception(failure_);
  return true;
}

// A thread that cannot be started, for want of a thread or of the memory
// for its state, leaves the work to those that started, or to the caller:
// what runs short later fails there as every allocation does.
bool ConvertingRing::StartWorkers() {
  threads_.reserve(workers_);
  try {
    for (std::size_t w = 0; w < workers_; ++w) threads_.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  return !threads_.empty();
}

// With no thread to read with, the workers stop, and all is left to the
// caller.
bool ConvertingRing::StartReader() {
  try {
    reading_ = std::thread([this] { Read(); });
  } catch (...) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
      toWork_.notify_all();
    }
    for (std::thread& t : threads_) t.join();
    return false;
  }
  return true;
}

// Keeps the first failure, in any thread, and stops every thread.
void ConvertingRing::Fail() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!failure_) failure_ = std::current_exception();
  stop_ = true;
  toWork_.notify_all();
  toJoin_.notify_all();
  room_.notify_all();
}

// A stretch may be taken once the stretch of its flow before it is done:
// a flow's stretches are converted one after another.
// Nor while the documents waiting to be joined are many, unless the joiner
// waits for this one.
bool ConvertingRing::Takeable() const {
  if (taken_ == produced_) return false;
  if (waiting_ >= kWaitingBytes && taken_ != written_) return false;
  const Stretch& next = slots_[taken_ % window_].stretch;
  return !next.flow || next.flow->next == next.index;
}

// A worker: converts the stretches it takes from the ring, in its slot.
void ConvertingRing::Work() {
  try {
    StretchConverter::Scratch scratch;
    Converted converted;
    Stretch stretch;
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      ++idle_;
      toWork_.wait(lock, [&] { return stop_ || Takeable() || (exhausted_ && taken_ == produced_); });
      --idle_;
      if (stop_ || taken_ == produced_) return;
      const std::size_t k = taken_++;
      std::swap(stretch, slots_[k % window_].stretch);
      if (idle_ > 0 && Takeable()) toWork_.notify_one();
      lock.unlock();
      converter_.Convert(stretch, scratch, converted);
      lock.lock();
      if (stretch.flow) {
        ++stretch.flow->next;  // this worker takes the next one itself if it waits
        stretch.flow.reset();
      }
      if (stop_) return;
      Slot& slot = slots_[k % window_];
      std::swap(slot.converted, converted);
      slot.bytes = BytesOf(slot.converted);
      waiting_ += slot.bytes;
      slot.ready = true;
      if (k == written_) toJoin_.notify_one();
    }
  } catch (...) {
    Fail();
  }
}

// Reads the text and places its stretches in the ring while it has room.
void ConvertingRing::Read() {
  try {
    Stretch next;
    while (true) {
      if (!ahead_.empty()) {
        next = std::move(ahead_.front());
        ahead_.pop_front();
      } else if (!reader_.Next(next)) {
        break;
      }
      std::unique_lock<std::mutex> lock(mutex_);
      room_.wait(lock, [&] { return stop_ || produced_ < written_ + window_; });
      if (stop_) return;
      Slot& slot = slots_[produced_ % window_];
      std::swap(slot.stretch, next);
      slot.ready = false;
      ++produced_;
      if (idle_ > 0) toWork_.notify_one();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    exhausted_ = true;
    toWork_.notify_all();
    toJoin_.notify_all();
  } catch (...) {
    Fail();
  }
}

// Joins the converted stretches in order, here, and hands them on.
void ConvertingRing::JoinInOrder() {
  try {
    while (true) {
      Slot& slot = slots_[written_ % window_];
      {
        std::unique_lock<std::mutex> lock(mutex_);
        toJoin_.wait(lock, [&] { return stop_ || slot.ready || (exhausted_ && written_ == produced_); });
        if (stop_ || !slot.ready) break;
      }
      joiner_.Take(slot.converted);
      if (BytesOf(slot.converted) > kKeptBytes) {
        Converted released;  // assigning an empty string would keep the buffer
        std::swap(slot.converted, released);
      }
      std::lock_guard<std::mutex> lock(mutex_);
      slot.ready = false;
      waiting_ -= slot.bytes;
      ++written_;
      if (written_ + window_ - produced_ >= window_ / 4) room_.notify_one();
      if (idle_ > 0 && Takeable()) toWork_.notify_one();
    }
    bool failed;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      failed = stop_;
    }
    if (!failed) joiner_.Finish(reader_.Read());
  } catch (...) {
    Fail();
  }
}

void ConvertingRing::EndThreads() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    toWork_.notify_all();
    toJoin_.notify_all();
    room_.notify_all();
  }
  reading_.join();
  for (std::thread& t : threads_) t.join();
}

}  // namespace quillet
