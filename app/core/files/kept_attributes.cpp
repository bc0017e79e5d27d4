#include "app/core/files/kept_attributes.h"

#include <acl/libacl.h>
#include <attr/libattr.h>
#include <unistd.h>

#include <cstring>

namespace quillet {
namespace {

// The user's own attributes; the system's (the ACL, copied with the
// permissions), the security modules' (a label the folder gives, a
// program's capabilities) and root's trusted ones are not the document's.
int IsUsers(const char* name, struct error_context*) { return std::strncmp(name, "user.", 5) == 0; }

}  // namespace

void KeepAttributes(int earlier, const struct stat& status, int replacement) {
  // Owner and group first: a change of owner may clear permission bits.
  struct stat created {};
  if (::fstat(replacement, &created) == 0 && (created.st_uid != status.st_uid || created.st_gid != status.st_gid) &&
      ::fchown(replacement, status.st_uid, status.st_gid) != 0)
    (void)::fchown(replacement, static_cast<uid_t>(-1), status.st_gid);
  // The ACL carries the permission bits; where the earlier file has named
  // users or groups, the group's bits of its mode are the ACL's mask, which
  // as plain bits would widen what the owning group may.
  if (earlier < 0 || perm_copy_fd(nullptr, earlier, nullptr, replacement, nullptr) != 0)
    (void)::fchmod(replacement, status.st_mode & 0777);
  if (earlier >= 0) (void)attr_copy_fd(nullptr, earlier, nullptr, replacement, IsUsers, nullptr);
}

}  // namespace quillet
