#include "app/core/files/path_walk.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <climits>
#include <deque>
#include <string_view>
#include <system_error>

#include "app/core/test_seams.h"

namespace quillet {
namespace {

// As many links as the system follows in one path.
constexpr int kMostLinks = 40;

// Whether the proc file system's entry is /proc/self or /proc/thread-self:
// the system makes them for whoever looks, leading to the looker's own
// folders, whatever owner they show (in a user namespace that does not map
// the system's root, the overflow user 65534).
bool IsOwnProcLink(int folder, const std::string& name) {
  return (name == "self" || name == "thread-self") && IsProcRoot(folder);
}

// The user that an owner outside a user namespace's map shows as.
constexpr uid_t kOverflowUser = 65534;

// Whether an owner that shows as 65534 is that user: only where every id is
// mapped, in the initial user namespace. Elsewhere 65534 stands for every
// owner the namespace does not map: two such owners may be one user or two,
// which the system tells by their real ids and the namespace cannot show,
// so they are taken for two. Without /proc to tell, 65534 is taken for
// such an owner.
bool IsMappedOwner(uid_t owner) {
  if (owner != kOverflowUser) return true;
  const Descriptor map(::open("/proc/self/uid_map", O_RDONLY | O_CLOEXEC));
  char text[128] = {};
  if (!map.IsOpen() || ::read(map.Get(), text, sizeof text - 1) <= 0) return false;
  unsigned long inside = 1, outside = 1, count = 0;
  int end = 0;
  return std::sscanf(text, "%lu %lu %lu %n", &inside, &outside, &count, &end) == 3 && text[end] == '\0' &&
         inside == 0 && outside == 0 && count == 4294967295UL;
}

// Whether the system's protected_symlinks rule would refuse to follow the
// link, which the folder holds: one in a folder every user may write into
// that has the sticky bit (as /tmp), that belongs neither to the follower
// nor to the folder's owner. The walk follows links itself, so the system
// never applies the rule to them.
bool IsSharedFolderLink(int folder, const struct stat& link) {
  if (link.st_uid == ::geteuid()) return false;
  struct stat holder {};
  if (::fstat(folder, &holder) != 0) return true;
  const mode_t shared = S_ISVTX | S_IWOTH;
  if ((holder.st_mode & shared) != shared) return false;
  return holder.st_uid != link.st_uid || !IsMappedOwner(holder.st_uid);
}

// The names of a path in order, each to be opened in turn: ".." stays, for
// the walk to follow from the folder it has reached, whatever link led
// there. A path that ends with a slash ends with "." (it must be a folder).
std::deque<std::string> NamesToFollow(std::string_view path) {
  std::deque<std::string> names;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (!name.empty()) names.emplace_back(name);
    if (slash != std::string_view::npos && path.empty()) names.emplace_back(".");
  }
  if (names.empty()) names.emplace_back(".");  // "/"
  return names;
}

std::string Joined(std::string text, const std::deque<std::string>& names) {
  for (const std::string& name : names) text.append("/").append(name);
  return text;
}

class Walk {
 public:
  explicit Walk(WalkedPath& walked) : walked_(walked) {}

  void Run(const std::filesystem::path& path) {
    const std::string& text = path.native();
    if (text.empty()) {
      walked_.error = ENOENT;
      return;
    }
    std::deque<std::string> names = NamesToFollow(text);
    if (!Start(text.front() == '/', walked_.folder)) return;
    if (const int error = Folders(walked_.folder, names); error != 0) {
      walked_.error = error;
      Settle();
      return;
    }
    walked_.name = names.front();
    Descriptor entry(::openat(walked_.folder.Get(), walked_.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    walked_.exists = entry.IsOpen() && ::fstat(entry.Get(), &walked_.standing) == 0;
    if (!walked_.exists) {
      walked_.error = errno == ENOENT ? 0 : errno;
      if (walked_.error == 0 && OnProc(walked_.folder.Get())) Closed();  // a descriptor that is closed
      Settle();
      return;
    }
    Descriptor folder(::fcntl(walked_.folder.Get(), F_DUPFD_CLOEXEC, 0));
    std::string name = walked_.name;
    struct stat at = walked_.standing;
    // Follows the last name's links: each one's text is walked from the
    // folder that holds it.
    afterName_ = true;
    while (S_ISLNK(at.st_mode) && !OnProc(folder.Get())) {
      std::string target;
      if (!Link(folder.Get(), at) || !Read(entry.Get(), target)) return Unreached(errno);
      names = NamesToFollow(target);
      Named(target, names);
      if (target.front() == '/' && !Start(true, folder)) return Unreached(errno);
      if (const int error = Folders(folder, names); error != 0) return Unreached(error);
      name = names.front();
      entry = Descriptor(::openat(folder.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
      if (!entry.IsOpen() || ::fstat(entry.Get(), &at) != 0) {
        const int error = errno;
        if (error == ENOENT && OnProc(folder.Get())) Closed();
        return Unreached(error);
      }
    }
    walked_.reached = true;
    if (OnProc(folder.Get())) Proc(folder.Get(), name, at);
    else walked_.end = at;
    walked_.endFolder = std::move(folder);
    walked_.endName = name;
    Settle();
  }

 private:
  // The walk starts at the root, or at the working folder.
  bool Start(bool root, Descriptor& folder) {
    folder = Descriptor(::open(root ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.IsOpen()) walked_.error = errno;
    if (root) text_.assign(1, '/');
    else if (text_.empty()) text_ = std::filesystem::current_path(ignored_).native();
    return folder.IsOpen();
  }

  // Walks the folders among the names until the last name is left: each
  // link among them followed, its text put in its place.
  int Folders(Descriptor& folder, std::deque<std::string>& names) {
    while (names.size() > 1) {
      const std::string name = std::move(names.front());
      names.pop_front();
      if (name == ".") continue;
      if (name == "..") {
        if (const std::size_t slash = text_.rfind('/'); slash != std::string::npos) text_.resize(slash ? slash : 1);
        folder = Descriptor(::openat(folder.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!folder.IsOpen()) return errno;
        continue;
      }
      Descriptor entry(::openat(folder.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
      struct stat at {};
      if (!entry.IsOpen() || ::fstat(entry.Get(), &at) != 0) return errno;
      if (S_ISDIR(at.st_mode)) {
        if (!text_.empty()) text_ = (text_ == "/" ? "" : text_) + "/" + name;
        folder = std::move(entry);
        continue;
      }
      if (!S_ISLNK(at.st_mode)) return ENOTDIR;
      const bool proc = OnProc(folder.Get());
      if (!Link(folder.Get(), at, proc && IsOwnProcLink(folder.Get(), name))) return ELOOP;
      std::string target;
      if (proc) {
        // A link of the proc file system (/proc/self, a process's cwd)
        // stands for what the process holds: the system follows it.
        (void)Read(entry.Get(), target);
        Descriptor followed(::openat(folder.Get(), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!followed.IsOpen()) return errno;
        folder = std::move(followed);
        text_ = target.starts_with('/') ? target : text_.empty() ? "" : text_ + "/" + target;
        continue;
      }
      if (!Read(entry.Get(), target)) return errno;
      std::deque<std::string> linked = NamesToFollow(target);
      names.insert(names.begin(), linked.begin(), linked.end());
      Named(target, names);
      if (target.front() == '/' && !Start(true, folder)) return walked_.error;
    }
    return 0;
  }

  // Counts a link on the way, which the folder holds, and notes whose it
  // is: unless it is known to be the caller's own, its owner, and whether
  // the system would refuse to follow it there; false past kMostLinks.
  bool Link(int folder, const struct stat& link, bool own = false) {
    if (!own && link.st_uid != ::geteuid() && link.st_uid != 0) walked_.foreignLink = true;
    if (!own && IsSharedFolderLink(folder, link))
      (afterName_ ? walked_.sharedFolderLinkAfterName : walked_.sharedFolderLinkOnTheWay) = true;
    if (++links_ > kMostLinks) errno = ELOOP;
    return links_ <= kMostLinks;
  }

  // A link's text, read from the link that was opened (and looked at),
  // whatever may stand at its name now; false (errno set) when there is none.
  static bool Read(int link, std::string& target) {
    char buffer[PATH_MAX];
    const ssize_t size = ::readlinkat(link, "", buffer, sizeof buffer);
    if (size <= 0) {
      if (size == 0) errno = ENOENT;
      return false;
    }
    target.assign(buffer, static_cast<std::size_t>(size));
    return true;
  }

  // Whether the link's text, and what follows it in the path, names a
  // descriptor: it decides where no proc file system is there to follow.
  void Named(const std::string& target, const std::deque<std::string>& rest) {
    if (target.front() != '/' && text_.empty()) return;
    const StreamPath named = DescriptorByName(Joined(target.front() == '/' ? "" : text_, rest));
    if (named.found) byName_ = named;
  }

  // An entry of the proc file system: a process's descriptor where the
  // folder is one's fd folder; nothing there is a file of its own.
  void Proc(int folder, const std::string& name, const struct stat& entry) {
    StreamPath& stream = walked_.stream;
    stream.found = true;
    // The process's user owns its entries, as a link's owner does (its
    // entries show root where it may not be inspected: its status tells);
    // the caller's own are its own, whatever user they show.
    const DescriptorFolder whose = WhoseDescriptorFolder(folder);
    const bool own = whose.found && whose.own;
    if (S_ISLNK(entry.st_mode)) {
      (void)Link(folder, entry, own);
      if (::fstatat(folder, name.c_str(), &walked_.end, 0) != 0) walked_.end = entry;
    } else {
      walked_.end = entry;
    }
    if (whose.found && !own && whose.user != ::geteuid() && whose.user != 0) walked_.foreignLink = true;
    if (own) stream.own = DescriptorNumber(name);
    stream.closed = stream.own >= 0 && IsClosedDescriptor(stream.own);
  }

  void Closed() {
    walked_.stream.found = true;
    walked_.stream.closed = true;
  }

  // The last name's links lead nowhere, for the reason given.
  void Unreached(int error) {
    walked_.unreached = error;
    Settle();
  }

  // Where no proc file system was reached, a descriptor named by a link's
  // text decides.
  void Settle() {
    if (!walked_.stream.found && byName_.found) walked_.stream = byName_;
  }

  WalkedPath& walked_;
  std::string text_;  // the current folder's path as the names give it; empty when unknown
  int links_ = 0;
  bool afterName_ = false;  // the links followed now are the last name's
  StreamPath byName_;
  std::error_code ignored_;
};

int SystemOpenAt(int folder, const char* name, int flags) { return ::openat(folder, name, flags); }

}  // namespace

test_seams::OpenAt test_seams::openAt = SystemOpenAt;

WalkedPath WalkPath(const std::filesystem::path& path) {
  WalkedPath walked;
  Walk(walked).Run(path);
  return walked;
}

int OpenReached(const WalkedPath& walk, int flags) {
  const int follow = OnProc(walk.endFolder.Get()) ? 0 : O_NOFOLLOW;
  return test_seams::openAt(walk.endFolder.Get(), walk.endName.c_str(), flags | follow | O_CLOEXEC | O_NOCTTY);
}

}  // namespace quillet
