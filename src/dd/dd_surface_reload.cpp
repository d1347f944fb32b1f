// DirectDraw: the pixels of a BMP into an existing surface, cell-mirrored when asked, and the
// palette-number copy of surfaces above 8 bits.
#include <algorithm>
#include <unordered_map>

#include "base/logs.h"
#include "dd/dd_palette.h"
#include "dd/dd_surface.h"
#include "dd/dd_surface_internal.h"

namespace {

// Position p mirrored inside its cell of size c (c 0: not mirrored).
int MirrorIndex(int p, int c) { return c > 0 ? c * (p / c + 1) - (p % c) - 1 : p; }

// The picture's rows as the loops read them: row i from the top.
struct SourceRows {
  const BYTE* pBits = nullptr;  // bottom row first
  int nPitch = 0;
  int nHeight = 0;
  const BYTE* Row(int i) const { return pBits + static_cast<std::ptrdiff_t>(nHeight - i - 1) * nPitch; }
};

// Visits every source pixel (j, i) whose mirrored position (x, y) lies inside the picture and the
// surface; a row stops at the first column that falls outside, the copy at the first row.
template <class Fn>
void ForEachMirrored(int nWidth, int nHeight, int nSurfaceWidth, int nSurfaceHeight, int nMirrorWidth,
                     int nMirrorHeight, Fn&& fn) {
  for (int i = 0; i < nHeight; ++i) {
    const int y = MirrorIndex(i, nMirrorHeight);
    if (y >= nHeight || y >= nSurfaceHeight) break;
    for (int j = 0; j < nWidth; ++j) {
      const int x = MirrorIndex(j, nMirrorWidth);
      if (x >= nWidth || x >= nSurfaceWidth) break;
      fn(j, i, x, y);
    }
  }
}

// A lock of the whole DirectDraw surface for the duration of the object.
class DDDrawLock {
 public:
  DDDrawLock(DDSURFACEDATA* lpSD, int nBpp) : m_lpSD(lpSD) {
    void* pBits = nullptr;
    if (DDLock(lpSD, &m_desc, &pBits, nBpp)) {
      m_bLocked = true;
      m_pBits = static_cast<BYTE*>(pBits);
    }
  }
  ~DDDrawLock() {
    if (m_bLocked) DDUnlock(m_lpSD);
  }
  DDDrawLock(const DDDrawLock&) = delete;
  DDDrawLock& operator=(const DDDrawLock&) = delete;

  bool Ok() const { return m_pBits != nullptr; }
  BYTE* Row(int y) const { return m_pBits + static_cast<std::ptrdiff_t>(y) * m_desc.lPitch; }
  int Pitch() const { return m_desc.lPitch; }
  int Width() const { return static_cast<int>(m_desc.dwWidth); }
  int Height() const { return static_cast<int>(m_desc.dwHeight); }

 private:
  DDSURFACEDATA* m_lpSD;
  plat::dd::DDSURFACEDESC2 m_desc;
  BYTE* m_pBits = nullptr;
  bool m_bLocked = false;
};

bool CopyIndexes8(DDSURFACEDATA* lpSD, const SourceRows& src, int nWidth, int nHeight, int nBpp, int nMirrorWidth,
                  int nMirrorHeight) {
  DDDrawLock lock(lpSD, nBpp);
  if (!lock.Ok()) return false;
  ForEachMirrored(nWidth, nHeight, lock.Width(), lock.Height(), nMirrorWidth, nMirrorHeight,
                  [&](int j, int i, int x, int y) { lock.Row(y)[x] = src.Row(i)[j]; });
  return true;
}

// A 24- or 32-bit picture into 16-bit pixels; no opaque pixel becomes the transparent value.
bool CopyTo16(DDSURFACEDATA* lpSD, const SourceRows& src, int nSourceBytes, int nWidth, int nHeight, int nBpp,
              int nMirrorWidth, int nMirrorHeight) {
  DDDrawLock lock(lpSD, nBpp);
  if (!lock.Ok()) return false;
  const BYTE* key = g_lpDDrawData ? g_lpDDrawData->bTransparent16 : nullptr;
  const DDPIXELMASKS& m = g_PixelMasks;
  ForEachMirrored(nWidth, nHeight, lock.Width(), lock.Height(), nMirrorWidth, nMirrorHeight,
                  [&](int j, int i, int x, int y) {
                    const BYTE* p = src.Row(i) + static_cast<std::ptrdiff_t>(j) * nSourceBytes;
                    const int b = p[0], g = p[1], r = p[2];
                    DWORD v;
                    if (key != nullptr && b == key[0] && g == key[1] && r == key[2]) {
                      v = g_dwTransparent;
                    } else {
                      v = static_cast<DWORD>((r * m.nRMask / 255) << m.nRShift | (g * m.nGMask / 255) << m.nGShift |
                                             (b * m.nBMask / 255) << m.nBShift);
                      if (v == g_dwTransparent) {
                        const int nBlue = static_cast<int>(v >> m.nBShift) & m.nBMask;
                        const DWORD step = DWORD{1} << m.nBShift;
                        v = nBlue == m.nBMask ? v - step : v + step;
                      }
                    }
                    BYTE* out = lock.Row(y) + static_cast<std::ptrdiff_t>(x) * 2;
                    out[0] = static_cast<BYTE>(v);
                    out[1] = static_cast<BYTE>(v >> 8);
                  });
  return true;
}

// Through GDI: the picture converted to the surface's layout; whole cells mirrored.
bool CopyThroughGdi(DDSURFACEDATA* lpSD, const DDBitmap& bitmap, int nWidth, int nHeight, int nMirrorWidth,
                    int nMirrorHeight) {
  using namespace plat;
  const dd::SurfacePtr& surface = lpSD->lpDDS->lpDDSurface;
  HDC hdc;
  if (FAILED(surface->GetDC(&hdc))) return false;
  const HDC hMem = CreateCompatibleDC(HDC{});
  const HBITMAP hOld = SelectObject(hMem, bitmap.Handle());
  const int c = nMirrorWidth, d = nMirrorHeight;
  if (c == 0 && d == 0) {
    BitBlt(hdc, 0, 0, nWidth, nHeight, hMem, 0, 0, SRCCOPY);
  } else if (d == 0) {
    for (int k = 0; k < nWidth / c; ++k)
      StretchBlt(hdc, k * c + c - 1, 0, -c, nHeight, hMem, k * c, 0, c, nHeight, SRCCOPY);
  } else if (c == 0) {
    for (int l = 0; l < nHeight / d; ++l)
      StretchBlt(hdc, 0, l * d + d - 1, nWidth, -d, hMem, 0, l * d, nWidth, d, SRCCOPY);
  } else {
    for (int k = 0; k < nWidth / c; ++k)
      for (int l = 0; l < nHeight / d; ++l)
        StretchBlt(hdc, k * c + c - 1, l * d + d - 1, -c, -d, hMem, k * c, l * d, c, d, SRCCOPY);
  }
  SelectObject(hMem, hOld);
  DeleteDC(hMem);
  surface->ReleaseDC(hdc);
  return true;
}

// Each pixel's first matching palette number; pixels without a match stay 0.
bool MakeIndexCopy(DDSURFACEDATA* lpSD, int nBpp) {
  DDDrawLock lock(lpSD, nBpp);
  if (!lock.Ok()) {
    ExitOutOfMemory();
    return false;
  }
  const int nBytes = nBpp / 8;
  DDRAWSURFACE& ds = *lpSD->lpDDS;
  ds.nIndexPitch = lock.Pitch() / nBytes;
  ds.lpIndexCopy.assign(static_cast<std::size_t>(ds.nIndexPitch) * static_cast<std::size_t>(lock.Height()), 0);
  std::unordered_map<DWORD, BYTE> first;
  for (int n = kPaletteSize - 1; n >= 0; --n) {
    const plat::PALETTEENTRY& e = g_Palette[n];
    const DWORD key = nBytes == 2 ? DDPaletteEntryToPixel16(e)
                                  : static_cast<DWORD>(e.peRed) << 16 | static_cast<DWORD>(e.peGreen) << 8 | e.peBlue;
    first[key] = static_cast<BYTE>(n);
  }
  for (int y = 0; y < lock.Height(); ++y) {
    const BYTE* row = lock.Row(y);
    for (int x = 0; x < lock.Width(); ++x) {
      const BYTE* p = row + static_cast<std::ptrdiff_t>(x) * nBytes;
      const DWORD v = nBytes == 2 ? static_cast<DWORD>(p[0] | p[1] << 8)
                                  : static_cast<DWORD>(p[2]) << 16 | static_cast<DWORD>(p[1]) << 8 | p[0];
      if (const auto it = first.find(v); it != first.end())
        ds.lpIndexCopy[static_cast<std::size_t>(y) * static_cast<std::size_t>(ds.nIndexPitch) +
                       static_cast<std::size_t>(x)] = it->second;
    }
  }
  return true;
}

}  // namespace

bool DDReloadSurface(DDSURFACEDATA* lpSD, const char* szFileName, int nBpp, int bIndexCopy, int nMirrorWidth,
                     int nMirrorHeight) {
  if (g_lpDeviceData || szFileName == nullptr || szFileName[0] == '\0') return true;
  if (lpSD == nullptr || !lpSD->lpDDS || !lpSD->lpDDS->lpDDSurface) return false;
  const DDBitmap bitmap(szFileName);
  if (!bitmap) return false;
  const plat::BITMAP& bm = bitmap.Info();
  const int nWidth = bm.bmWidth, nHeight = bm.bmHeight, nImageBpp = bm.bmBitsPixel;
  const SourceRows src{static_cast<const BYTE*>(bm.bmBits), bm.bmWidthBytes, nHeight};
  nMirrorWidth = std::max(nMirrorWidth, 0);
  nMirrorHeight = std::max(nMirrorHeight, 0);

  bool bCopied;
  if (nBpp == 8 && nImageBpp == 8) {
    bCopied = CopyIndexes8(lpSD, src, nWidth, nHeight, nBpp, nMirrorWidth, nMirrorHeight);
  } else if (nBpp == 16 && (nImageBpp == 24 || nImageBpp == 32)) {
    bCopied = CopyTo16(lpSD, src, nImageBpp / 8, nWidth, nHeight, nBpp, nMirrorWidth, nMirrorHeight);
  } else {
    // Other depths (an 8-bit display with a picture of another depth included: its bytes are not
    // palette numbers) go through GDI, which converts to the surface's layout.
    bCopied = CopyThroughGdi(lpSD, bitmap, nWidth, nHeight, nMirrorWidth, nMirrorHeight);
  }
  if (!bCopied) return false;

  lpSD->nWidth = lpSD->nTexWidth = nWidth;
  lpSD->nHeight = lpSD->nTexHeight = nHeight;
  lpSD->nMirrorWidth = nMirrorWidth;
  lpSD->nMirrorHeight = nMirrorHeight;
  lpSD->szFileName = szFileName;

  if (bIndexCopy && nBpp != 8) return MakeIndexCopy(lpSD, nBpp);
  lpSD->lpDDS->lpIndexCopy.clear();
  lpSD->lpDDS->nIndexPitch = 0;
  return true;
}

bool DDReloadSurfaceFromFile(DDSURFACEDATA* lpSD, int nBpp) {
  if (g_lpDeviceData) return true;
  if (lpSD == nullptr || !lpSD->lpDDS) return false;
  const std::string strFile = lpSD->szFileName;
  return DDReloadSurface(lpSD, strFile.c_str(), nBpp, lpSD->lpDDS->lpIndexCopy.empty() ? 0 : 1, lpSD->nMirrorWidth,
                         lpSD->nMirrorHeight);
}
