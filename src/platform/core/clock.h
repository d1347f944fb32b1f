// The multimedia clock: milliseconds as a 32-bit number that wraps every 49.7 days.
#pragma once
#include <functional>
#include "platform/core/win_types.h"

namespace plat {

DWORD timeGetTime();
UINT timeBeginPeriod(UINT ms);  // nothing to do here: the clock is exact; returns 0
UINT timeEndPeriod(UINT ms);

// Wrap-safe: true when time `a` is before `b` (signed difference).
constexpr bool TimeBefore(DWORD a, DWORD b) { return static_cast<std::int32_t>(a - b) < 0; }

// For tests: while one exists, timeGetTime returns its value (shared by all threads). One at a time.
class FakeClock {
 public:
  explicit FakeClock(DWORD start);
  ~FakeClock();
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;
  void Set(DWORD now);
  void Advance(DWORD ms);
  DWORD Now() const;
};

}  // namespace plat
