/*
 * Checks the conversion of a time_t plus milliseconds into SYSTEMTIME fields under several time
 * zones, and the fixed time that tests can put in place of the real one. ScopedTimeZone switches
 * TZ around each conversion.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include "platform/core/local_time.h"

namespace plat {
namespace {

// TZ for the test's duration (tzset both ways).
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* szZone) {
    // Copied into a string, because the setenv below may invalidate the pointer that getenv
    // returned.
    if (const char* szOld = std::getenv("TZ")) m_Old = szOld;
    ::setenv("TZ", szZone, 1);
    ::tzset();
  }
  ~ScopedTimeZone() {
    if (m_Old) {
      ::setenv("TZ", m_Old->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  // Empty when TZ was not set at all, which the destructor restores with unsetenv; a TZ set to an
  // empty string is kept apart from that.
  std::optional<std::string> m_Old;
};

TEST(LocalTime, CalendarFieldsAsTheWindowsCallGivesThem) {
  struct Case {
    const char* szZone;
    std::time_t t;
    unsigned nMs;
    int year, month, dayOfWeek, day, hour, minute, second, ms;
  };
  // Milliseconds wrap without a carry: 1234 gives 234 and the second stays 59. In POSIX notation
  // JST-9 lies nine hours ahead of UTC, so midnight reads as hour 9.
  const Case cases[] = {
      {"UTC", 0, 0, 1970, 1, 4, 1, 0, 0, 0, 0},                    // a Thursday
      {"UTC", 1704585600, 999, 2024, 1, 0, 7, 0, 0, 0, 999},       // a Sunday is day 0
      {"UTC", 1709164799, 1234, 2024, 2, 3, 28, 23, 59, 59, 234},  // leap year, Wednesday
      {"JST-9", 1704585600, 5, 2024, 1, 0, 7, 9, 0, 0, 5},         // the local zone counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.szZone << " " << c.t);
    const ScopedTimeZone zone(c.szZone);
    const SYSTEMTIME st = LocalTimeOf(c.t, c.nMs);
    EXPECT_EQ(st.wYear, c.year);
    EXPECT_EQ(st.wMonth, c.month);
    EXPECT_EQ(st.wDayOfWeek, c.dayOfWeek);
    EXPECT_EQ(st.wDay, c.day);
    EXPECT_EQ(st.wHour, c.hour);
    EXPECT_EQ(st.wMinute, c.minute);
    EXPECT_EQ(st.wSecond, c.second);
    EXPECT_EQ(st.wMilliseconds, c.ms);
  }
}

TEST(LocalTime, ASetTimeHoldsUntilItIsReset) {
  SYSTEMTIME fixed;
  fixed.wYear = 1999;
  fixed.wMinute = 42;
  SetLocalTimeForTests(fixed);
  SYSTEMTIME st;
  GetLocalTime(&st);
  EXPECT_EQ(st.wYear, 1999);
  EXPECT_EQ(st.wMinute, 42);
  // Without this the fixed time would still hold for later GetLocalTime calls.
  SetLocalTimeForTests(std::nullopt);
  GetLocalTime(&st);
  EXPECT_GE(st.wYear, 2020);
  EXPECT_GE(st.wMonth, 1);
  EXPECT_LE(st.wMonth, 12);
  GetLocalTime(nullptr);  // nothing to fill
}

}  // namespace
}  // namespace plat
