// File calls on program paths.
#include "platform/fs/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/fs/folder_cache.h"

namespace plat {
namespace {

namespace stdfs = std::filesystem;

// fopen that opens only a regular file (or creates one): a folder, a named pipe or a device is
// refused (EISDIR or EINVAL) without waiting on it. "w" truncates only after the check.
std::FILE* OpenRegularFile(const std::string& osPath, const std::string& mode) {
  // The flags come from the first letter and from a '+' anywhere in the mode: "rb+" gives O_RDWR,
  // "ab" gives O_WRONLY, O_CREAT and O_APPEND. An empty mode falls to the default case and fails
  // with EINVAL.
  int flags = 0;
  bool bTruncate = false;
  const bool bPlus = mode.find('+') != std::string::npos;
  switch (mode.empty() ? '\0' : mode[0]) {
    case 'r': flags = bPlus ? O_RDWR : O_RDONLY; break;
    case 'w': flags = (bPlus ? O_RDWR : O_WRONLY) | O_CREAT; bTruncate = true; break;
    case 'a': flags = (bPlus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: errno = EINVAL; return nullptr;
  }
  // Without O_NONBLOCK, opening a named pipe would wait for its other end before the kind of file
  // could be checked.
  const int fd = ::open(osPath.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    // Set after close, which may change errno itself.
    errno = err;
    return nullptr;
  }
  // Non-blocking mode was wanted for the open alone, so it is taken off before the stream is made.
  const int fdFlags = ::fcntl(fd, F_GETFL);
  if (fdFlags < 0 || ::fcntl(fd, F_SETFL, fdFlags & ~O_NONBLOCK) != 0 || (bTruncate && ::ftruncate(fd, 0) != 0)) {
    ::close(fd);
    return nullptr;
  }
  // fdopen does not truncate for "w", which is why ftruncate ran above. On success the stream owns
  // fd; on failure it must still be closed here.
  std::FILE* file = ::fdopen(fd, mode.c_str());
  if (!file) ::close(fd);
  return file;
}

std::optional<std::string> OsPathOf(const char* path) {
  if (!path) return std::nullopt;
  auto os = ToOsPath(path);
  if (!os) errno = ENOENT;
  return os;
}

// Merges into an existing target folder and overwrites files there. A failed entry clears `ok` but
// the rest are still copied; an error in listing a folder ends that folder's copy.
bool CopyTree(const stdfs::path& from, const stdfs::path& to) {
  std::error_code ec;
  stdfs::create_directory(to, ec);
  if (ec || !stdfs::is_directory(to, ec)) return false;
  bool ok = true;
  stdfs::directory_iterator it(from, ec);
  if (ec) return false;
  for (; it != stdfs::directory_iterator(); it.increment(ec)) {
    if (ec) return false;
    const stdfs::path target = to / it->path().filename();
    const auto status = it->status(ec);  // symbolic links are followed
    if (ec) {
      ok = false;
    } else if (stdfs::is_directory(status)) {
      // The recursive call stands first, so it runs even after an earlier failure.
      ok = CopyTree(it->path(), target) && ok;
    } else if (stdfs::is_regular_file(status)) {
      ok = stdfs::copy_file(it->path(), target, stdfs::copy_options::overwrite_existing, ec) && ok;
    } else {
      ok = false;  // devices, pipes, sockets, dangling links: nothing a project holds
    }
  }
  // A failed increment turns the iterator into the end one, so the loop stops and the error is
  // seen here.
  return ok && !ec;
}

// True when `inner` is `outer` or lies inside it.
bool IsWithin(const stdfs::path& inner, const stdfs::path& outer) {
  // Compared by component, not by text: "/a/bc" is not inside "/a/b", though the string starts
  // with it.
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // the empty name after a trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

}  // namespace

std::FILE* fopen(const char* path, const char* mode) {
  if (!mode) return nullptr;
  const auto os = OsPathOf(path);
  if (!os) return nullptr;
  std::string osMode;
  bool creates = false;
  for (const char* m = mode; *m; ++m) {
    if (*m == 't') continue;
    if (*m == 'w' || *m == 'a') creates = true;
    osMode += *m;
  }
  std::FILE* file = OpenRegularFile(*os, osMode);
  // The open may have added an entry that a cached listing lacks.
  if (file && creates) fs_detail::ForgetFolderOf(*os);
  return file;
}

UniqueFile OpenFile(const char* path, const char* mode) { return UniqueFile(plat::fopen(path, mode)); }

bool SyncFile(UniqueFile& file) {
  if (!file) return false;
  // ferror also catches a write that failed before this flush.
  if (std::fflush(file.get()) != 0 || std::ferror(file.get()) != 0) return false;
  return ::fsync(::fileno(file.get())) == 0;
}

bool CloseFile(UniqueFile& file) {
  if (!file) return true;
  // Read before fclose, after which the stream may not be touched. release() then keeps the
  // deleter from closing it a second time.
  const bool bWriteOk = std::ferror(file.get()) == 0;
  return std::fclose(file.release()) == 0 && bWriteOk;
}

DWORD GetFileAttributes(const char* path) {
  const auto os = OsPathOf(path);
  struct stat st {};
  if (!os || ::stat(os->c_str(), &st) != 0) return INVALID_FILE_ATTRIBUTES;
  return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
}

BOOL CreateDirectory(const char* path) {
  const auto os = OsPathOf(path);
  if (!os || ::mkdir(os->c_str(), 0777) != 0) return 0;
  fs_detail::ForgetFolderOf(*os);
  return 1;
}

BOOL DeleteFile(const char* path) {
  const auto os = OsPathOf(path);
  if (!os || ::unlink(os->c_str()) != 0) return 0;
  fs_detail::ForgetFolderOf(*os);
  return 1;
}

BOOL MoveFileReplace(const char* from, const char* to) {
  const auto osFrom = OsPathOf(from);
  const auto osTo = OsPathOf(to);
  if (!osFrom || !osTo || std::rename(osFrom->c_str(), osTo->c_str()) != 0) return 0;
  // A rename changes two folders, so both listings go.
  fs_detail::ForgetFolderOf(*osFrom);
  fs_detail::ForgetFolderOf(*osTo);
  return 1;
}

bool CopyFolder(const char* from, const char* to) {
  const auto osFrom = OsPathOf(from);
  const auto osTo = OsPathOf(to);
  if (!osFrom || !osTo) return false;
  std::error_code ec;
  // Links and dots are resolved on both sides so that the containment test compares real places.
  // The target may not exist yet, hence the weak form for it.
  const stdfs::path source = stdfs::canonical(*osFrom, ec);
  if (ec || !stdfs::is_directory(source, ec)) return false;
  const stdfs::path target = stdfs::weakly_canonical(*osTo, ec);
  if (ec || IsWithin(target, source)) return false;  // a copy into itself would never end
  const bool ok = CopyTree(source, target);
  // Dropped even after a failed copy, since part of the tree may have been made.
  fs_detail::ForgetAllFolders();
  return ok;
}

bool DeleteFolder(const char* path) {
  const auto os = OsPathOf(path);
  if (!os) return false;
  std::error_code ec;
  // remove_all would also delete a plain file, so anything but a folder is refused first.
  if (!stdfs::is_directory(*os, ec)) return false;
  stdfs::remove_all(*os, ec);
  fs_detail::ForgetAllFolders();
  return !ec;
}

}  // namespace plat
