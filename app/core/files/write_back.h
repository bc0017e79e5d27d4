// Hands a file's written bytes to the disk on a thread of its own while more
// are being written, so that the sync before a file takes its place has
// little left to do, and the writer never waits for the disk meanwhile. The
// same thread keeps the file's modification time fresh while its writer
// lives, also while it waits for more to write, so that no later run takes
// the temporary for one a killed run left (left_temporaries.h).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace quillet {

// How often the file is touched while nothing else changes it.
inline constexpr std::chrono::seconds kTouchEvery{60};

class WriteBack {
 public:
  // The descriptor stays the caller's, open until Stop() has returned.
  explicit WriteBack(int fd);
  ~WriteBack() { Stop(); }
  WriteBack(const WriteBack&) = delete;
  WriteBack& operator=(const WriteBack&) = delete;

  // The file's first `end` bytes have been written.
  void Written(std::uint64_t end);
  // Ends the thread, leaving what is not yet on disk to the caller's sync.
  void Stop();
  // The first error (an errno value) the thread's syncs met, 0 if none; read
  // it after Stop(). The system reports a failed write-back once per open
  // file, so a later sync of the same file may well succeed: this one
  // decides.
  int Error() const { return error_; }

 private:
  void Run();

  int fd_;
  std::mutex mutex_;
  std::condition_variable more_;
  std::uint64_t written_ = 0;  // bytes written, to be handed over
  bool stop_ = false;
  int error_ = 0;
  std::thread thread_;  // none where the system gave no thread
};

}  // namespace quillet
