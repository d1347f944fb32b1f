// Program paths (Shift-JIS, backslashes, any ASCII case) to OS paths (UTF-8, '/', the case on disk).
#include <algorithm>

#include "platform/fs/files.h"
#include "platform/fs/folder_cache.h"
#include "platform/fs/path_parts.h"
#include "platform/text/sjis.h"

namespace plat {

std::optional<std::string> ToOsPath(std::string_view path) {
  using namespace fs_detail;
  if (path.empty() || path.find('\0') != std::string_view::npos) return std::nullopt;
  PathParts parts = SplitPath(path);
  if (parts.root == PathRoot::kDrive) return std::nullopt;  // there are no drives here
  ResolveDots(parts);

  std::string os = parts.root == PathRoot::kSlash ? "/" : "";
  bool matching = true;  // false once a component names nothing: nothing below it exists either
  for (std::size_t i = 0; i < parts.names.size(); ++i) {
    auto name = SjisToUtf8(parts.names[i]);
    if (!name) return std::nullopt;
    if (matching && *name != "..") {
      if (auto entry = FindEntry(os.empty() ? "." : os, *name)) {
        *name = *std::move(entry);
      } else {
        matching = false;
      }
    }
    if (i > 0) os += '/';
    os += *name;
  }
  if (os.empty()) return ".";
  if (parts.trailingSeparator) os += '/';
  return os;
}

std::optional<std::string> FromOsPath(std::string_view osPath) {
  // A backslash in a Linux name would become a separator; a character that does not come back as
  // itself (U+00A5, U+301C ...) would name another file.
  if (osPath.find('\\') != std::string_view::npos || osPath.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  auto sjis = Utf8ToSjis(osPath);
  if (!sjis) return std::nullopt;
  const auto back = SjisToUtf8(*sjis);
  if (!back || *back != osPath) return std::nullopt;
  std::replace(sjis->begin(), sjis->end(), '/', '\\');  // 0x2F is never a trail byte
  return sjis;
}

}  // namespace plat
