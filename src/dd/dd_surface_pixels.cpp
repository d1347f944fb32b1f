// Pixel access to surfaces on both back ends, and the palette read out of a palette picture.
#include <algorithm>

#include "base/logs.h"
#include "dd/dd_surface.h"

using namespace plat::d3d;

namespace {

// Gives the CPU access to surface pixels through one guard that hides which back end is in use,
// and reads a palette through it. The constructor chooses the path by g_lpDeviceData, locks, and
// notes in m_nKind what it locked. Close undoes exactly that, including the upload of a render
// target's system copy. These values are therefore the only link between locking and unlocking,
// and a failed lock leaves the kind at 0.
constexpr int kKindNone = 0;
constexpr int kKindLevel = 1;
constexpr int kKindSystemCopy = 2;
constexpr int kKindDirectDraw = 3;

}  // namespace

bool DDLock(DDSURFACEDATA* lpSD, plat::dd::DDSURFACEDESC2* lpDesc, void** lppBits, int nBpp) {
  if (g_lpDeviceData) {
    // Success here does not mean there are pixels: *lppBits is untouched, so callers start it at
    // null and test it afterwards.
    DebugLog("D3DではDDLockは未対応");
    return true;
  }
  if (lpSD == nullptr || lpDesc == nullptr || !lpSD->lpDDS || !lpSD->lpDDS->lpDDSurface) return false;
  if (FAILED(lpSD->lpDDS->lpDDSurface->Lock(nullptr, lpDesc, plat::dd::DDLOCK_WAIT, nullptr))) return false;
  // At any other depth the surface is locked all the same but the pointer is not set, so the
  // caller must still unlock.
  if (lppBits != nullptr && (nBpp == 8 || nBpp == 16 || nBpp == 24 || nBpp == 32)) *lppBits = lpDesc->lpSurface;
  return true;
}

void DDUnlock(DDSURFACEDATA* lpSD) {
  if (g_lpDeviceData || lpSD == nullptr || !lpSD->lpDDS || !lpSD->lpDDS->lpDDSurface) return;
  lpSD->lpDDS->lpDDSurface->Unlock(nullptr);
}

DDSURFACELOCK::DDSURFACELOCK(DDSURFACEDATA* lpSurface) : lpSD(lpSurface) {
  if (lpSD == nullptr) return;
  if (g_lpDeviceData) {
    if (!lpSD->lpDT || !lpSD->lpDT->lpSurface || !lpDevice) return;
    DDTEXTUREDATA& dt = *lpSD->lpDT;
    D3DLOCKED_RECT lock;
    // Render targets are generally not lockable in Direct3D, hence the detour through system
    // memory; BackBuffer is locked directly.
    if (dt.bRenderTarget && lpSD != &BackBuffer) {
      if (!dt.lpSystemSurface || FAILED(lpDevice->GetRenderTargetData(dt.lpSurface, dt.lpSystemSurface))) {
        DebugErrorBoxF("%s", "FAILED( lpDevice->GetRenderTargetData(lpSD->lpDT->lpSurface,lpSD->lpDT->lpSystemSurface) )");
        return;
      }
      if (FAILED(dt.lpSystemSurface->LockRect(&lock, nullptr, 0))) {
        DebugErrorBoxF("%s", "FAILED( lpSD->lpDT->lpSystemSurface->LockRect(&lock, NULL, 0) )");
        return;
      }
      m_nKind = kKindSystemCopy;
    } else {
      if (FAILED(dt.lpSurface->LockRect(&lock, nullptr, 0))) {
        DebugErrorBoxF("%s", "FAILED( lpSD->lpDT->lpSurface->LockRect(&(lock), NULL, 0) )");
        return;
      }
      m_nKind = kKindLevel;
    }
    // Read from the device surface even when the system copy is locked, so both must share one
    // pixel layout.
    nBytesPerPixel = FormatBytes(dt.lpSurface->Desc().Format);
    nPitchBytes = lock.Pitch;
    lpBits = lock.pBits;
  } else {
    plat::dd::DDSURFACEDESC2 desc;
    void* pBits = nullptr;
    if (!DDLock(lpSD, &desc, &pBits, g_DDState.nBpp)) return;
    // Set even if pBits stayed null, so that Close releases the lock although IsLocked says false.
    m_nKind = kKindDirectDraw;
    // Rounds up to whole bytes: 15 bits give (15 + 7) / 8 = 2.
    nBytesPerPixel = static_cast<int>(desc.ddpfPixelFormat.dwRGBBitCount + 7) / 8;
    nPitchBytes = desc.lPitch;
    lpBits = pBits;
  }
  // Rounded down when the pitch is no multiple of the pixel size: 1000 bytes at 3 per pixel give
  // 333. Step rows by nPitchBytes.
  nPitch = nBytesPerPixel > 0 ? nPitchBytes / nBytesPerPixel : 0;
}

DDSURFACELOCK::~DDSURFACELOCK() { Close(); }

void DDSURFACELOCK::Close() {
  switch (m_nKind) {
    case kKindLevel: lpSD->lpDT->lpSurface->UnlockRect(); break;
    case kKindSystemCopy: {
      DDTEXTUREDATA& dt = *lpSD->lpDT;
      // The copy must be unlocked before UpdateSurface can read from it.
      dt.lpSystemSurface->UnlockRect();
      if (FAILED(lpDevice->UpdateSurface(dt.lpSystemSurface, nullptr, dt.lpSurface, nullptr)))
        DebugErrorBoxF("%s",
                       "FAILED( lpDevice->UpdateSurface(m_lpSD->lpDT->lpSystemSurface, NULL, m_lpSD->lpDT->lpSurface, NULL)");
      break;
    }
    case kKindDirectDraw: DDUnlock(lpSD); break;
    default: break;
  }
  // Makes a second Close harmless, such as the destructor's after an explicit call.
  m_nKind = kKindNone;
  lpBits = nullptr;
}

void DDGetPaletteFromSurface(plat::PALETTEENTRY* lpPalette, DDSURFACEDATA* lpSD) {
  DDSURFACELOCK lock(lpSD);
  if (!lock.IsLocked() || lpPalette == nullptr) return;
  const bool bD3D = static_cast<bool>(g_lpDeviceData);
  const int nBytes = lock.nBytesPerPixel;
  if (nBytes != 2 && nBytes != 4) return;
  // A smaller picture fills fewer entries: height 20 gives 12 rows, and height 8 or less gives
  // none.
  const int nRows = std::min(16, lpSD->nHeight - 8);
  const int nColumns = std::min(16, lpSD->nWidth);
  const DDPIXELMASKS& m = g_PixelMasks;
  auto field = [](unsigned p, int nShift, int nMask) { return static_cast<int>(p >> nShift) & nMask; };
  // Scales a field to 0..255: with mask 31, 31 becomes 255 and 16 becomes 16 * 255 / 31 = 131.
  auto widen = [](int v, int nMask) { return static_cast<BYTE>(nMask > 0 ? v * 255 / nMask : 0); };
  for (int r = 0; r < nRows; ++r) {
    const BYTE* row = lock.Row(8 + r);
    for (int c = 0; c < nColumns; ++c) {
      plat::PALETTEENTRY& e = lpPalette[r * 16 + c];
      const BYTE* p = row + static_cast<std::ptrdiff_t>(c) * nBytes;
      if (nBytes == 2) {
        const unsigned v = static_cast<unsigned>(p[0] | p[1] << 8);
        const int red = field(v, m.nRShift, m.nRMask), green = field(v, m.nGShift, m.nGMask),
                  blue = field(v, m.nBShift, m.nBMask);
        if (bD3D) {
          e.peRed = widen(red, m.nRMask);
          e.peGreen = widen(green, m.nGMask);
          e.peBlue = widen(blue, m.nBMask);
        } else {
          // DirectDraw keeps the unscaled field, so a full 5-bit red is stored as 31, not 255.
          e.peRed = static_cast<BYTE>(red);
          e.peGreen = static_cast<BYTE>(green);
          e.peBlue = static_cast<BYTE>(blue);
        }
      } else {
        e.peRed = p[2];
        e.peGreen = p[1];
        e.peBlue = p[0];
        // Direct3D leaves peFlags as it was, as do 16-bit surfaces on both back ends.
        if (!bD3D) e.peFlags = p[3];
      }
    }
  }
}
