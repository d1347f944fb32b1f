/*
 * Converts calendar times to a broken-down local SYSTEMTIME and answers the current-time query.
 * That query looks first at one mutex-guarded global holding an optional fixed time, and reads the
 * realtime clock only when none is set.
 */
#include "platform/core/local_time.h"

#include <time.h>

#include <mutex>

namespace plat {

namespace {

std::mutex g_mutex;
std::optional<SYSTEMTIME> g_fixed;

}  // namespace

SYSTEMTIME LocalTimeOf(std::time_t t, unsigned nMilliseconds) {
  std::tm tm{};
  SYSTEMTIME st;
  // A failed conversion gives the all-zero structure, recognisable by its month of 0.
  if (!::localtime_r(&t, &tm)) return st;
  st.wYear = static_cast<std::uint16_t>(tm.tm_year + 1900);
  st.wMonth = static_cast<std::uint16_t>(tm.tm_mon + 1);
  st.wDayOfWeek = static_cast<std::uint16_t>(tm.tm_wday);
  st.wDay = static_cast<std::uint16_t>(tm.tm_mday);
  st.wHour = static_cast<std::uint16_t>(tm.tm_hour);
  st.wMinute = static_cast<std::uint16_t>(tm.tm_min);
  // A leap second shows as 59, as the Windows clock never gives 60.
  st.wSecond = static_cast<std::uint16_t>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
  // Keeps the field within 0..999 without carrying into the seconds: 1250 gives 250.
  st.wMilliseconds = static_cast<std::uint16_t>(nMilliseconds % 1000);
  return st;
}

void GetLocalTime(SYSTEMTIME* pTime) {
  if (!pTime) return;
  {
    const std::lock_guard<std::mutex> lock(g_mutex);
    if (g_fixed) {
      *pTime = *g_fixed;
      return;
    }
  }
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  *pTime = LocalTimeOf(now.tv_sec, static_cast<unsigned>(now.tv_nsec / 1000000));
}

void SetLocalTimeForTests(const std::optional<SYSTEMTIME>& time) {
  const std::lock_guard<std::mutex> lock(g_mutex);
  g_fixed = time;
}

}  // namespace plat
