// The current folder and the textual path functions: full path, relative path, path tests.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/fs/files.h"
#include "platform/fs/path_parts.h"
#include "platform/text/sjis.h"

namespace plat {
namespace {

using namespace fs_detail;

// Windows buffer rules: the length written without the terminator, or the size needed with it
// when the buffer is too small.
DWORD CopyOut(const std::string& text, DWORD size, char* buffer) {
  // For "\home" needed is 6: a buffer of 6 gets the text and the result is 5, while a buffer of 5
  // stays untouched and the result is 6.
  const auto needed = static_cast<DWORD>(text.size() + 1);
  if (!buffer || size < needed) return needed;
  std::memcpy(buffer, text.c_str(), needed);
  return needed - 1;
}

std::optional<std::string> CurrentOsFolder() {
  std::vector<char> buffer(256);
  while (!::getcwd(buffer.data(), buffer.size())) {
    // ERANGE means the buffer was too short, so it doubles from 256 bytes; the limit keeps the
    // loop from growing without end.
    if (errno != ERANGE || buffer.size() > (1u << 20)) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
  return std::string(buffer.data());
}

std::optional<std::string> CurrentFolder() {
  const auto os = CurrentOsFolder();
  if (!os) return std::nullopt;
  return FromOsPath(*os);
}

// The folder part used to compare: a file's own name is not part of it.
std::size_t FolderDepth(const PathParts& parts, DWORD attributes) {
  // "\a\b\c.txt" has depth 2 as a file and 3 as a folder.
  if (attributes & FILE_ATTRIBUTE_DIRECTORY || parts.names.empty()) return parts.names.size();
  return parts.names.size() - 1;
}

bool SameRoot(const PathParts& a, const PathParts& b) {
  if (a.root != b.root) return false;
  // Drive letters match without regard to case, so "c:" and "C:" are one root.
  return a.root != PathRoot::kDrive || SameName(std::string_view(&a.drive, 1), std::string_view(&b.drive, 1));
}

}  // namespace

DWORD GetCurrentDirectory(DWORD size, char* buffer) {
  const auto folder = CurrentFolder();
  // 0 also when the folder's name has no program form (see FromOsPath).
  return folder ? CopyOut(*folder, size, buffer) : 0;
}

BOOL SetCurrentDirectory(const char* path) {
  const auto os = path ? ToOsPath(path) : std::nullopt;
  // The current folder belongs to the process, so relative paths change for all threads.
  return os && ::chdir(os->c_str()) == 0;
}

DWORD GetFullPathName(const char* path, DWORD size, char* buffer) {
  if (!path || !*path) return 0;
  PathParts parts = SplitPath(path);
  // Works on text alone, so the path need not exist. In "\home\me", "..\x\" becomes the names
  // home, me, .., x and comes out as "\home\x\".
  if (parts.root == PathRoot::kNone) {
    const auto folder = CurrentFolder();
    if (!folder) return 0;
    PathParts full = SplitPath(*folder);
    full.names.insert(full.names.end(), parts.names.begin(), parts.names.end());
    full.trailingSeparator = parts.trailingSeparator;
    parts = std::move(full);
  }
  ResolveDots(parts);
  return CopyOut(JoinPath(parts), size, buffer);
}

bool PathIsRelative(const char* path) {
  if (!path || !*path) return true;
  if (IsSeparator(path[0])) return false;
  // A lead byte starts a double-byte character and so cannot be a drive letter. For a
  // one-character path path[1] is the terminator.
  return IsSjisLeadByte(static_cast<unsigned char>(path[0])) || path[1] != ':';
}

bool PathIsDirectory(const char* path) {
  const DWORD attributes = GetFileAttributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

BOOL PathRelativePathTo(char* out, const char* from, DWORD fromAttr, const char* to, DWORD toAttr) {
  if (!out) return 0;
  // Emptied first, so most failures leave an empty string and not old text.
  out[0] = '\0';
  if (!from || !to) return 0;
  const PathParts source = SplitPath(from);
  const PathParts target = SplitPath(to);
  if (!SameRoot(source, target)) return 0;

  // From file "\a\b\f.txt" to file "\a\c\g.txt" both depths are 2 and one name is common, which
  // gives "..\c\g.txt". Dots in the inputs are compared as plain names.
  const std::size_t sourceDepth = FolderDepth(source, fromAttr);
  const std::size_t targetDepth = FolderDepth(target, toAttr);
  std::size_t common = 0;
  while (common < sourceDepth && common < targetDepth &&
         SameName(source.names[common], target.names[common])) {
    ++common;
  }
  if (common == 0 && source.root == PathRoot::kNone) return 0;  // two relative paths with nothing in common

  std::string result;
  for (std::size_t i = common; i < sourceDepth; ++i) {
    if (i != common) result.push_back('\\');
    result.append(2, '.');
  }
  // Nothing to climb: a file in the same folder becomes ".\g.txt", and the same folder becomes
  // ".".
  if (result.empty()) result.push_back('.');
  // Runs to the end of the names and not to targetDepth, so a target file's own name is added.
  for (std::size_t i = common; i < target.names.size(); ++i) {
    result += '\\';
    result += target.names[i];
  }
  // The longest result is 259 characters, which leaves room for the terminator.
  if (result.size() >= static_cast<std::size_t>(MAX_PATH)) return 0;
  std::memcpy(out, result.c_str(), result.size() + 1);
  return 1;
}

}  // namespace plat
