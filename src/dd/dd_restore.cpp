/*
 * Brings the display back after a loss, with one entry point for either back end. Under Direct3D
 * the references to device resources are dropped, the device is reset, and then render state, back
 * buffer, listed surfaces and fonts are rebuilt in that order. Under DirectDraw the surfaces are
 * restored in place and their pixels reloaded. Surfaces without a file come back cleared and carry
 * bContentLost until their owner redraws them.
 */
#include "dd/dd_restore.h"

#include <vector>

#include "base/logs.h"
#include "dd/dd_blit.h"
#include "dd/dd_device.h"
#include "dd/dd_font.h"
#include "dd/dd_palette.h"
#include "dd/dd_surface.h"
#include "dd/dd_window_link.h"

using namespace plat::d3d;

namespace {

// "E" is the name CreateSurfaceD3D gives a surface that has no file.
bool IsRealFile(const std::string& strFile) { return !strFile.empty() && strFile != "E"; }

bool IsLost(const DDSURFACEDATA& sd) {
  return sd.lpDDS && sd.lpDDS->lpDDSurface && sd.lpDDS->lpDDSurface->IsLost() == plat::dd::DDERR_SURFACELOST;
}

// Every listed surface again, from its file or empty (then marked for its owner to redraw).
void RecreateListedSurfaces() {
  // Walks a copy, since reloading a mirrored picture adds a temporary surface to g_SurfaceList and
  // removes it again.
  const std::vector<DDSURFACEDATA*> listed(g_SurfaceList.begin(), g_SurfaceList.end());
  int i = 0;
  for (DDSURFACEDATA* lpSD : listed) {
    DebugLogF("i = %d lpSD->szSurfaceType = %s lpSD->szFileName = %s Size = (%d,%d)", i, lpSD->szSurfaceType.c_str(),
              lpSD->szFileName.c_str(), lpSD->nWidth, lpSD->nHeight);
    ++i;
    if (!lpSD->lpDT) continue;
    DDTEXTUREDATA& dt = *lpSD->lpDT;
    if (IsRealFile(lpSD->szFileName)) {
      const std::string strFile = lpSD->szFileName;
      // The final 1 means reload: the record keeps its name, serial, vertex buffer and list entry.
      DDCreateSurfaceFromFile(lpSD, strFile.c_str(), dt.bColorKey, g_DDState.nBpp, lpSD->nMemory, dt.bSysMemTexture,
                              0, 0, lpSD->nMirrorWidth, lpSD->nMirrorHeight, 1);
    } else {
      DDCreateSurface(lpSD, lpSD->nWidth, lpSD->nHeight, dt.bColorKey, lpSD->nMemory, dt.bSysMemTexture, 0, 1);
      if (lpSD->lpDT) lpSD->lpDT->bContentLost = 1;
    }
  }
}

}  // namespace

int DDRestoreSurface() {
  if (!g_lpDeviceData) {
    DebugLog("DDではDDRestoreSurfaceは未対応");
    return 1;
  }
  if (!lpDevice) return 0;
  for (DDSURFACEDATA* lpSD : g_SurfaceList) {
    if (!lpSD->lpDT) continue;
    // Direct3D 9 refuses Reset while default-pool resources are still held, so these go first.
    // Vertex buffers are in the managed pool and may stay.
    lpSD->lpDT->lpSurface.reset();
    // A system-memory texture survives the reset (and is not made again by the reload).
    if (!lpSD->lpDT->bSysMemTexture) lpSD->lpDT->lpTexture.reset();
  }
  for (Font* pFont : g_FontList) pFont->OnLostDevice();
  if (BackBuffer.lpDT) BackBuffer.lpDT->lpSurface.reset();

  // Until the device reports that it can be reset the result is 0, and a later call starts again
  // from the top.
  if (lpDevice->TestCooperativeLevel() != D3DERR_DEVICENOTRESET) return 0;
  DebugLog("a");
  if (FAILED(lpDevice->Reset(&g_lpDeviceData->d3dpp))) return 0;

  g_lpDeviceData->bInScene = 0;  // the reset device has no scene open
  // Reset puts the render states back to the Direct3D defaults, so the program's own are set anew.
  DDSetDefaultRenderState();
  if (BackBuffer.lpDT) lpDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &BackBuffer.lpDT->lpSurface);
  RecreateListedSurfaces();
  // Fonts must be back before the digit strips below are drawn from them.
  for (Font* pFont : g_FontList) pFont->RestoreFont();
  // The digit strips are empty surfaces drawn from their fonts: drawn again at once.
  for (int i = 0; i < kFontCount; ++i) {
    DDSURFACEDATA& sd = g_NumberSurface[i];
    if (!DDIsContentLost(&sd)) continue;
    DrawNumberDigits(&sd, &g_Font[i]);
    DDClearContentLost(&sd);
  }
  if (!g_DDState.bWindow) DDShowGameWindow(SW_SHOWNORMAL);
  return 1;
}

bool DDRestore() {
  if (g_lpDeviceData) {
    DebugLog("D3DではDDRestoreは未対応");
    return true;
  }
  // The primary surface decides: while it is not lost, nothing else is examined.
  if (!IsLost(g_PrimarySurface)) return true;
  g_PrimarySurface.lpDDS->lpDDSurface->Restore();
  if (IsLost(BackBuffer)) BackBuffer.lpDDS->lpDDSurface->Restore();
  // The screen-size work surface (system memory, pixels kept) holds a running fade's picture.
  if (IsLost(g_DDWorkSurface)) g_DDWorkSurface.lpDDS->lpDDSurface->Restore();
  for (int i = 0; i < g_DDState.nSurfaces && g_DDState.lpSurfaces; ++i) {
    DDSURFACEDATA& sd = g_DDState.lpSurfaces[i];
    if (!IsLost(sd)) continue;
    sd.lpDDS->lpDDSurface->Restore();
    // System-memory surfaces keep their pixels, so they need neither reload nor mark.
    if (sd.nMemory != 0) continue;
    if (IsRealFile(sd.szFileName))
      DDReloadSurfaceFromFile(&sd, g_DDState.nBpp);
    else
      DDMarkRestoredEmptySurface(&sd);
  }
  if (g_DDState.nBpp == 8 && g_lpDDPalette) g_lpDDPalette->SetEntries(0, 0, 256, g_PaletteWork);
  for (Font* pFont : g_FontList) pFont->RestoreFont();
  return true;
}

bool DDIsContentLost(const DDSURFACEDATA* lpSD) {
  if (lpSD == nullptr) return false;
  if (lpSD->lpDT) return lpSD->lpDT->bContentLost != 0;
  return lpSD->lpDDS && lpSD->lpDDS->bContentLost != 0;
}

void DDClearContentLost(DDSURFACEDATA* lpSD) {
  if (lpSD == nullptr) return;
  if (lpSD->lpDT) lpSD->lpDT->bContentLost = 0;
  if (lpSD->lpDDS) lpSD->lpDDS->bContentLost = 0;
}

void DDMarkRestoredEmptySurface(DDSURFACEDATA* lpSD) {
  if (lpSD == nullptr || !lpSD->lpDDS) return;
  DDFill(lpSD, 0);
  lpSD->lpDDS->bContentLost = 1;
}
