// An owning pointer whose copies are deep: a copy holds a new T copied from the source's object
// (or nothing), a move hands the object over. Access is shallow, as with the standard pointers: a
// const pointer still gives a T it may change.
//
// It adopts an object handed in as a std::shared_ptr (p = std::make_shared<T>()); the one who hands
// it in keeps no other pointer to it, so that the object has this owner alone.
#pragma once
#include <cstddef>
#include <memory>
#include <utility>

template <class T>
class cDeepPtr {
 public:
  cDeepPtr() = default;
  cDeepPtr(std::nullptr_t) {}
  cDeepPtr(std::shared_ptr<T>&& p) noexcept : m_p(std::move(p)) {}
  cDeepPtr(const cDeepPtr& src) : m_p(src.Clone()) {}
  cDeepPtr(cDeepPtr&&) noexcept = default;
  cDeepPtr& operator=(const cDeepPtr& src) {
    if (this != &src) m_p = src.Clone();
    return *this;
  }
  cDeepPtr& operator=(cDeepPtr&&) noexcept = default;
  ~cDeepPtr() = default;

  T* get() const noexcept { return m_p.get(); }
  T& operator*() const noexcept { return *m_p; }
  T* operator->() const noexcept { return m_p.get(); }
  explicit operator bool() const noexcept { return m_p != nullptr; }
  // Owners of the object: 1, or 0 for none.
  long use_count() const noexcept { return m_p.use_count(); }

  // A new object of T's defaults when there is none; the object.
  T& Ensure() {
    if (!m_p) m_p = std::make_shared<T>();
    return *m_p;
  }
  void reset() noexcept { m_p.reset(); }
  // A new object copied from this one's, or null.
  std::shared_ptr<T> Clone() const { return m_p ? std::make_shared<T>(*m_p) : nullptr; }

  // The same object (not equal contents).
  friend bool operator==(const cDeepPtr& a, const cDeepPtr& b) noexcept { return a.m_p == b.m_p; }
  friend bool operator==(const cDeepPtr& a, std::nullptr_t) noexcept { return a.m_p == nullptr; }

 private:
  std::shared_ptr<T> m_p;
};
