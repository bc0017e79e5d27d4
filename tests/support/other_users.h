// What tests that need root use to act as other users, in namespaces of
// their own: child processes that become another user (or change their
// limits) without touching the test's own process, and mounts that only
// the test sees.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>

namespace quillet::testing {

// The user nobody, whose links and files tests make through child processes.
constexpr uid_t kNobody = 65534;

// What `work` says when run in a child process, which may change its limits
// or its user without touching the test's own; "hung" where an alarm ended
// it, "killed by signal N" where another signal did.
std::string InChild(const std::function<std::string()>& work);

// Makes a symbolic link at `at` to `leadsTo` as `owner` (in a child process
// that becomes that user, unless it is the test's own); empty, or what went
// wrong.
std::string LinkAs(uid_t owner, const std::string& leadsTo, const std::filesystem::path& at);

// A mount namespace of the calling thread's own, in which tmpfs stands over
// `folder` (0755, root's) and no mount reaches the system's: the files made
// there are the test's alone and go with the namespace. The thread, and the
// child processes it starts meanwhile, are in it while the object lives;
// then the thread is back where it was, in its working folder. Needs root.
class PrivateMounts {
 public:
  explicit PrivateMounts(const std::filesystem::path& folder);
  ~PrivateMounts();
  PrivateMounts(const PrivateMounts&) = delete;
  PrivateMounts& operator=(const PrivateMounts&) = delete;
  // Empty where the namespace and the mount were made, else why not.
  const std::string& Failure() const { return failure_; }

 private:
  int earlier_ = -1;  // the namespace the thread was in
  int working_ = -1;  // and its working folder there
  std::string failure_;
};

}  // namespace quillet::testing
