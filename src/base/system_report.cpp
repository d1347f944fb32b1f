/*
 * Collects facts about the running Linux system from uname, CPUID, sysinfo, getrlimit, statvfs and
 * two /proc files, and turns them into the text that WriteSystemReport hands to the log.
 * GatherSystemFacts fills one SYSTEMFACTS and FormatSystemReport works from that alone, without
 * querying the system again. A query that fails leaves a zero or a default instead of stopping the
 * report. Gathering blocks for the whole clock interval, because GetCpuInfo measures the clock by
 * a busy wait.
 */
#include "base/system_report.h"

#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include "base/logs.h"
#include "platform/fs/files.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
#define QM_HAVE_CPUID 1
#endif

namespace {

constexpr int kPlatformNt = 2;
constexpr unsigned long long kDwordMax = 0xFFFFFFFFull;
constexpr unsigned long long kDiskFreeMax = 2147483647ull;
constexpr double kBytesPerMB = 1048576.0;

// Atomic, so the interval may be set from another thread; a measurement already running keeps the
// value it loaded at its start.
std::atomic<unsigned> g_nCpuClockIntervalMs{1000};

// Saturates instead of cutting off high bits: 8 GiB (8589934592) gives 4294967295, where a plain
// cast would give 0.
plat::DWORD CapToDword(unsigned long long v) { return static_cast<plat::DWORD>(v > kDwordMax ? kDwordMax : v); }

// Reads up to `max` dot-separated leading numbers of `text` ("6.1.0-18" gives 6, 1, 0).
int ParseVersionNumbers(const std::string& text, int* pNumbers, int max) {
  int count = 0;
  std::size_t pos = 0;
  while (count < max && pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    long long n = 0;
    // Once n reaches INT_MAX it stops growing, so the 64-bit value cannot overflow, but the
    // remaining digits are still consumed and the dot after them is found.
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos)
      if (n < INT_MAX) n = n * 10 + (text[pos] - '0');
    pNumbers[count++] = static_cast<int>(n < INT_MAX ? n : INT_MAX);
    if (pos >= text.size() || text[pos] != '.') break;
    ++pos;
  }
  return count;
}

// A count in nanoseconds of the monotonic clock: the high-resolution counter, frequency 1e9.
long long ReadPerformanceCounter() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}
constexpr double kPerformanceFrequency = 1e9;

// The millisecond tick count.
long long ReadTickCount() { return ReadPerformanceCounter() / 1000000; }

// The constant 0 makes both readings of MeasureCpuClock equal, which yields its result of 0 Hz.
unsigned long long ReadTimeStampCounter() {
#ifdef QM_HAVE_CPUID
  return __rdtsc();
#else
  return 0;
#endif
}

// "MemAvailable" of /proc/meminfo in bytes; false when it is missing.
bool ReadAvailableMemory(unsigned long long* pBytes) {
  const plat::UniqueFile file(std::fopen("/proc/meminfo", "r"));
  if (!file) return false;
  char line[256];
  bool bFound = false;
  while (!bFound && std::fgets(line, sizeof line, file.get())) {
    unsigned long long kb = 0;
    // Lines with another label fail to match and give 0 conversions, so the loop reads on.
    if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
      *pBytes = kb * 1024;
      bFound = true;
    }
  }
  return bFound;
}

// The size of the process's address space in bytes (/proc/self/statm); 0 when unknown.
unsigned long long ReadAddressSpaceUsed() {
  const plat::UniqueFile file(std::fopen("/proc/self/statm", "r"));
  if (!file) return 0;
  unsigned long long pages = 0;
  // The first number counts pages: 2500 pages of 4096 bytes give 10240000 bytes.
  if (std::fscanf(file.get(), "%llu", &pages) != 1) pages = 0;
  const long pageSize = sysconf(_SC_PAGESIZE);
  return pageSize > 0 ? pages * static_cast<unsigned long long>(pageSize) : 0;
}

// Truncates to whole MHz, so 2999.9e6 Hz gives 2999. The range test also turns NaN into 0, because
// a double outside the int range must not be cast.
int ClockInMHz(double dClock) {
  const double mhz = dClock * 1e-6;
  return mhz >= 0.0 && mhz < static_cast<double>(INT_MAX) ? static_cast<int>(mhz) : 0;
}

}  // namespace

void DescribeOs(const OSRELEASE* pRelease, std::string* pText, int* pMajor, int* pMinor) {
  int nMajor = 5;
  int nMinor = 1;
  int nBuild = 0;
  std::string strName;
  std::string strServicePack;
  if (pRelease) {
    strName = pRelease->strSysName;
    if (!pRelease->strRelease.empty()) strName += (strName.empty() ? "" : " ") + pRelease->strRelease;
    strServicePack = pRelease->strVersion;
    int numbers[3] = {};
    const int count = ParseVersionNumbers(pRelease->strRelease, numbers, 3);
    // The pair is taken whole or not at all: a release of "6" leaves (5, 1) rather than mixing 6
    // with the default minor number.
    if (count >= 2) {
      nMajor = numbers[0];
      nMinor = numbers[1];
    }
    if (count >= 3) nBuild = numbers[2];
  }
  if (pText)
    FormatString(*pText, "%s %s PID %d Build %d", strName.c_str(), strServicePack.c_str(), kPlatformNt,
                 nBuild);
  if (pMajor) *pMajor = nMajor;
  if (pMinor) *pMinor = nMinor;
}

void GetOsName(std::string* pText, int* pMajor, int* pMinor) {
  utsname uts{};
  if (uname(&uts) != 0) {
    DescribeOs(nullptr, pText, pMajor, pMinor);
    return;
  }
  const OSRELEASE release{uts.sysname, uts.release, uts.version};
  DescribeOs(&release, pText, pMajor, pMinor);
}

bool IsOsAtLeast(int nMajor, int nMinor) {
  int nOsMajor = 0;
  int nOsMinor = 0;
  GetOsName(nullptr, &nOsMajor, &nOsMinor);
  // The minor number counts only when the major numbers are equal: 6.1 is at least 5.15, but 5.4
  // is not.
  return nOsMajor > nMajor || (nOsMajor == nMajor && nOsMinor >= nMinor);
}

void GetCpuInfo(CPUINFO* pInfo) {
  *pInfo = CPUINFO{};
#ifdef QM_HAVE_CPUID
  // A maximum leaf of 0 means that CPUID is not supported; the texts then stay empty from the
  // reset above.
  if (__get_cpuid_max(0, nullptr) != 0) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid(0, a, b, c, d);
    // The vendor text lies in the register order EBX, EDX, ECX. Its 12 bytes leave the last byte
    // of szVendor zero as the terminator.
    std::memcpy(pInfo->szVendor + 0, &b, 4);
    std::memcpy(pInfo->szVendor + 4, &d, 4);
    std::memcpy(pInfo->szVendor + 8, &c, 4);
    // The brand text is read only when all three of its leaves exist. They fill 3 * 16 = 48 bytes,
    // and the 49th stays zero.
    if (__get_cpuid_max(0x80000000u, nullptr) >= 0x80000004u) {
      for (unsigned i = 0; i < 3; ++i) {
        __cpuid(0x80000002u + i, a, b, c, d);
        const unsigned regs[4] = {a, b, c, d};
        std::memcpy(pInfo->szName + 16 * i, regs, sizeof regs);
      }
    }
  }
#endif
  pInfo->dClock = MeasureCpuClock();
}

double MeasureCpuClock() {
  const long long interval = g_nCpuClockIntervalMs.load();
  const long long t0 = ReadPerformanceCounter();
  // Two readings in a row give the cost of one counter read, t1 - t0, which is later taken off the
  // measured time.
  const long long t1 = ReadPerformanceCounter();
  const unsigned long long c0 = ReadTimeStampCounter();
  const long long start = ReadTickCount();
  // Ticks are whole milliseconds, so the wait can end up to 1 ms short of the interval. The result
  // therefore divides by the time measured in nanoseconds, not by the nominal interval.
  while (ReadTickCount() - start < interval) {
  }
  const long long t2 = ReadPerformanceCounter();
  const unsigned long long c1 = ReadTimeStampCounter();
  const double seconds = static_cast<double>((t2 - t1) - (t1 - t0)) / kPerformanceFrequency;
  // A very short interval can leave nothing after the correction; returning here avoids dividing
  // by zero or a negative time.
  if (seconds <= 0.0) return 0.0;
  return static_cast<double>(c1 - c0) / seconds;
}

void SetCpuClockInterval(unsigned nMs) { g_nCpuClockIntervalMs.store(nMs); }

int GetDiskFree(const char* root) {
  std::string strOsPath = ".";
  // A null or empty root keeps ".", the current folder; other roots must first convert to a system
  // path.
  if (root && *root) {
    std::optional<std::string> osPath = plat::ToOsPath(root);
    if (!osPath) return 0;
    strOsPath = *osPath;
  }
  struct statvfs st {};
  if (statvfs(strOsPath.c_str(), &st) != 0) return 0;
  // f_bavail counts the blocks open to unprivileged users, in units of f_frsize. Both are widened
  // before multiplying so that the product is formed in 64 bits.
  const unsigned long long bytes =
      static_cast<unsigned long long>(st.f_bavail) * static_cast<unsigned long long>(st.f_frsize);
  return static_cast<int>(bytes > kDiskFreeMax ? kDiskFreeMax : bytes);
}

SYSTEMFACTS GatherSystemFacts() {
  SYSTEMFACTS facts;
  GetOsName(&facts.strOs, nullptr, nullptr);
  GetCpuInfo(&facts.cpu);

  struct sysinfo si {};
  if (sysinfo(&si) == 0) {
    const unsigned long long unit = si.mem_unit ? si.mem_unit : 1;
    unsigned long long available = 0;
    // Free memory is the fallback when MemAvailable cannot be read; it is usually lower, as it
    // leaves out reclaimable cache.
    if (!ReadAvailableMemory(&available)) available = static_cast<unsigned long long>(si.freeram) * unit;
    facts.dwMemTotal = CapToDword(static_cast<unsigned long long>(si.totalram) * unit);
    facts.dwMemFree = CapToDword(available);
  }

  rlimit limit{};
  unsigned long long virTotal = kDwordMax;
  // An unlimited or unreadable limit keeps the 32-bit maximum set above.
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) virTotal = limit.rlim_cur;
  facts.dwVirTotal = CapToDword(virTotal);
  const unsigned long long used = ReadAddressSpaceUsed();
  // A 64-bit process can map more than the capped total; the comparison then gives 0 where the
  // unsigned subtraction would wrap to a huge value.
  facts.dwVirFree = used < facts.dwVirTotal ? static_cast<plat::DWORD>(facts.dwVirTotal - used) : 0;

  facts.nDiskFree = GetDiskFree();
  return facts;
}

std::string FormatSystemReport(const SYSTEMFACTS& facts) {
  std::string report;
  std::string line;
  FormatString(line, "OS : %s\n", facts.strOs.c_str());
  report += line;
  FormatString(line, "CPU : %s %s %d\n", facts.cpu.szVendor, facts.cpu.szName, ClockInMHz(facts.cpu.dClock));
  report += line;
  // Dividing by a double keeps the fraction; a total at the cap prints as 4096.000MB.
  FormatString(line, "Mem Total : %.3fMB\n", facts.dwMemTotal / kBytesPerMB);
  report += line;
  FormatString(line, "Mem Free : %3.fMB\n", facts.dwMemFree / kBytesPerMB);
  report += line;
  FormatString(line, "Vir Total : %.3fMB\n", facts.dwVirTotal / kBytesPerMB);
  report += line;
  FormatString(line, "Vir Free : %3.fMB\n", facts.dwVirFree / kBytesPerMB);
  report += line;
  FormatString(line, "HD Free : %3.fMB\n", facts.nDiskFree / kBytesPerMB);
  report += line;
  return report;
}

int WriteSystemReport() { return WriteLogText(FormatSystemReport(GatherSystemFacts())); }
