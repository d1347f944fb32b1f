/*
 * Checks the 32-bit millisecond clock: a FakeClock replaces what timeGetTime returns while it is
 * in scope, and TimeBefore orders two readings even when the counter has wrapped between them.
 */
#include <gtest/gtest.h>

#include "platform/core/clock.h"

namespace plat {
namespace {

TEST(ClockTest, FakeClockWrapsAt32Bits) {
  FakeClock clock(0xFFFFFFF0u);
  EXPECT_EQ(timeGetTime(), 0xFFFFFFF0u);
  clock.Advance(0x0F);
  EXPECT_EQ(timeGetTime(), 0xFFFFFFFFu);
  clock.Advance(0x11);
  EXPECT_EQ(timeGetTime(), 0x10u);
  EXPECT_EQ(clock.Now(), 0x10u);
  clock.Set(5);
  EXPECT_EQ(timeGetTime(), 5u);
}

TEST(ClockTest, RealClockReturnsOnceTheFakeEnds) {
  const DWORD before = timeGetTime();
  // Half the range away from the real time, so a fake that outlived its scope would fail the
  // 0x40000000 limit below.
  const DWORD fake = before + 0x80000000u;
  {
    FakeClock clock(fake);
    EXPECT_EQ(timeGetTime(), fake);
  }
  const DWORD after = timeGetTime();
  EXPECT_FALSE(TimeBefore(after, before));
  EXPECT_LT(after - before, 0x40000000u);
}

TEST(ClockTest, TimeBeforeHoldsAcrossTheWrap) {
  struct Case {
    DWORD a, b;
    bool before;
  };
  const Case cases[] = {
      {1, 2, true},           {2, 1, false},          {7, 7, false},
      {0xFFFFFFF0u, 0x10, true},  // the later time has wrapped
      {0x10, 0xFFFFFFF0u, false},
      {0, 0x7FFFFFFFu, true},     // half the range apart is still "before"
  };
  for (const Case& c : cases) EXPECT_EQ(TimeBefore(c.a, c.b), c.before) << c.a << " " << c.b;
}

}  // namespace
}  // namespace plat
