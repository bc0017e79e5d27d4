/*
 * Measures how input of over 2 GiB is read and converted, by repeating the novel into a temporary
 * file, once per encoding. Each measured step runs in a forked child, so its time and peak memory
 * are its own, and a pipe brings back the number of units it read. That number is checked against
 * the count worked out from one copy.
 */
#include "bench/huge_input_bench.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "app/core/files/file_text_source.h"
#include "app/core/files/output_file.h"
#include "app/core/text/codepage936.h"
#include "app/core/text/utf8.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// 2 GiB plus 64 MiB is 2,214,592,512 bytes, more than a signed 32-bit count can hold.
constexpr std::uint64_t kOver2GiB = (std::uint64_t{2} << 30) + (64 << 20);
// The address space quillet-convert may take for that input.
constexpr rlim_t kAddressSpaceLimit = rlim_t{2} << 30;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// `copy` written over and over until the file holds over 2 GiB; the number
// of copies.
std::uint64_t WriteRepeated(const fs::path& path, const std::string& copy) {
  std::ofstream out(path, std::ios::binary);
  std::uint64_t copies = 0;
  // `copy` must not be empty, or size would never grow and the loop would not end. Whole copies
  // are written, so the file may pass the limit by part of one.
  for (std::uint64_t size = 0; size < kOver2GiB; size += copy.size(), ++copies)
    out.write(copy.data(), static_cast<std::streamsize>(copy.size()));
  // Closing flushes the last buffered bytes, so the test below also catches a write that fails
  // only then.
  out.close();
  return out ? copies : 0;  // a disk that filled up: no copies to count
}

struct Measured {
  double wall = 0;
  double peakMb = 0;
  // Stays -1 when the pipe or the fork failed, and is -1 too for a child ended by a signal.
  int status = -1;
  std::uint64_t units = 0;  // as the child reports it
};

// Runs `work` in a child; it returns its exit status and may write a number
// back.
template <typename Work>
Measured InChild(Work&& work) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return {};
  // Flushed before the fork, so the child does not inherit text still waiting to be printed.
  std::fflush(stdout);
  const auto start = Clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    std::uint64_t units = 0;
    const int status = work(units);
    (void)!::write(pipeEnds[1], &units, sizeof units);
    ::_exit(status);
  }
  ::close(pipeEnds[1]);
  if (child < 0) {
    ::close(pipeEnds[0]);
    return {};
  }
  // The read waits for the child's number or for the pipe's last write end to close. After a
  // successful execl nothing is written, so it returns at that program's end and units stays 0.
  Measured measured;
  (void)!::read(pipeEnds[0], &measured.units, sizeof measured.units);
  ::close(pipeEnds[0]);
  int status = 0;
  // wait4 fills in the usage of this one child, so an earlier child's higher peak cannot show up
  // here.
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  measured.wall = Seconds(start);
  // Linux gives ru_maxrss in KiB, so 51,200 becomes 50.
  measured.peakMb = usage.ru_maxrss / 1024.0;
  measured.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return measured;
}

}  // namespace

int HugeInputBench(const fs::path& novelPath, const fs::path& tools, const fs::path& dir) {
  std::ifstream in(novelPath, std::ios::binary);
  std::string novel((std::istreambuf_iterator<char>(in)), {});
  if (novel.empty()) return 1;
  // Without a final line break, the last line of one copy would run into the first line of the
  // next, and the units would no longer be a plain multiple.
  if (novel.back() != '\n') novel.push_back('\n');
  const std::u16string text = quillet::FromUtf8(novel);
  // The expected total is this times the copies: with 1,000 units a copy, 3 copies must read as
  // 3,000.
  const std::uint64_t unitsPerCopy = quillet::WithCrLfLineBreaks(text).size();
  const struct {
    const char* name;
    quillet::FileTextSource::Encoding encoding;
    std::string copy;
  } inputs[] = {
      {"UTF-8", quillet::FileTextSource::Encoding::kUtf8, novel},
      {"code page 936", quillet::FileTextSource::Encoding::kCodePage936, quillet::EncodeCp936(text)},
  };
  std::printf("input of over 2 GiB (the novel over and over), read and decoded in blocks:\n");
  for (const auto& input : inputs) {
    // Both encodings use the same path, and the file is removed after each, so only one huge file
    // is on the disk at a time.
    const fs::path path = dir / "huge.txt";
    const std::uint64_t copies = WriteRepeated(path, input.copy);
    if (copies == 0) {
      std::printf("  %s: the input could not be written to %s\n", input.name, path.c_str());
      fs::remove(path);
      continue;
    }
    const Measured read = InChild([&](std::uint64_t& units) {
      quillet::FileTextSource source(path, input.encoding);
      std::u16string block;
      while (source.Read(block)) {
        units += block.size();
        // Emptied once counted, so no unit is counted twice and the text does not pile up in
        // memory.
        block.clear();
      }
      return 0;
    });
    std::printf("  %s, %.2f GiB: %.1f s, %llu units (%s), %.0f MB at the peak\n", input.name,
                static_cast<double>(fs::file_size(path)) / (1 << 30), read.wall,
                static_cast<unsigned long long>(read.units),
                read.units == copies * unitsPerCopy ? "every one" : "NOT all", read.peakMb);
    // Only the UTF-8 file goes on to the converter, which is run with --utf8.
    if (input.encoding == quillet::FileTextSource::Encoding::kUtf8) {
      const std::string convert = (tools / "quillet-convert").string();
      const Measured run = InChild([&](std::uint64_t&) {
        // The limit stays in force across execl. At 2 GiB it is smaller than the input, so a
        // converter that held the whole file in memory would fail.
        const rlimit limit{kAddressSpaceLimit, kAddressSpaceLimit};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) return 126;
        ::execl(convert.c_str(), convert.c_str(), "--option", "1", "--utf8", path.c_str(), "/dev/null",
                static_cast<char*>(nullptr));
        // Reached only if execl failed. 126 and 127 tell a limit that was refused from a program
        // that did not start.
        return 127;
      });
      std::printf("  quillet-convert --option 1 --utf8 of it into /dev/null, address space limited to %llu MB: "
                  "exit %d, %.1f s, %.0f MB at the peak\n",
                  static_cast<unsigned long long>(kAddressSpaceLimit >> 20), run.status, run.wall, run.peakMb);
    }
    fs::remove(path);
  }
  return 0;
}
