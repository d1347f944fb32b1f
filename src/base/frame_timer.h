// Frame timing on the multimedia clock (plat::timeGetTime, milliseconds, 32-bit).
#pragma once

// The stopwatch of the frame step.
void StartStopwatch();
unsigned GetStopwatch();  // milliseconds since StartStopwatch

// The program-wide periodic frame counter. Mode 0 resets it (result 0); mode 2 tells whether it
// stands at 0; any other mode counts one frame and returns 1 (resetting it) when the count reaches
// nPeriod.
int CountFrames(int nMode, unsigned nPeriod);

// The frames counted in the last complete second; 0 during the first second.
int GetFps();

// The frame limiter: whether the next frame may start now. The next frame is due 1000 / nFps whole
// milliseconds after the call that returned true (lateness is not made up); nFps 0 = no limit.
bool WaitNextFrame(unsigned nFps);

// Puts every timer back into its state at program start (for tests).
void ResetFrameTimers();
