// Objects named by handles, as the stand-in services give them out: a handle is a number that names
// its object while the object is in the table. Numbers are given out in increasing order from the
// table's first number and never reused, so a handle stays invalid once its object is taken out.
// Objects are shared: one found or taken lives on while a caller holds it. Safe from any thread.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace plat {

// Handle: a struct whose one member is its std::uint32_t `id` (0 the null handle).
template <typename T, typename Handle>
class HandleTable {
 public:
  // `first` is the first number given out; the numbers below it are left to the caller (stock
  // objects).
  explicit HandleTable(std::uint32_t first = 1) : next_(first) {}
  HandleTable(const HandleTable&) = delete;
  HandleTable& operator=(const HandleTable&) = delete;

  Handle Add(std::shared_ptr<T> object) {
    std::lock_guard lock(mutex_);
    const Handle handle{next_++};
    objects_.emplace(handle.id, std::move(object));
    return handle;
  }

  // The object, or null for a handle not in the table.
  std::shared_ptr<T> Find(Handle handle) const {
    std::lock_guard lock(mutex_);
    const auto it = objects_.find(handle.id);
    return it == objects_.end() ? nullptr : it->second;
  }

  // Takes the object out and gives it to the caller (so it is released outside the table's lock),
  // or null for a handle not in the table.
  std::shared_ptr<T> Take(Handle handle) {
    std::lock_guard lock(mutex_);
    const auto it = objects_.find(handle.id);
    if (it == objects_.end()) return nullptr;
    std::shared_ptr<T> object = std::move(it->second);
    objects_.erase(it);
    return object;
  }

 private:
  mutable std::mutex mutex_;
  std::uint32_t next_;
  std::unordered_map<std::uint32_t, std::shared_ptr<T>> objects_;
};

}  // namespace plat
