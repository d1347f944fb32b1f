// The display's part of the frame step: the scene manager's cFrameOutput over the DD display
// library. Every call reads the display state as it is at that moment, so the output may be
// installed before or after DDInit, and every call does nothing while the display is closed.
//
// Under DirectDraw the frame step restores lost surfaces itself: DDRestore brings back the screen
// surfaces, the system surfaces and the fonts' work surfaces; RestoreSurfaceLists then restores the
// surface collections of the other subsystems, which each owner adds once at start-up, and redraws
// the digit strips.
#pragma once
#include <functional>
#include <mutex>
#include <vector>
#include "dd/dd_types.h"
#include "dd/frame_output.h"

class cDDFrameOutput : public cFrameOutput {
 public:
  // A Direct3D device record exists.
  bool IsDirect3D() override;
  bool IsWindowed() override;
  bool IsNoFlip() override { return m_bNoFlip; }
  // The busy frame wait is where the game thread and the nested frame loops spend their idle time:
  // each round is a control point of the platform's threads (suspension and ending take effect
  // there) and hands the processor on. It never sleeps.
  void OnFrameWait() override;
  std::unique_lock<std::mutex> HoldFrame() override { return std::unique_lock(m_FrameMutex); }

  // DirectDraw: the primary surface reports DDERR_SURFACELOST.
  bool IsPrimaryLost() override;
  // DDRestore.
  bool Restore() override;
  // The added collections in the order they were added, then the digit strips. A lost surface of a
  // collection is restored and, unless it is marked not reloadable (a non-zero nMemory), reloaded
  // from its file at the display depth (false at once when a reload fails); one without a file is
  // cleared and marked content-lost (DDIsContentLost). A lost digit strip is
  // restored and, unless marked, drawn again with its font of g_Font.
  bool RestoreSurfaceLists() override;

  // Direct3D: DDPresent.
  int Present() override;
  // DirectDraw: the start of the vertical blank; BackBuffer into g_rcWindow of the primary surface;
  // the 640 x 480 BackBuffer copied onto the primary surface; a flip of the chain.
  void WaitForVerticalBlank() override;
  void BltToWindow() override;
  // WM_PAINT under DirectDraw: BackBuffer into the window as BltToWindow, unless a frame is being
  // drawn (the frame's own presentation follows then).
  void RepaintWindow();
  void BltToPrimary() override;
  void Flip() override;
  // Font 1 of g_Font in a box fitted to the text at (495, 463) of BackBuffer.
  void DrawFpsText(const char* szText) override;

  // Full-screen DirectDraw copies the frame instead of flipping (set by the game initialisation
  // when the display cannot flip in time).
  void SetNoFlip(bool bNoFlip) { m_bNoFlip = bNoFlip; }

  // A program-wide surface collection restored by RestoreSurfaceLists. Added at start-up, before the
  // game thread runs; the collection must outlive the output's use.
  void AddSurfaceCollection(DDSurfaceVector& surfaces);
  void AddSurfaceCollection(DDSurfaceList& surfaces);

 private:
  bool m_bNoFlip = false;
  std::mutex m_FrameMutex;  // HoldFrame
  std::vector<std::function<bool()>> m_RestoreCollections;  // false: a reload failed
};

// The one program-wide instance, installed with SetFrameOutput by the start-up code.
cDDFrameOutput& DDFrameOutput();
