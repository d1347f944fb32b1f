/*
 * Puts finished frames on the screen and brings lost DirectDraw surfaces back. A registered
 * collection becomes a closure that captures it by reference, and RestoreSurfaceLists runs the
 * closures before it redraws the digit strips. RepaintWindow shares BltToWindow with the frame's
 * own presentation and takes the mutex that HoldFrame hands out, so a half-drawn frame is not
 * copied. The blits, the flip and the blank wait test their pointers first and do nothing on a
 * closed display.
 */
#include "dd/dd_frame_output.h"

#include "dd/dd_blit.h"
#include "dd/dd_device.h"
#include "dd/dd_font.h"
#include "dd/dd_restore.h"
#include "dd/dd_surface.h"
#include "platform/core/threads.h"

namespace {

constexpr int kFpsFont = 1;
constexpr int kFpsX = 495;
constexpr int kFpsY = 463;

// The DirectDraw surface of a record, or null.
plat::dd::Surface* DDSurface(const DDSURFACEDATA& sd) {
  return sd.lpDDS && sd.lpDDS->lpDDSurface ? sd.lpDDS->lpDDSurface.get() : nullptr;
}

bool IsSurfaceLost(const DDSURFACEDATA& sd) {
  plat::dd::Surface* lpSurface = DDSurface(sd);
  return lpSurface != nullptr && lpSurface->IsLost() == plat::dd::DDERR_SURFACELOST;
}

// A non-zero memory mode marks a surface whose pixels are not brought back after a loss.
bool IsReloadable(const DDSURFACEDATA& sd) { return sd.nMemory == 0; }

bool HasRealFile(const DDSURFACEDATA& sd) { return !sd.szFileName.empty() && sd.szFileName != "E"; }

// Every lost surface of a collection restored and reloaded from its file; an empty one (a
// message, say) is cleared and marked for its owner. False at the first failed reload.
template <class TCollection>
bool RestoreCollection(TCollection& surfaces) {
  for (DDSURFACEDATA& sd : surfaces) {
    if (!IsSurfaceLost(sd)) continue;
    // Restore only gives the surface its memory back, with undefined contents, so the pixels have
    // to be supplied afterwards.
    DDSurface(sd)->Restore();
    if (!IsReloadable(sd)) continue;
    if (!HasRealFile(sd)) {
      DDMarkRestoredEmptySurface(&sd);
      continue;
    }
    if (!DDReloadSurfaceFromFile(&sd, g_DDState.nBpp)) return false;
  }
  return true;
}

void RestoreNumberSurfaces() {
  for (int i = 0; i < kFontCount; ++i) {
    DDSURFACEDATA& sd = g_NumberSurface[i];
    if (!IsSurfaceLost(sd)) continue;
    DDSurface(sd)->Restore();
    if (IsReloadable(sd)) DrawNumberDigits(&sd, &g_Font[i]);
  }
}

}  // namespace

bool cDDFrameOutput::IsDirect3D() { return DDIsD3D(); }

bool cDDFrameOutput::IsWindowed() { return g_DDState.bWindow != 0; }

void cDDFrameOutput::OnFrameWait() { plat::Sleep(0); }

bool cDDFrameOutput::IsPrimaryLost() { return !DDIsD3D() && IsSurfaceLost(g_PrimarySurface); }

bool cDDFrameOutput::Restore() { return DDRestore(); }

bool cDDFrameOutput::RestoreSurfaceLists() {
  // A failure ends the pass at once: the later collections and the digit strips are not touched in
  // this call.
  for (const std::function<bool()>& fnRestore : m_RestoreCollections) {
    if (!fnRestore()) return false;
  }
  RestoreNumberSurfaces();
  return true;
}

int cDDFrameOutput::Present() { return DDPresent(); }

void cDDFrameOutput::WaitForVerticalBlank() {
  if (g_lpDD) g_lpDD->WaitForVerticalBlank(plat::dd::DDWAITVB_BLOCKBEGIN, nullptr);
}

void cDDFrameOutput::BltToWindow() {
  plat::dd::Surface* lpPrimary = DDSurface(g_PrimarySurface);
  if (lpPrimary == nullptr || DDSurface(BackBuffer) == nullptr) return;
  const plat::RECT rcWindow = g_rcWindow.Get();
  // The null source rectangle stands for the whole back buffer, which is stretched when the
  // window's size differs.
  lpPrimary->Blt(&rcWindow, BackBuffer.lpDDS->lpDDSurface, nullptr, plat::dd::DDBLT_WAIT, nullptr);
}

void cDDFrameOutput::RepaintWindow() {
  // Trying instead of waiting keeps the painting thread from blocking on a frame in progress. Once
  // taken, the lock is held through the copy, so HoldFrame waits for it to end.
  const std::unique_lock lock(m_FrameMutex, std::try_to_lock);
  if (lock.owns_lock()) BltToWindow();
}

void cDDFrameOutput::BltToPrimary() {
  if (DDSurface(g_PrimarySurface) == nullptr) return;
  DDBlt(&g_PrimarySurface, 0, 0, 640, 480, &BackBuffer, 0, 0, 0);
}

void cDDFrameOutput::Flip() {
  if (plat::dd::Surface* lpPrimary = DDSurface(g_PrimarySurface)) lpPrimary->Flip(nullptr, plat::dd::DDFLIP_WAIT);
}

void cDDFrameOutput::DrawFpsText(const char* szText) {
  if (szText == nullptr) return;
  // Passed through %s, a percent sign in the text is drawn and not read as a format.
  g_Font[kFpsFont].DrawStringInBoxF(&BackBuffer, kFpsX, kFpsY, 0, 0, "%s", szText);
}

void cDDFrameOutput::AddSurfaceCollection(DDSurfaceVector& surfaces) {
  // Surfaces that enter the collection later are covered too, since the closure walks it afresh at
  // each call.
  m_RestoreCollections.emplace_back([&surfaces] { return RestoreCollection(surfaces); });
}

void cDDFrameOutput::AddSurfaceCollection(DDSurfaceList& surfaces) {
  m_RestoreCollections.emplace_back([&surfaces] { return RestoreCollection(surfaces); });
}

cDDFrameOutput& DDFrameOutput() {
  static cDDFrameOutput output;
  return output;
}
