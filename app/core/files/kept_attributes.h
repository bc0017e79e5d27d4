// What a file that replaces another keeps of it: owner and group,
// permissions with their access control list, and the user's extended
// attributes (user.*, but for a temporary's record), each where the process
// may give it.
#pragma once

namespace quillet {

// Gives the file open as `replacement` what the earlier file had, the file
// open as `earlier` (for reading), the permission bits set as such too.
// What the process may not give, or the file system cannot hold (some FAT
// mounts, ramfs), is left as it is: the replacement still gets its bytes.
void KeepAttributes(int earlier, int replacement);

}  // namespace quillet
