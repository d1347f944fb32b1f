/*
 * Finds a folder entry whose name differs from the wanted one in ASCII case, without reading the
 * folder again each time. A lookup first tries the exact name on disk, then asks a process-wide
 * cache keyed by device and inode, and reads the folder when the cache has no usable listing. A
 * listing is usable while the folder's modification time is the one it was read under and that
 * time was already old enough at the reading. Listings are immutable once stored and shared by
 * pointer, so the mutex guards the map and not the searches.
 */
#include "platform/fs/folder_cache.h"

#include <sys/stat.h>
#include <time.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <unordered_map>

namespace plat::fs_detail {
namespace {

// A listing read less than this long after its folder last changed is not trusted for later
// lookups: a change within the same timestamp tick (or the granularity of a coarse file system)
// would leave the modification time as it was.
constexpr std::int64_t kSettleNs = 2'000'000'000;
// Beyond this many folders the cache starts afresh.
constexpr std::size_t kMaxFolders = 1024;

// Identifies the folder itself, so different spellings of its path, or a link to it, share one
// listing.
struct FolderId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const FolderId&) const = default;
};

struct FolderIdHash {
  std::size_t operator()(const FolderId& id) const {
    return std::hash<std::uint64_t>{}(static_cast<std::uint64_t>(id.ino) * 1000003u ^ static_cast<std::uint64_t>(id.dev));
  }
};

// `settled` is fixed at reading time; an unsettled listing serves the lookup that read it and is
// then passed over by Find.
struct Listing {
  std::int64_t mtimeNs = 0;
  bool settled = false;
  std::unordered_map<std::string, std::string> byFolded;  // folded name -> entry name
};

// Only A to Z change, so the bytes of multi-byte UTF-8 characters stay as they are.
std::string Folded(std::string name) {
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

std::int64_t Nanoseconds(const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// The clock file times are taken from.
std::int64_t NowNs() {
  timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return Nanoseconds(now);
}

class FolderCache {
 public:
  // The returned share stays valid when another thread replaces or forgets the listing meanwhile.
  std::shared_ptr<const Listing> Find(const FolderId& id, std::int64_t mtimeNs) {
    std::lock_guard lock(mutex_);
    auto it = listings_.find(id);
    if (it == listings_.end() || !it->second->settled || it->second->mtimeNs != mtimeNs) return nullptr;
    return it->second;
  }
  void Store(const FolderId& id, std::shared_ptr<const Listing> listing) {
    std::lock_guard lock(mutex_);
    // All listings go at once; lookups still holding one keep it alive until they finish.
    if (listings_.size() >= kMaxFolders) listings_.clear();
    listings_[id] = std::move(listing);
  }
  void Forget(const FolderId& id) {
    std::lock_guard lock(mutex_);
    listings_.erase(id);
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    listings_.clear();
  }

 private:
  std::mutex mutex_;
  std::unordered_map<FolderId, std::shared_ptr<const Listing>, FolderIdHash> listings_;
};

FolderCache& Cache() {
  static FolderCache cache;
  return cache;
}

// Follows symbolic links, and yields nothing for a path that is not a folder.
std::optional<FolderId> IdOfFolder(const std::string& osFolder, std::int64_t* mtimeNs) {
  struct stat st {};
  if (::stat(osFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  if (mtimeNs) *mtimeNs = Nanoseconds(st.st_mtim);
  return FolderId{st.st_dev, st.st_ino};
}

std::shared_ptr<const Listing> ReadListing(const std::string& osFolder, std::int64_t mtimeNs) {
  const std::int64_t now = NowNs();
  auto listing = std::make_shared<Listing>();
  listing->mtimeNs = mtimeNs;
  // With a change at 10.0 s, a reading at 11.5 s is unsettled and one at 12.0 s is settled. A
  // modification time in the future gives a negative age and counts as unsettled.
  listing->settled = now - mtimeNs >= kSettleNs;
  std::error_code ec;
  std::filesystem::directory_iterator it(osFolder, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().native();
    // `name` is copied here, not moved, because the next line still compares it.
    auto [slot, added] = listing->byFolded.try_emplace(Folded(name), name);
    // "ReadMe" and "README" both fold to "readme"; "README" is kept whichever the folder lists
    // first.
    if (!added && name < slot->second) slot->second = std::move(name);
  }
  // A partly read listing would make existing files look missing, so it is not handed out.
  if (ec) return nullptr;
  return listing;
}

std::string ChildPath(const std::string& osFolder, const std::string& name) {
  if (osFolder.empty() || osFolder.back() == '/') return osFolder + name;
  return osFolder + '/' + name;
}

std::string ParentFolder(std::string osPath) {
  while (osPath.size() > 1 && osPath.back() == '/') osPath.pop_back();
  // "a/b/" gives "a", "b" gives "." and "/b" gives "/".
  const std::size_t slash = osPath.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return osPath.substr(0, slash);
}

}  // namespace

std::optional<std::string> FindEntry(const std::string& osFolder, const std::string& name) {
  struct stat st {};
  // lstat does not follow links, so a dangling link still counts as an existing entry.
  if (::lstat(ChildPath(osFolder, name).c_str(), &st) == 0) return name;  // an exact match wins

  std::int64_t mtimeNs = 0;
  // The time is taken before the folder is read: a change during the reading gives the folder a
  // newer time, and the next lookup reads it again.
  const auto id = IdOfFolder(osFolder, &mtimeNs);
  if (!id) return std::nullopt;
  auto listing = Cache().Find(*id, mtimeNs);
  if (!listing) {
    listing = ReadListing(osFolder, mtimeNs);
    if (!listing) return std::nullopt;
    Cache().Store(*id, listing);
  }
  const auto it = listing->byFolded.find(Folded(name));
  if (it == listing->byFolded.end()) return std::nullopt;
  return it->second;
}

void ForgetFolderOf(const std::string& osPath) {
  if (const auto id = IdOfFolder(ParentFolder(osPath), nullptr)) Cache().Forget(*id);
}

void ForgetAllFolders() { Cache().Clear(); }

}  // namespace plat::fs_detail
