/*
 * Takes a program path apart into root and names, simplifies it and writes it back, purely as
 * text. SplitPath must come first, since ResolveDots and JoinPath work on its parts and rely on
 * names that hold no separators. Double-byte characters are stepped over in pairs throughout, so a
 * trail byte is never taken for a backslash or a letter.
 */
#include "platform/fs/path_parts.h"

#include <utility>

#include "platform/text/sjis.h"

namespace plat::fs_detail {
namespace {

constexpr bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr bool IsLead(char c) { return IsSjisLeadByte(static_cast<unsigned char>(c)); }

}  // namespace

PathParts SplitPath(std::string_view path) {
  PathParts parts;
  std::size_t i = 0;
  if (path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':') {
    parts.root = PathRoot::kDrive;
    parts.drive = path[0];
    i = 2;
  } else if (!path.empty() && IsSeparator(path[0])) {
    parts.root = PathRoot::kSlash;
  }
  std::string name;
  bool endsWithSeparator = false;
  while (i < path.size()) {
    const char c = path[i];
    endsWithSeparator = false;
    // In the bytes 0x83 0x5C the second looks like a backslash but stays in the name. A lead byte
    // at the very end has no partner and is added alone.
    if (IsLead(c) && i + 1 < path.size()) {  // a lead byte takes its trail byte with it
      name += c;
      name += path[i + 1];
      i += 2;
      continue;
    }
    if (IsSeparator(c)) {
      if (!name.empty()) parts.names.push_back(std::exchange(name, {}));
      endsWithSeparator = true;
    } else {
      name += c;
    }
    ++i;
  }
  if (!name.empty()) parts.names.push_back(std::move(name));
  // For "\" alone this is false, as the root already stands for that separator.
  parts.trailingSeparator = endsWithSeparator && !parts.names.empty();
  return parts;
}

void ResolveDots(PathParts& parts) {
  std::vector<std::string> kept;
  for (std::string& name : parts.names) {
    if (name == ".") continue;
    if (name == "..") {
      // Relative "a\..\..\b" drops a, keeps the second ".." and ends as "..\b"; "\..\b" becomes
      // "\b".
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (parts.root == PathRoot::kNone) {
        kept.push_back(std::move(name));
      }
      continue;
    }
    kept.push_back(std::move(name));
  }
  parts.names = std::move(kept);
  // Otherwise "\a\..\" would be joined as two backslashes.
  if (parts.names.empty()) parts.trailingSeparator = false;
}

std::string JoinPath(const PathParts& parts) {
  std::string out;
  if (parts.root == PathRoot::kDrive) {
    out.push_back(parts.drive);
    out.push_back(':');
  }
  if (parts.root != PathRoot::kNone) out.push_back('\\');
  for (std::size_t i = 0; i < parts.names.size(); ++i) {
    if (i > 0) out += '\\';
    out += parts.names[i];
  }
  if (parts.trailingSeparator) out += '\\';
  return out;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (IsLead(a[i]) && i + 1 < a.size()) {
      // Trail bytes 0x41 and 0x61 look like 'A' and 'a' but belong to different characters, so the
      // pair must match exactly.
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
    } else if (AsciiLower(a[i]) != AsciiLower(b[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace plat::fs_detail
