#include "base/frame_timer.h"

#include <gtest/gtest.h>

#include "platform/core/clock.h"

namespace {

class FrameTimer : public ::testing::Test {
 protected:
  void SetUp() override { ResetFrameTimers(); }
  void TearDown() override { ResetFrameTimers(); }
};

TEST_F(FrameTimer, CountFramesSignalsEveryPeriod) {
  CountFrames(1, 60);  // leave the counter off zero before the reset
  EXPECT_EQ(CountFrames(0, 60), 0);
  EXPECT_EQ(CountFrames(2, 60), 1);  // right after a reset
  for (int nCall = 1; nCall <= 180; ++nCall) {
    const int nExpected = nCall % 60 == 0 ? 1 : 0;
    EXPECT_EQ(CountFrames(1, 60), nExpected) << nCall;
    EXPECT_EQ(CountFrames(2, 60), nExpected) << nCall;  // asking does not count
  }
}

TEST_F(FrameTimer, GetFpsPublishesTheFramesOfTheLastCompleteSecond) {
  plat::FakeClock clock(5000);
  for (int i = 0; i < 100; ++i) {  // 100 frames, 10 ms apart, in the first second
    EXPECT_EQ(GetFps(), 0) << i;
    clock.Advance(10);
  }
  EXPECT_EQ(GetFps(), 100);  // the frame of this call is not counted
  for (int i = 0; i < 30; ++i) {
    clock.Advance(33);
    EXPECT_EQ(GetFps(), 100);
  }
  clock.Advance(10);  // 1000 ms since the window started
  EXPECT_EQ(GetFps(), 30);
}

TEST_F(FrameTimer, WaitNextFrameWithoutLimitAlwaysPasses) {
  plat::FakeClock clock(1000);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(WaitNextFrame(0));
}

TEST_F(FrameTimer, WaitNextFrameLetsOneFramePassPerPeriod) {
  plat::FakeClock clock(1000);
  EXPECT_TRUE(WaitNextFrame(60));  // the first call passes
  for (int i = 1; i < 16; ++i) {
    clock.Set(1000 + i);
    EXPECT_FALSE(WaitNextFrame(60)) << i;
  }
  clock.Set(1016);
  EXPECT_TRUE(WaitNextFrame(60));
  EXPECT_FALSE(WaitNextFrame(60));
  clock.Set(1016 + 40);  // late: the next frame counts from now, lateness is not made up
  EXPECT_TRUE(WaitNextFrame(60));
  clock.Set(1056 + 15);
  EXPECT_FALSE(WaitNextFrame(60));
  clock.Set(1056 + 16);
  EXPECT_TRUE(WaitNextFrame(60));
}

TEST_F(FrameTimer, WaitNextFrameAcrossTheClockWrap) {
  plat::FakeClock clock(0xFFFFFFE0u);
  EXPECT_TRUE(WaitNextFrame(60));  // due at 0xFFFFFFF0
  clock.Set(0x00000005u);          // the clock wrapped past the due time
  EXPECT_TRUE(WaitNextFrame(60));  // due at 0x15
  clock.Set(0xFFFFFFF8u);
  ResetFrameTimers();
  EXPECT_TRUE(WaitNextFrame(60));  // due at 0x08, beyond the wrap
  clock.Set(0xFFFFFFFCu);
  EXPECT_FALSE(WaitNextFrame(60));
  clock.Set(0x00000007u);
  EXPECT_FALSE(WaitNextFrame(60));
  clock.Set(0x00000008u);
  EXPECT_TRUE(WaitNextFrame(60));
}

TEST_F(FrameTimer, StopwatchAcrossTheClockWrap) {
  plat::FakeClock clock(0xFFFFFFF0u);
  StartStopwatch();
  clock.Advance(25);
  EXPECT_EQ(GetStopwatch(), 25u);
}

}  // namespace
