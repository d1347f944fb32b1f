// The system's local time in the form the Windows call gives it.
#pragma once
#include <cstdint>
#include <ctime>
#include <optional>

namespace plat {

struct SYSTEMTIME {
  std::uint16_t wYear = 0;
  std::uint16_t wMonth = 0;      // 1..12
  std::uint16_t wDayOfWeek = 0;  // 0 Sunday .. 6 Saturday
  std::uint16_t wDay = 0;
  std::uint16_t wHour = 0;
  std::uint16_t wMinute = 0;
  std::uint16_t wSecond = 0;
  std::uint16_t wMilliseconds = 0;
};
static_assert(sizeof(SYSTEMTIME) == 16);

// The local time now (localtime_r), or the time set by SetLocalTimeForTests.
void GetLocalTime(SYSTEMTIME* pTime);
// The SYSTEMTIME of a calendar time in the local time zone, with the milliseconds given.
SYSTEMTIME LocalTimeOf(std::time_t t, unsigned nMilliseconds);
// Tests: GetLocalTime gives this time until it is reset (nullopt).
void SetLocalTimeForTests(const std::optional<SYSTEMTIME>& time);

}  // namespace plat
