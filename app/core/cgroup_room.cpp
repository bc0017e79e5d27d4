#include "app/core/cgroup_room.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <memory>
#include <mutex>

#include "app/core/test_seams.h"

namespace quillet {

namespace {

constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

// Reads the file into `text`, whole; false where it cannot be read.
bool ReadInto(const std::string& path, std::string& text) {
  text.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::array<char, 4096> chunk;
  ssize_t got = 0;
  while ((got = ::read(fd, chunk.data(), chunk.size())) > 0) text.append(chunk.data(), static_cast<std::size_t>(got));
  ::close(fd);
  return got == 0;
}

// The lines of a text, one at a time.
template <typename Each>
void ForEachLine(std::string_view text, Each each) {
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    if (end == std::string_view::npos) end = text.size();
    each(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
}

// A number of bytes as a cgroup file holds it: digits, or "max" for none
// (kNoLimit), and a line's end.
std::optional<std::uint64_t> BytesIn(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  if (text == "max") return kNoLimit;
  std::uint64_t bytes = 0;
  const auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), bytes);
  if (error != std::errc() || rest != text.data() + text.size()) return std::nullopt;
  return bytes;
}

// The number after "key " on a line of its own (memory.stat).
std::optional<std::uint64_t> StatIn(std::string_view text, std::string_view key) {
  std::optional<std::uint64_t> found;
  ForEachLine(text, [&](std::string_view line) {
    if (!found && line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == ' ') {
      found = BytesIn(line.substr(key.size() + 1));
    }
  });
  return found;
}

// Mountinfo writes a space, a tab, a line's end and a backslash in a path
// as \040, \011, \012 and \134.
std::string Unescaped(std::string_view field) {
  std::string path;
  for (std::size_t at = 0; at < field.size(); ++at) {
    if (field[at] == '\\' && field.size() - at >= 4) {
      int value = 0;
      const auto [rest, error] = std::from_chars(field.data() + at + 1, field.data() + at + 4, value, 8);
      if (error == std::errc() && rest == field.data() + at + 4) {
        path.push_back(static_cast<char>(value));
        at += 3;
        continue;
      }
    }
    path.push_back(field[at]);
  }
  return path;
}

std::vector<std::string_view> Split(std::string_view text, char by) {
  std::vector<std::string_view> parts;
  for (std::size_t at = 0;;) {
    const std::size_t end = text.find(by, at);
    parts.push_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) return parts;
    at = end + 1;
  }
}

bool HasMemoryController(std::string_view list) {
  const std::vector<std::string_view> names = Split(list, ',');
  return std::find(names.begin(), names.end(), "memory") != names.end();
}

// The folders of the cgroup at `path` in the hierarchy mounted by one of the
// mounts that `holds`, from the cgroup's own up to the mount point.
template <typename Holds>
std::vector<std::string> LevelsOf(std::string_view path, std::string_view mountinfo, std::string_view root,
                                  Holds holds) {
  std::vector<std::string> levels;
  ForEachLine(mountinfo, [&](std::string_view line) {
    if (!levels.empty()) return;
    const std::vector<std::string_view> fields = Split(line, ' ');
    // id, parent, device, root, mount point, options, optional fields, "-",
    // file system, source, its options.
    const auto dash = std::find(fields.begin() + std::min<std::size_t>(6, fields.size()), fields.end(), "-");
    if (fields.size() < 6 || fields.end() - dash < 4 || !holds(dash[1], dash[3])) return;
    const std::string mountRoot = Unescaped(fields[3]);
    std::string_view below;  // the cgroup's path below the mount's root
    if (mountRoot == "/") {
      below = path;
    } else if (path.substr(0, mountRoot.size()) == mountRoot &&
               (path.size() == mountRoot.size() || path[mountRoot.size()] == '/')) {
      below = path.substr(mountRoot.size());
    } else {
      return;  // this mount shows another part of the hierarchy
    }
    std::string folder = std::string(root) + Unescaped(fields[4]);
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    levels.push_back(folder);
    for (const std::string_view name : Split(below, '/')) {
      if (name.empty()) continue;
      folder += '/';
      folder += name;
      levels.push_back(folder);
    }
    std::reverse(levels.begin(), levels.end());
  });
  return levels;
}

// The least of the limits that could be read, kNoLimit where none.
std::uint64_t Least(std::initializer_list<std::optional<std::uint64_t>> limits) {
  std::uint64_t least = kNoLimit;
  for (const std::optional<std::uint64_t>& limit : limits) {
    if (limit) least = std::min(least, *limit);
  }
  return least;
}

void Bound(std::optional<std::uint64_t>& left, std::uint64_t limit, std::optional<std::uint64_t> usage) {
  if (limit == kNoLimit || !usage) return;
  const std::uint64_t here = limit > *usage ? limit - *usage : 0;
  left = left ? std::min(*left, here) : here;
}

// What the folders of the process's cgroups were found to be, for the text
// of /proc/self/cgroup under the root they were found under.
struct FoundFolders {
  std::mutex lock;
  std::string root;
  std::string procCgroup;
  std::shared_ptr<const CgroupFolders> folders;
};

}  // namespace

CgroupFolders CgroupFoldersIn(std::string_view procCgroup, std::string_view mountinfo, std::string_view root) {
  CgroupFolders folders;
  ForEachLine(procCgroup, [&](std::string_view line) {
    // hierarchy id, controllers, path (which may hold a ':')
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) return;
    const std::string_view id = line.substr(0, first);
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string_view path = line.substr(second + 1);
    if (id == "0" && controllers.empty() && folders.unified.empty()) {
      folders.unified = LevelsOf(path, mountinfo, root,
                                 [](std::string_view type, std::string_view) { return type == "cgroup2"; });
    } else if (HasMemoryController(controllers) && folders.memory.empty()) {
      folders.memory = LevelsOf(path, mountinfo, root, [](std::string_view type, std::string_view options) {
        return type == "cgroup" && HasMemoryController(options);
      });
    }
  });
  return folders;
}

std::optional<std::uint64_t> CgroupMemoryLeft() {
  static FoundFolders found;
  const std::string root = test_seams::cgroupRoot;
  std::string text;
  const bool readable = ReadInto(root + "/proc/self/cgroup", text);
  std::shared_ptr<const CgroupFolders> folders;
  {
    const std::lock_guard<std::mutex> hold(found.lock);
    if (!found.folders || found.root != root || found.procCgroup != text) {
      std::string mountinfo;
      found.folders = std::make_shared<const CgroupFolders>(
          readable && ReadInto(root + "/proc/self/mountinfo", mountinfo) ? CgroupFoldersIn(text, mountinfo, root)
                                                                          : CgroupFolders{});
      found.root = root;
      found.procCgroup = text;
    }
    folders = found.folders;
  }

  std::optional<std::uint64_t> left;
  const auto read = [&text](const std::string& path) -> std::optional<std::uint64_t> {
    return ReadInto(path, text) ? BytesIn(text) : std::nullopt;
  };
  for (const std::string& folder : folders->unified) {
    const std::uint64_t limit = Least({read(folder + "/memory.max"), read(folder + "/memory.high")});
    if (limit != kNoLimit) Bound(left, limit, read(folder + "/memory.current"));
  }
  for (const std::string& folder : folders->memory) {
    std::optional<std::uint64_t> hierarchical;
    // The limit of every level above, those not mounted here too.
    if (&folder == &folders->memory.front() && ReadInto(folder + "/memory.stat", text)) {
      hierarchical = StatIn(text, "hierarchical_memory_limit");
    }
    const std::uint64_t limit = Least({read(folder + "/memory.limit_in_bytes"), hierarchical});
    if (limit != kNoLimit) Bound(left, limit, read(folder + "/memory.usage_in_bytes"));
  }
  return left;
}

}  // namespace quillet

namespace quillet::test_seams {

std::string cgroupRoot;

}  // namespace quillet::test_seams
