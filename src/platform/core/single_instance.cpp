#include "platform/core/single_instance.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "platform/core/runtime_folder.h"
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

InstanceLock::InstanceLock(const std::string& name, const std::string& lockDir) {
  // The user id is part of the name: like a session-local mutex, one lock per user, and another
  // user's file in a shared /tmp cannot stand in for ours.
  const std::string path = (lockDir.empty() ? RuntimeFolder() : lockDir) + "/quillmoor-" +
                           std::to_string(::getuid()) + "-" + EncodeFileNamePart(name) + ".lock";
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) {
    std::fprintf(stderr, "instance lock %s: %s\n", path.c_str(), std::strerror(errno));
    return;
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
  if (errno == EWOULDBLOCK) exists_ = true;
  else std::fprintf(stderr, "instance lock %s: %s\n", path.c_str(), std::strerror(errno));
  ::close(fd_);
  fd_ = -1;
}

InstanceLock::~InstanceLock() { Release(); }

void InstanceLock::Release() {
  if (fd_ < 0) return;
  // Closing drops the lock; the file stays, so a waiting opener never locks an unlinked file.
  ::close(fd_);
  fd_ = -1;
}

}  // namespace plat
