// The display's part of the scene manager's frame step, as an interface: the scene manager calls
// the installed output (the DD library's, dd/dd_frame_output.h, once the display is open), and its
// tests a recording one.
#pragma once
#include <mutex>
#include "base/installed.h"

// The default does nothing: DirectDraw in a window, nothing ever lost, nothing drawn.
class cFrameOutput {
 public:
  virtual ~cFrameOutput() = default;
  virtual bool IsDirect3D() { return false; }
  virtual bool IsWindowed() { return true; }
  // Full screen DirectDraw: flipping was switched off at start-up.
  virtual bool IsNoFlip() { return false; }
  // Called on every round of the busy frame wait.
  virtual void OnFrameWait() {}
  // Held by the game thread from the start of a frame's drawing to its presentation, so that no
  // other thread reads the back buffer half drawn.
  virtual std::unique_lock<std::mutex> HoldFrame() { return {}; }
  // DirectDraw: whether the primary surface reports its surfaces lost; DDRestore; the restore of
  // the surface collections and the digit surfaces (false when a reload failed).
  virtual bool IsPrimaryLost() { return false; }
  virtual bool Restore() { return true; }
  virtual bool RestoreSurfaceLists() { return true; }
  // Direct3D: DDPresent; 0 when the device is lost.
  virtual int Present() { return 1; }
  // DirectDraw: the start of the vertical blank; the back buffer into the window rectangle; the
  // 640 x 480 back buffer onto the primary surface; a flip.
  virtual void WaitForVerticalBlank() {}
  virtual void BltToWindow() {}
  virtual void BltToPrimary() {}
  virtual void Flip() {}
  // The frame-rate text, with font 1 in a box fitted to the text at (495, 463) of the back buffer.
  virtual void DrawFpsText(const char* /*szText*/) {}
};

// Installed by the start-up (DDFrameOutput) and by tests.
cInstalled<cFrameOutput>& FrameOutput();

