// Program paths taken apart: root and components, split only on separators that are not the trail
// byte of a double-byte character.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace plat::fs_detail {

enum class PathRoot {
  kNone,   // relative
  kSlash,  // "\..." : the Linux root
  kDrive,  // "C:..." : a drive, which names nothing here
};

struct PathParts {
  PathRoot root = PathRoot::kNone;
  char drive = 0;                  // the letter as written, for kDrive
  std::vector<std::string> names;  // components in order; empty ones (doubled separators) dropped
  bool trailingSeparator = false;  // the path ended in a separator after some component
};

// A backslash separates, and so does a slash, as in the Windows file calls; neither byte value can
// be the trail byte of a double-byte character except 0x5C, which the walk skips.
constexpr bool IsSeparator(char c) { return c == '\\' || c == '/'; }

PathParts SplitPath(std::string_view path);
// "." goes; ".." removes the name before it, does nothing at a root, and stays at the start of a
// relative path.
void ResolveDots(PathParts& parts);
// The path written back with backslashes.
std::string JoinPath(const PathParts& parts);
// Equal without regard to ASCII case; a double-byte character only matches itself (its trail byte
// may look like an ASCII letter).
bool SameName(std::string_view a, std::string_view b);

}  // namespace plat::fs_detail
