#include "platform/core/single_instance.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

// Letters, digits, '-' and '_' stay; every other byte (Shift-JIS bytes, '/', '.', '%') becomes
// "%XX", so the name is one file name in the folder and different names stay different.
std::string EncodeLockName(const std::string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_') {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::string DefaultLockDir() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat st{};
  if (runtime && runtime[0] == '/' && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode)) return runtime;
  return "/tmp";
}

}  // namespace

InstanceLock::InstanceLock(const std::string& name, const std::string& lockDir) {
  // The user id is part of the name: like a session-local mutex, one lock per user, and another
  // user's file in a shared /tmp cannot stand in for ours.
  const std::string path = (lockDir.empty() ? DefaultLockDir() : lockDir) + "/quillmoor-" +
                           std::to_string(::getuid()) + "-" + EncodeLockName(name) + ".lock";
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
