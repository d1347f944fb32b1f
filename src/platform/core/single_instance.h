// The named single-instance mutex: an flock on a lock file in the user's runtime folder
// ($XDG_RUNTIME_DIR, else /tmp), "quillmoor-<uid>-<name>.lock", where the Shift-JIS name keeps its
// ASCII letters, digits, '-' and '_' and every other byte is written as %XX (so it never leaves the
// folder). The lock is dropped when the holder ends, however it ends.
#pragma once
#include <string>

namespace plat {

class InstanceLock {
 public:
  // name: Shift-JIS. lockDir: empty = the default folder. When the lock file cannot be opened, the
  // reason goes to stderr and AlreadyExists is false (the program may run).
  explicit InstanceLock(const std::string& name, const std::string& lockDir = {});
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  // true when another holder (this or another process) had the lock already.
  bool AlreadyExists() const { return exists_; }
  void Release();

 private:
  int fd_ = -1;
  bool exists_ = false;
};

}  // namespace plat
