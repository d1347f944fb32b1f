// A full device for tests: while a FileSizeLimit exists, files cannot grow beyond its size (writes
// past it fail instead of raising SIGXFSZ).
#pragma once
#include <sys/resource.h>

#include <csignal>

namespace qmtest {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t nBytes) {
    m_pPreviousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &m_Previous);
    rlimit limit = m_Previous;
    limit.rlim_cur = nBytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &m_Previous);
    std::signal(SIGXFSZ, m_pPreviousHandler);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit m_Previous{};
  void (*m_pPreviousHandler)(int) = SIG_DFL;
};

}  // namespace qmtest
