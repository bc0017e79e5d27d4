#include "app/core/files/kept_attributes.h"

#include <acl/libacl.h>
#include <attr/libattr.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "app/core/files/temporary_name.h"

namespace quillet {
namespace {

// The user's own attributes; the system's (the ACL, copied with the
// permissions), the security modules' (a label the folder gives, a
// program's capabilities) and root's trusted ones are not the document's,
// nor is the record that a run left on a file as its temporary.
int IsUsers(const char* name, struct error_context*) {
  return std::strncmp(name, "user.", 5) == 0 && std::strcmp(name, kTemporaryRecord) != 0;
}

// Where only the permission bits can be given: as an access control list
// made from them, so that no entry the folder's default list gave the new
// file stays.
void SetListFromMode(int file, mode_t mode) {
  if (acl_t list = acl_from_mode(mode)) {
    (void)acl_set_fd(file, list);
    acl_free(list);
  }
}

}  // namespace

void KeepAttributes(int earlier, int replacement) {
  struct stat status {}, created {};
  if (::fstat(earlier, &status) != 0 || ::fstat(replacement, &created) != 0) return;
  // Owner and group first: a change of owner may clear permission bits.
  if ((created.st_uid != status.st_uid || created.st_gid != status.st_gid) &&
      ::fchown(replacement, status.st_uid, status.st_gid) != 0)
    (void)::fchown(replacement, static_cast<uid_t>(-1), status.st_gid);
  // The ACL carries the permission bits; where the earlier file has named
  // users or groups, the group's bits of its mode are the ACL's mask, which
  // as plain bits would widen what the owning group may.
  const mode_t mode = status.st_mode & 0777;
  if (perm_copy_fd(nullptr, earlier, nullptr, replacement, nullptr) != 0) SetListFromMode(replacement, mode);
  // And the bits as such, which agree with the list: a FUSE mount (bindfs)
  // goes on showing the bits it cached when only the list is set, and a
  // file system without lists keeps nothing else.
  (void)::fchmod(replacement, mode);
  (void)attr_copy_fd(nullptr, earlier, nullptr, replacement, IsUsers, nullptr);
}

}  // namespace quillet
