// The machine description of the environment report: operating system, processor, memory and
// free disk space, as the report's seven lines give them.
#pragma once
#include <string>
#include "platform/core/win_types.h"

// The processor description.
struct CPUINFO {
  char szVendor[13] = {};  // identification leaf 0 (EBX, EDX, ECX); empty without identification
  char szName[49] = {};    // brand text of the extended leaves 0x80000002..4; empty without them
  double dClock = 0.0;     // measured clock in Hz
};

// What the system query answers about the running system (uname).
struct OSRELEASE {
  std::string strSysName;  // "Linux"
  std::string strRelease;  // "6.1.0-18-amd64"
  std::string strVersion;  // "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1 (2024-02-01)"
};

// The name line "%s %s PID %d Build %d" and the version pair of a system. The name is the system
// name and its release ("Linux 6.1.0-18-amd64"), the service-pack text is the kernel's version
// text, the platform number is 2 and the build is the release's third number. The pair is the
// release's first two numbers; when the release does not start with them, or there is no answer
// (null), the pair stays (5, 1), and without an answer the name and service-pack texts are empty.
void DescribeOs(const OSRELEASE* pRelease, std::string* pText, int* pMajor, int* pMinor);
// The same for the running system. Each output may be null.
void GetOsName(std::string* pText, int* pMajor, int* pMinor);
// The running system's version pair is at least (nMajor, nMinor).
bool IsOsAtLeast(int nMajor, int nMinor);

// Fills the processor description; the clock is measured whether or not the texts were found.
void GetCpuInfo(CPUINFO* pInfo);
// The processor clock in Hz: time-stamp counts over a busy wait of the measuring interval
// (1000 ms unless set otherwise). 0 where there is no time-stamp counter.
double MeasureCpuClock();
// For tests: the busy wait of MeasureCpuClock in milliseconds.
void SetCpuClockInterval(unsigned nMs);

// Bytes available to the user on the disk of the folder `root` (a program path; null = the current
// folder), capped at 2147483647; 0 when the query fails.
int GetDiskFree(const char* root = nullptr);

// The values of the machine description. Memory values are 32-bit: larger ones are capped at
// 4294967295 bytes. The virtual address space is that of a 32-bit process: the address-space
// limit (capped as above) and what the process does not use of it.
struct SYSTEMFACTS {
  std::string strOs;
  CPUINFO cpu;
  plat::DWORD dwMemTotal = 0;
  plat::DWORD dwMemFree = 0;
  plat::DWORD dwVirTotal = 0;
  plat::DWORD dwVirFree = 0;
  int nDiskFree = 0;
};
SYSTEMFACTS GatherSystemFacts();
// The seven lines "OS : ...", "CPU : ...", "Mem Total : ...", "Mem Free : ...", "Vir Total : ...",
// "Vir Free : ...", "HD Free : ...", each ending in "\n".
std::string FormatSystemReport(const SYSTEMFACTS& facts);
