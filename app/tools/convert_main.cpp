// Converts a text file exactly as the replace command does and writes the
// result exactly as pyoutput.rtf is written.
//   quillet-convert --option 1|2 [--utf8] INPUT OUTPUT
// The input is read as the program opens a text file (UTF-8 or code page
// 936); --utf8 reads it as UTF-8 whatever it holds. A regular file that
// changes while it is read is refused before the output is put in place.
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <exception>
#include <string>
#include <system_error>
#include <thread>

#include "app/core/dictionary_table.h"
#include "app/core/engine/conversion.h"
#include "app/core/files/file_error_reason.h"
#include "app/core/files/file_text_source.h"
#include "app/core/files/output_file.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: quillet-convert --option 1|2 [--utf8] INPUT OUTPUT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // A standard stream the caller closed keeps its number held, so that no
  // file the run opens takes it and /dev/stdout (or /dev/stderr) then leads
  // to that file.
  for (int stream = 0; stream <= 2; ++stream)
    if (::fcntl(stream, F_GETFD) < 0 && ::open("/dev/null", O_PATH | O_CLOEXEC) < 0) return 1;
  // A file size limit is reported as a failed write, not a killed process.
  std::signal(SIGXFSZ, SIG_IGN);
  // Under an address-space limit the threads share as many heaps as the
  // room beyond what a run needs can reserve. A heap of a thread's own
  // reserves 64 MiB of address space at a time (128 MiB while it is made),
  // and a thread whose heap cannot be made maps every allocation on its
  // own, so a limit that let more heaps be made failed where a lower one
  // converted. Fewer heaps cost time: threads sharing one wait on its lock
  // (docs/performance.md gives the times).
  constexpr rlim_t kRunNeeds = rlim_t{256} << 20;    // above a run's peak (docs/performance.md)
  constexpr rlim_t kRoomPerHeap = rlim_t{192} << 20;  // its reservation, and what it grows by
  rlimit addressSpace{};
  if (::getrlimit(RLIMIT_AS, &addressSpace) == 0 && addressSpace.rlim_cur != RLIM_INFINITY) {
    const rlim_t limit = addressSpace.rlim_cur;
    const rlim_t heaps = 1 + (limit > kRunNeeds ? (limit - kRunNeeds) / kRoomPerHeap : 0);
    ::mallopt(M_ARENA_MAX, static_cast<int>(std::min<rlim_t>(heaps, 64)));
  }
  int option = 0;
  bool utf8 = false;
  const char* paths[2] = {nullptr, nullptr};
  int pathCount = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--option") == 0 && i + 1 < argc) {
      const std::string value = argv[++i];
      option = value == "1" ? 1 : value == "2" ? 2 : -1;
    } else if (std::strcmp(argv[i], "--utf8") == 0) {
      utf8 = true;
    } else if (pathCount < 2) {
      paths[pathCount++] = argv[i];
    } else {
      return Usage();
    }
  }
  if (option <= 0 || pathCount != 2) return Usage();
  // With too little memory left for libstdc++ to set aside its emergency
  // buffer at start, not even std::bad_alloc could be thrown and the process
  // would abort: a run needs far more than this anyway. Mapped, not taken
  // from malloc, whose thresholds a freed large block would raise.
  constexpr std::size_t kRoomToStart = 1 << 20;
  void* room = ::mmap(nullptr, kRoomToStart, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (room != MAP_FAILED) {
    ::munmap(room, kRoomToStart);
  } else {
    std::fprintf(stderr, "quillet-convert: cannot write %s: %s\n", paths[1], quillet::FileErrorReason(ENOMEM).c_str());
    return 1;
  }

  const auto outputOption =
      option == 1 ? quillet::OutputOption::PinyinFont : quillet::OutputOption::PhoneticField;
  const char* failedPath = paths[1];
  quillet::FileError error;
  try {
    // The table and the conversion are built while the input's encoding is
    // chosen (which may read it through once) and the output file made ready,
    // or here, once it is ready, when no thread can be started.
    quillet::DictionaryTable table;
    std::exception_ptr buildFailure;
    auto buildTable = [&] {
      try {
        quillet::LoadDictionary(table);
        quillet::PrepareConversion(table, outputOption);
      } catch (...) {
        buildFailure = std::current_exception();
      }
    };
    std::jthread build;
    try {
      build = std::jthread(buildTable);
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    quillet::FileTextSource source(paths[0], utf8 ? quillet::FileTextSource::Encoding::kUtf8
                                                  : quillet::FileTextSource::Encoding::kByRule);
    if (source.Error()) {
      std::fprintf(stderr, "quillet-convert: cannot read %s: %s\n", paths[0],
                   quillet::FileErrorReason(source.Error()).c_str());
      return 1;
    }
    error = quillet::WriteOutputFile(paths[1], [&](quillet::DocumentSink& sink) {
      if (build.joinable()) build.join();
      else buildTable();
      if (buildFailure) std::rethrow_exception(buildFailure);
      quillet::Convert(table, source, outputOption, sink);
    }, nullptr, quillet::FileReplacement::NoReader::Wait, nullptr, &source.Opened());
  } catch (const quillet::InputReadError& failure) {
    failedPath = paths[0];
    error = failure.Error();
  } catch (const std::bad_alloc&) {
    error = quillet::FileError::System(ENOMEM);
  } catch (const std::system_error& failure) {
    // A thread that cannot be started: no memory left for its stack.
    if (failure.code() != std::errc::resource_unavailable_try_again) throw;
    error = quillet::FileError::System(ENOMEM);
  }
  if (error) {
    std::fprintf(stderr, "quillet-convert: cannot %s %s: %s\n", failedPath == paths[0] ? "read" : "write",
                 failedPath, quillet::FileErrorReason(error).c_str());
    return 1;
  }
  // The file is complete: what is left in memory goes with the process.
  std::fflush(stderr);
  std::_Exit(0);
}
