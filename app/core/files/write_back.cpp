#include "app/core/files/write_back.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "app/core/test_seams.h"

namespace quillet {

namespace {

// Bytes handed over at a time: large enough for the disk to write them
// well, small enough that the sync at the end finds little left.
constexpr std::uint64_t kStep = 8 << 20;
// A virtual disk may hold written bytes in its host's cache until a sync:
// one every so many bytes keeps the last one short (docs/performance.md
// gives the times), while a real disk is not made to flush its cache every
// step.
constexpr std::uint64_t kSyncStep = 64 << 20;

int SystemSync(int fd, off_t offset, off_t bytes, bool durable) {
  if (::sync_file_range(fd, offset, bytes,
                        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) != 0) {
    // A system or file that cannot hand a range over leaves it to the
    // fdatasync; anything else is a failed write.
    if (errno != ENOSYS && errno != EINVAL && errno != ESPIPE && errno != EOPNOTSUPP) return errno;
  }
  return durable && ::fdatasync(fd) != 0 ? errno : 0;
}

}  // namespace

test_seams::Sync test_seams::sync = SystemSync;
std::chrono::milliseconds test_seams::touchEvery = kTouchEvery;

WriteBack::WriteBack(int fd) : fd_(fd) {
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread to be had: the sync at the end does all the work.
  }
}

void WriteBack::Written(std::uint64_t end) {
  if (!thread_.joinable() || end - written_ < kStep) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    written_ = end;
  }
  more_.notify_one();
}

void WriteBack::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  more_.notify_one();
  thread_.join();
}

void WriteBack::Run() {
  std::uint64_t done = 0;
  auto touchAt = std::chrono::steady_clock::now() + test_seams::touchEvery;
  for (;;) {
    std::uint64_t end = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      const bool more = more_.wait_until(lock, touchAt, [&] { return stop_ || written_ > done; });
      if (stop_) return;
      if (!more) {
        // Both times: bindfs leaves a file's times as they were when one
        // of them is to be left as it is.
        (void)::futimens(fd_, nullptr);
        touchAt += test_seams::touchEvery;
        continue;
      }
      end = written_;
    }
    // Writes the range out and waits for it. After a failure nothing more is
    // handed over: the commit fails with it.
    error_ = test_seams::sync(fd_, static_cast<off_t>(done), static_cast<off_t>(end - done),
                              end / kSyncStep != done / kSyncStep);
    if (error_ != 0) return;
    done = end;
  }
}

}  // namespace quillet
