// Checked containers: a bad index is a run-time fault of the program. The access writes
// "err V[index] ( count , size )" to the trace log and the environment report, posts WM_CLOSE to
// the main window, and still hands back a valid element (element 0, or a list's spare element).
#pragma once
#include <list>
#include <stdexcept>
#include <vector>

// Writes the fault line (`kind` 'V' or 'L') and posts WM_CLOSE to the main window.
void ReportContainerFault(char kind, int nIndex, int nCount, int nSize);

template <class T>
class cArray : public std::vector<T> {
 public:
  using std::vector<T>::vector;

  T& At(int nIndex) {
    if (nIndex >= 0 && static_cast<std::size_t>(nIndex) < this->size()) return (*this)[nIndex];
    return Fault(nIndex);
  }
  const T& At(int nIndex) const { return const_cast<cArray*>(this)->At(nIndex); }
  unsigned Size() const { return static_cast<unsigned>(this->size()); }
  void Fill(const T& value) {
    for (int i = 0; i < static_cast<int>(this->size()); ++i) At(i) = value;
  }

 private:
  T& Fault(int nIndex) {
    ReportContainerFault('V', nIndex, static_cast<int>(this->size()), static_cast<int>(sizeof(T)));
    if (this->empty()) throw std::out_of_range("invalid vector<T> subscript");
    return this->front();
  }
};

template <class T>
class cList : public std::list<T> {
 public:
  using std::list<T>::list;

  T& At(int nIndex) {
    if (nIndex >= 0 && static_cast<std::size_t>(nIndex) < this->size()) {
      auto it = this->begin();
      for (int i = 0; i < nIndex; ++i) ++it;
      return *it;
    }
    ReportContainerFault('L', nIndex, static_cast<int>(this->size()), static_cast<int>(sizeof(T)));
    return Spare();
  }

 private:
  static T& Spare() {
    static T spare{};
    return spare;
  }
};
