// Reading what the memory cgroups leave the process: from made-up cgroup
// files, and in a cgroup the test makes where the machine lets it.
#include "app/core/cgroup_room.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "app/core/memory_room.h"
#include "app/core/test_seams.h"
#include "tests/support/test_support.h"

namespace quillet {
namespace {

constexpr std::uint64_t kMiB = 1 << 20;
// A file the reader cannot read: a folder stands in its name (root reads a
// file of mode 000).
constexpr const char* kUnreadable = nullptr;

struct MadeUpFile {
  const char* path;  // below the made-up root
  const char* text;
};

// Writes the files below a folder of its own and points the reader at it
// while it lives.
class MadeUpSystem {
 public:
  // The root is set last, once the files are there. It is shared by the whole test program, so
  // only one such system may live at a time: the first to go would clear the path for the other.
  MadeUpSystem(std::string_view procCgroup, std::string_view mountinfo, std::initializer_list<MadeUpFile> files) {
    Write("proc/self/cgroup", procCgroup);
    Write("proc/self/mountinfo", mountinfo);
    for (const MadeUpFile& file : files) Write(file.path, file.text);
    test_seams::cgroupRoot = folder_.Path().string();
  }
  // Runs before folder_ is destroyed, so the reader is not left pointing at a folder that is gone.
  ~MadeUpSystem() { test_seams::cgroupRoot.clear(); }

  // Makes the folders on the way and replaces what a file held, which lets a test change a value
  // between two calls. The null of kUnreadable makes a folder instead, from which no value can be
  // read.
  void Write(const std::filesystem::path& path, const char* text) {
    const std::filesystem::path at = folder_ / path;
    std::filesystem::create_directories(at.parent_path());
    if (text == kUnreadable) {
      std::filesystem::create_directory(at);
    } else {
      std::ofstream(at) << text;
    }
  }
  void Write(const std::filesystem::path& path, std::string_view text) { Write(path, std::string(text).c_str()); }

 private:
  testing::TemporaryFolder folder_{"quillet-cgroup"};
};

// The fourth field is the part of the hierarchy that is mounted, the fifth the place where: here
// all of it, at /sys/fs/cgroup. Cases that change these two check how a cgroup's path becomes a
// folder.
constexpr const char* kUnifiedMount = "30 23 0:26 / /sys/fs/cgroup rw,nosuid,nodev - cgroup2 cgroup2 rw,nsdelegate\n";
// A v1 machine: the memory controller's hierarchy beside others, and the
// unified one without it.
constexpr const char* kV1Mounts =
    "32 23 0:29 / /sys/fs/cgroup ro - tmpfs tmpfs ro,mode=755\n"
    "33 32 0:30 / /sys/fs/cgroup/cpu rw,relatime shared:8 - cgroup cgroup rw,cpu\n"
    "36 32 0:33 / /sys/fs/cgroup/memory rw,relatime shared:11 - cgroup cgroup rw,memory\n"
    "42 32 0:39 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
// The process is in /grp/leaf for memory but at "/" for cpu and in the unified hierarchy, so a
// path taken from the wrong line would miss the leaf's limits.
constexpr const char* kV1Cgroup = "4:memory:/grp/leaf\n1:cpu:/\n0::/\n";
constexpr const char* kV1NoLimit = "9223372036854771712\n";  // what v1 shows for none

// The expected value is the least of limit minus usage over the levels. With a child of 500 MiB
// using 20 and its parent of 100 MiB using 90, 480 and 10 are left, so the answer is 10. Where
// memory.high is below memory.max it is the limit: 100 less 30 gives 70, not 170.
TEST(CgroupMemoryLeft, IsTheTightestLimitLessUsageAlongThePath) {
  const struct {
    const char* what;
    const char* procCgroup;
    const char* mountinfo;
    // The arrays behind these lists live as long as `cases`, since the entries are initialised in
    // place; a copy of an entry does not keep them alive.
    std::initializer_list<MadeUpFile> files;
    // Empty means that no bound was found, 0 that nothing is left: 120 MiB used of 100 gives 0,
    // not an unsigned number wrapped round. A level whose usage cannot be read is passed over, so
    // the 10 MiB limit at /p/c does not count and 300 less 100 at /p gives 200.
    std::optional<std::uint64_t> left;
  } cases[] = {
      {"v2, a service's limit; the slice above and the root bound nothing",
       "0::/app.slice/q.service\n",
       kUnifiedMount,
       {{"sys/fs/cgroup/app.slice/q.service/memory.max", "104857600\n"},
        {"sys/fs/cgroup/app.slice/q.service/memory.high", "max\n"},
        {"sys/fs/cgroup/app.slice/q.service/memory.current", "52428800\n"},
        {"sys/fs/cgroup/app.slice/memory.max", "max\n"},
        {"sys/fs/cgroup/app.slice/memory.high", "max\n"},
        {"sys/fs/cgroup/app.slice/memory.current", "9000000000\n"},
        {"sys/fs/cgroup/memory.current", "9000000000\n"}},
       50 * kMiB},
      {"v2, memory.high below memory.max",
       "0::/q\n",
       kUnifiedMount,
       {{"sys/fs/cgroup/q/memory.max", "209715200\n"},
        {"sys/fs/cgroup/q/memory.high", "104857600\n"},
        {"sys/fs/cgroup/q/memory.current", "31457280\n"}},
       70 * kMiB},
      {"v2, a parent with less left than its child",
       "0::/p/c\n",
       kUnifiedMount,
       {{"sys/fs/cgroup/p/c/memory.max", "524288000\n"},
        {"sys/fs/cgroup/p/c/memory.current", "20971520\n"},
        {"sys/fs/cgroup/p/memory.max", "104857600\n"},
        {"sys/fs/cgroup/p/memory.current", "94371840\n"}},
       10 * kMiB},
      {"v2, \"max\" under a bounded parent",
       "0::/p/c\n",
       kUnifiedMount,
       {{"sys/fs/cgroup/p/c/memory.max", "max\n"},
        {"sys/fs/cgroup/p/c/memory.high", "max\n"},
        {"sys/fs/cgroup/p/c/memory.current", "20971520\n"},
        {"sys/fs/cgroup/p/memory.max", "104857600\n"},
        {"sys/fs/cgroup/p/memory.current", "41943040\n"}},
       60 * kMiB},
      {"v2, \"max\" everywhere",
       "0::/p/c\n",
       kUnifiedMount,
       {{"sys/fs/cgroup/p/c/memory.max", "max\n"},
        {"sys/fs/cgroup/p/c/memory.high", "max\n"},
        {"sys/fs/cgroup/p/c/memory.current", "20971520\n"},
        {"sys/fs/cgroup/p/memory.max", "max\n"},
        {"sys/fs/cgroup/p/memory.current", "41943040\n"}},
       std::nullopt},
      {"v2, usage beyond the limit",
       "0::/q\n",
       kUnifiedMount,
       {{"sys/fs/cgroup/q/memory.max", "104857600\n"}, {"sys/fs/cgroup/q/memory.current", "125829120\n"}},
       0},
      {"v2, a level whose limit or usage cannot be read bounds nothing",
       "0::/p/c/d\n",
       kUnifiedMount,
       {{"sys/fs/cgroup/p/c/d/memory.max", kUnreadable},
        {"sys/fs/cgroup/p/c/d/memory.high", "max\n"},
        {"sys/fs/cgroup/p/c/d/memory.current", "1048576\n"},
        {"sys/fs/cgroup/p/c/memory.max", "10485760\n"},
        {"sys/fs/cgroup/p/c/memory.current", kUnreadable},
        {"sys/fs/cgroup/p/memory.max", "314572800\n"},
        {"sys/fs/cgroup/p/memory.high", kUnreadable},
        {"sys/fs/cgroup/p/memory.current", "104857600\n"}},
       200 * kMiB},
      {"v2, a limit that is no number",
       "0::/q\n",
       kUnifiedMount,
       {{"sys/fs/cgroup/q/memory.max", "lots\n"}, {"sys/fs/cgroup/q/memory.current", "1048576\n"}},
       std::nullopt},
      {"v2, a container that sees its cgroup as \"/\" at the mount",
       "0::/\n",
       kUnifiedMount,
       {{"sys/fs/cgroup/memory.max", "268435456\n"}, {"sys/fs/cgroup/memory.current", "58720256\n"}},
       200 * kMiB},
      {"v2, a mount of a part of the hierarchy, at a path with a space",
       "0::/docker/abc/inner\n",
       "30 23 0:26 /docker/abc /run/cg\\040two rw - cgroup2 cgroup2 rw\n",
       {{"run/cg two/inner/memory.max", "max\n"},
        {"run/cg two/inner/memory.current", "10485760\n"},
        {"run/cg two/memory.max", "104857600\n"},
        {"run/cg two/memory.current", "20971520\n"}},
       80 * kMiB},
      {"v2, the cgroup outside what is mounted",
       "0::/mine\n",
       "30 23 0:26 /other /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
       {{"sys/fs/cgroup/mine/memory.max", "10485760\n"}, {"sys/fs/cgroup/mine/memory.current", "0\n"}},
       std::nullopt},
      {"v1, the limit of a level above the mount, from hierarchical_memory_limit",
       kV1Cgroup,
       kV1Mounts,
       {{"sys/fs/cgroup/memory/grp/leaf/memory.limit_in_bytes", kV1NoLimit},
        {"sys/fs/cgroup/memory/grp/leaf/memory.usage_in_bytes", "10485760\n"},
        {"sys/fs/cgroup/memory/grp/leaf/memory.stat",
         "cache 0\nrss 10485760\nhierarchical_memory_limit 104857600\nhierarchical_memsw_limit 9223372036854771712\n"},
        {"sys/fs/cgroup/memory/grp/memory.limit_in_bytes", kV1NoLimit},
        {"sys/fs/cgroup/memory/grp/memory.usage_in_bytes", "10485760\n"},
        {"sys/fs/cgroup/memory/memory.limit_in_bytes", kV1NoLimit},
        {"sys/fs/cgroup/memory/memory.usage_in_bytes", "9000000000\n"},
        {"sys/fs/cgroup/unified/memory.pressure", "some avg10=0.00\n"}},
       90 * kMiB},
      {"v1, a parent whose other children use most of its limit",
       kV1Cgroup,
       kV1Mounts,
       {{"sys/fs/cgroup/memory/grp/leaf/memory.limit_in_bytes", "524288000\n"},
        {"sys/fs/cgroup/memory/grp/leaf/memory.usage_in_bytes", "20971520\n"},
        {"sys/fs/cgroup/memory/grp/leaf/memory.stat", "hierarchical_memory_limit 104857600\n"},
        {"sys/fs/cgroup/memory/grp/memory.limit_in_bytes", "104857600\n"},
        {"sys/fs/cgroup/memory/grp/memory.usage_in_bytes", "73400320\n"},
        {"sys/fs/cgroup/memory/memory.limit_in_bytes", kV1NoLimit},
        {"sys/fs/cgroup/memory/memory.usage_in_bytes", "9000000000\n"}},
       30 * kMiB},
      {"v1, usage beyond the limit; an unreadable memory.stat",
       kV1Cgroup,
       kV1Mounts,
       {{"sys/fs/cgroup/memory/grp/leaf/memory.limit_in_bytes", "52428800\n"},
        {"sys/fs/cgroup/memory/grp/leaf/memory.usage_in_bytes", "53477376\n"},
        {"sys/fs/cgroup/memory/grp/leaf/memory.stat", kUnreadable}},
       0},
      {"no /proc/self/cgroup", "", kUnifiedMount, {}, std::nullopt},
  };
  // In v1 the limit in memory.stat counts too: 100 MiB there less the leaf's 10 gives 90, although
  // the limit files show none. A parent may still be tighter: 100 less the 70 it uses gives 30,
  // where the leaf's own 20 would leave 80.
  for (const auto& c : cases) {
    // Each case has a system of its own, gone at the end of the turn. In the case of a partial
    // mount, /docker/abc is mounted at "/run/cg two" (the space written as \040), so
    // /docker/abc/inner is the folder "inner" below it.
    const MadeUpSystem system(c.procCgroup, c.mountinfo, c.files);
    EXPECT_EQ(CgroupMemoryLeft(), c.left) << c.what;
    // Every check of room asks MemoryRoom, which the cgroup bounds.
    if (c.left) {
      // At most, not equal: the cgroup is an upper bound, and the room may be smaller for another
      // reason.
      EXPECT_LE(MemoryRoom(), c.left) << c.what;
    }
  }
}

// Only where the files are is kept: their values are read at each call, and
// a process moved to another cgroup reads that one's.
TEST(CgroupMemoryLeft, ReadsTheFilesAtEachCallAndFollowsTheProcessToAnotherCgroup) {
  // The files of both cgroups are there from the start, so the move to /b is a change of
  // proc/self/cgroup alone.
  MadeUpSystem system("0::/a\n", kUnifiedMount,
                      {{"sys/fs/cgroup/a/memory.max", "104857600\n"},
                       {"sys/fs/cgroup/a/memory.current", "10485760\n"},
                       {"sys/fs/cgroup/b/memory.max", "52428800\n"},
                       {"sys/fs/cgroup/b/memory.current", "10485760\n"}});
  EXPECT_EQ(CgroupMemoryLeft(), 90 * kMiB);
  system.Write("sys/fs/cgroup/a/memory.current", "73400320\n");
  // 100 MiB less the 70 now used; a usage kept from the first call would still give 90.
  EXPECT_EQ(CgroupMemoryLeft(), 30 * kMiB);
  system.Write("proc/self/cgroup", "0::/b\n");
  // 50 MiB less 10, from the files of /b; reading on in /a would give 30.
  EXPECT_EQ(CgroupMemoryLeft(), 40 * kMiB);
}

// The file's first line, in bytes; none where it cannot be read.
std::optional<std::uint64_t> BytesOf(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::uint64_t bytes = 0;
  if (!(file >> bytes)) return std::nullopt;
  return bytes;
}

// A cgroup the test makes below the process's own (v1) or below a cgroup2
// one that hands the memory controller to its children, and removes again.
class RealCgroup {
 public:
  // Tries the possible parents in order and stops at the first where mkdir works. Where none does,
  // path_ stays empty, Made() is false and the test skips.
  RealCgroup() {
    const std::string own = testing::ReadFileBytes("/proc/self/cgroup");
    const std::string mounts = testing::ReadFileBytes("/proc/self/mountinfo");
    const CgroupFolders folders = CgroupFoldersIn(own, mounts, "");
    const std::string name = "/quillet-test-" + std::to_string(::getpid());
    std::vector<std::pair<std::string, const char*>> parents;  // and the limit's file
    // A cgroup2 cgroup with processes of its own hands no controller down,
    // but the root of the hierarchy may.
    if (!folders.unified.empty()) {
      for (const std::string& parent : {folders.unified.front(), folders.unified.back()}) {
        // Lists the controllers handed to the children; without memory among them, a new child
        // would have no memory.max to write.
        const std::string handed = testing::ReadFileBytes(parent + "/cgroup.subtree_control");
        if (handed.find("memory") != std::string::npos) parents.emplace_back(parent, "memory.max");
      }
    }
    if (!folders.memory.empty()) parents.emplace_back(folders.memory.front(), "memory.limit_in_bytes");
    for (const auto& [parent, limitFile] : parents) {
      const std::string path = parent + name;
      if (::mkdir(path.c_str(), 0755) != 0) continue;
      path_ = path;
      limitFile_ = limitFile;
      usageFile_ = limitFile_ == std::string("memory.max") ? "memory.current" : "memory.usage_in_bytes";
      return;
    }
  }
  ~RealCgroup() {
    if (!path_.empty()) {
      // rmdir removes a cgroup although its files are still listed, but not while a process is in
      // it, so the child must have been waited for by then.
      EXPECT_EQ(::rmdir(path_.c_str()), 0) << path_ << ": " << std::strerror(errno);
    }
  }
  bool Made() const { return !path_.empty(); }
  bool Limit(std::uint64_t bytes) const {
    std::ofstream(path_ + "/" + limitFile_) << bytes;
    // Read back because the kernel may refuse a value or round it to whole pages. The stream above
    // is a temporary, closed and so written before this line.
    return BytesOf(path_ + "/" + limitFile_) == bytes;
  }
  bool Enter() const {
    std::ofstream file(path_ + "/cgroup.procs");
    // Flushed at once, so that a refused move shows in the stream's state, which is the answer.
    file << ::getpid() << std::flush;
    return static_cast<bool>(file);
  }
  std::optional<std::uint64_t> Usage() const { return BytesOf(path_ + "/" + usageFile_); }

 private:
  std::string path_, limitFile_, usageFile_;
};

// In a child moved into a cgroup of 256 MiB: the room is that less what the
// child uses there, and falls by what it then touches.
TEST(CgroupMemoryLeft, InACgroupTheTestMakesTheRoomIsItsLimitLessItsUsage) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a cgroup needs root";
  const RealCgroup cgroup;
  if (!cgroup.Made()) {
    GTEST_SKIP() << "no memory controller to make a cgroup in (v1, or cgroup2 handing memory to children): "
                 << testing::ReadFileBytes("/proc/self/cgroup");
  }
  constexpr std::uint64_t kLimit = 256 * kMiB, kTouched = 64 * kMiB, kSlack = 4 * kMiB;
  ASSERT_TRUE(cgroup.Limit(kLimit));
  (void)CgroupMemoryLeft();  // the parent's folders found, which the child must not keep
  // The child does the measuring, so the test program itself stays outside the limit. It reports
  // by its exit status, since what it changes in its own memory does not reach the parent.
  const pid_t child = ::fork();
  if (child == 0) {
    // Gathers the result of all the checks. The child leaves by _exit, so the cgroup's destructor
    // does not run in it.
    bool ok = cgroup.Enter();
    const auto near = [&](const char* what, std::optional<std::uint64_t> room, std::uint64_t expected) {
      // The slack is added on both sides, as subtracting it could wrap below 0: with 250 MiB
      // expected, 246 to 254 pass.
      const bool close = room && *room + kSlack >= expected && *room <= expected + kSlack;
      if (!close) {
        std::fprintf(stderr, "%s: %lld MiB, expected about %lld MiB\n", what,
                     room ? static_cast<long long>(*room / kMiB) : -1LL, static_cast<long long>(expected / kMiB));
      }
      ok = ok && close;
    };
    const std::optional<std::uint64_t> used = cgroup.Usage();
    // With less than 128 MiB used, the 64 touched later still fit in the 256, and the expected
    // values below cannot wrap.
    ok = ok && used && *used < kLimit / 2;
    near("the cgroup's room", CgroupMemoryLeft(), kLimit - used.value_or(0));
    near("MemoryRoom", MemoryRoom(), kLimit - used.value_or(0));
    void* touched = ::mmap(nullptr, kTouched, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ok = ok && touched != MAP_FAILED;
    // Mapped pages count as used only once they are written to, so the memory is filled.
    if (touched != MAP_FAILED) std::memset(touched, 1, kTouched);
    near("MemoryRoom after 64 MiB touched", MemoryRoom(), kLimit - used.value_or(0) - kTouched);
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child ended by a signal, as when the cgroup runs out of memory, did not exit by itself and
  // fails here too.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
}  // namespace quillet
