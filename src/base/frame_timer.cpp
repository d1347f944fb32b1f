#include "base/frame_timer.h"

#include <atomic>
#include "platform/core/clock.h"

// One thread at a time runs frames (the game thread, or a nested loop while it waits), but the hand
// over is not under a lock of ours: the state is atomic.
namespace {

using plat::DWORD;

std::atomic<DWORD> s_nStopwatchStart{0};
std::atomic<unsigned> s_nFrameCount{0};

std::atomic<bool> s_bFpsStarted{false};
std::atomic<DWORD> s_nFpsWindowStart{0};
std::atomic<int> s_nFpsFrames{0};
std::atomic<int> s_nFps{0};

std::atomic<bool> s_bFrameStarted{false};
std::atomic<DWORD> s_nFrameDue{0};

}  // namespace

void StartStopwatch() { s_nStopwatchStart = plat::timeGetTime(); }

unsigned GetStopwatch() { return plat::timeGetTime() - s_nStopwatchStart; }

int CountFrames(int nMode, unsigned nPeriod) {
  if (nMode == 0) {
    s_nFrameCount = 0;
    return 0;
  }
  if (nMode == 2) return s_nFrameCount == 0 ? 1 : 0;
  const unsigned nCount = s_nFrameCount + 1;
  if (nCount >= nPeriod) {
    s_nFrameCount = 0;
    return 1;
  }
  s_nFrameCount = nCount;
  return 0;
}

int GetFps() {
  const DWORD t = plat::timeGetTime();
  if (!s_bFpsStarted.exchange(true)) s_nFpsWindowStart = t;
  if (t - s_nFpsWindowStart < 1000) {
    ++s_nFpsFrames;
    return s_nFps;
  }
  s_nFps = s_nFpsFrames.load();
  s_nFpsWindowStart = t;
  s_nFpsFrames = 0;
  return s_nFps;
}

bool WaitNextFrame(unsigned nFps) {
  const DWORD t = plat::timeGetTime();
  if (!s_bFrameStarted.exchange(true)) s_nFrameDue = t;
  if (nFps == 0) return true;
  if (plat::TimeBefore(t, s_nFrameDue)) return false;
  s_nFrameDue = t + 1000 / nFps;
  return true;
}

void ResetFrameTimers() {
  s_nStopwatchStart = 0;
  s_nFrameCount = 0;
  s_bFpsStarted = false;
  s_nFpsWindowStart = 0;
  s_nFpsFrames = 0;
  s_nFps = 0;
  s_bFrameStarted = false;
  s_nFrameDue = 0;
}
