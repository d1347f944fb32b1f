/*
 * Creates, fills, mirrors and releases the program's drawing surfaces for Direct3D textures and
 * DirectDraw surfaces alike. The public functions check their arguments and branch on
 * g_lpDeviceData; the helpers for each back end then allocate the record, make the surface and
 * store its sizes. Direct3D surfaces with a texture enter g_SurfaceList, which the device reset
 * walks to make them again with bReload set. A reload therefore reuses whatever the record already
 * holds and replaces what was lost. When video memory runs out, both back ends fall back to system
 * memory.
 */
#include "dd/dd_surface.h"

#include <algorithm>
#include <cstring>

#include "base/logs.h"
#include "base/main_window.h"
#include "dd/dd_blit.h"
#include "dd/dd_device.h"
#include "dd/dd_surface_internal.h"
#include "platform/core/messages.h"
#include "platform/gfx/softd3dx.h"

using namespace plat::d3d;

// Holds plain pointers and owns nothing: a listed record has to go through DDReleaseSurface before
// it is destroyed, or a later device reset would follow a dangling pointer. DirectDraw surfaces
// are not entered here.
std::list<DDSURFACEDATA*> g_SurfaceList;

namespace {

unsigned Hex(HRESULT hr) { return static_cast<unsigned>(hr); }

// Smallest power of two not below n: 640 gives 1024, 512 stays 512, and zero or less gives 1. The
// 1 << 30 bound stops the shift before it overflows an int.
int NextPow2(int n) {
  int p = 1;
  while (p < n && p < (1 << 30)) p <<= 1;
  return p;
}

// The texture size the device takes for a picture, with the warnings when it is too large.
void FitTextureSize(int nWidth, int nHeight, const char* szName, int* pTexWidth, int* pTexHeight) {
  const DDDEVICEDATA& dev = *g_lpDeviceData;
  int tw = nWidth, th = nHeight;
  if (dev.bPow2) {
    tw = NextPow2(tw);
    th = NextPow2(th);
  }
  // Squaring comes after the rounding, so the side is still a power of two: with both limits 640 x
  // 480 becomes 1024 x 512, then 1024 x 1024.
  if (dev.bSquareOnly) tw = th = std::max(tw, th);
  const int nMaxW = static_cast<int>(dev.Caps.MaxTextureWidth);
  const int nMaxH = static_cast<int>(dev.Caps.MaxTextureHeight);
  const bool bTooWide = tw > nMaxW, bTooHigh = th > nMaxH;
  // An oversized picture is reported but not reduced; creation goes on with the size as computed
  // and may fail there.
  if (bTooWide) WriteLog("このビデオカードでは横幅%dを超える画像はサポートされていません！", nMaxW);
  if (bTooHigh) WriteLog("このビデオカードでは縦幅%dを超える画像はサポートされていません！", nMaxH);
  if (bTooWide || bTooHigh) WriteLog("上記の理由でテクスチャの描画が失敗する可能性があります。(%s)", szName);
  *pTexWidth = tw;
  *pTexHeight = th;
}

// The loader's colour key: the transparent colour bytes of the mode as an opaque colour.
D3DCOLOR LoaderColorKey() {
  const DDDEVICEDATA& dev = *g_lpDeviceData;
  const BYTE* bgr = g_DDState.nBpp == 16 ? dev.bTransparent16 : dev.bTransparent32;
  // The bytes are stored blue, green, red, hence the reversed indices.
  return D3DCOLOR_ARGB(0xFF, bgr[2], bgr[1], bgr[0]);
}

// Room for the four corners of one quad. The managed pool lets the buffer outlive a device reset,
// which is why a reload does not create it again.
HRESULT CreateVertexBufferFor(DDTEXTUREDATA& dt) {
  return lpDevice->CreateVertexBuffer(4 * sizeof(QuadVertex), D3DUSAGE_WRITEONLY, kQuadVertexFvf, D3DPOOL_MANAGED,
                                      &dt.lpVertexBuffer);
}

// A fresh Direct3D record of a surface (not a reload).
void ResetTextureRecord(DDTEXTUREDATA& dt, int bSysMemTexture, int bColorKey) {
  dt.lpSurface.reset();
  dt.lpSystemSurface.reset();
  dt.lpVertexBuffer.reset();
  dt.lpTexture.reset();
  dt.bSysMemTexture = bSysMemTexture;
  // Any value other than 1 counts as no colour key.
  dt.bColorKey = bColorKey == 1 ? 1 : 0;
  dt.bContentLost = 0;
}

// A record created a second time without being released is already listed; the search keeps it
// from being entered, and later restored, twice.
void AppendToSurfaceList(DDSURFACEDATA* lpSD) {
  if (std::find(g_SurfaceList.begin(), g_SurfaceList.end(), lpSD) == g_SurfaceList.end())
    g_SurfaceList.push_back(lpSD);
}

// Level 0 of the texture and, for video-memory textures made anew, the system copy.
HRESULT TakeLevelAndCopy(DDTEXTUREDATA& dt, int bReload, const char* szName) {
  // The level surface is a reference into the texture, so it has to be fetched again whenever the
  // texture is new or the reference was dropped for a reset.
  HRESULT hr = dt.lpTexture->GetSurfaceLevel(0, &dt.lpSurface);
  if (FAILED(hr)) {
    WriteLog("GetSurfaceLevel Err hr = %x", Hex(hr));
    return hr;
  }
  // Callers take the texture size from this description, because D3DX may have adjusted the size
  // that was asked for.
  dt.lpTexture->GetLevelDesc(0, &dt.desc);
  // On a reload the earlier copy is still there: it lies in system memory, which a reset does not
  // touch.
  if (!dt.bSysMemTexture && !bReload) {
    hr = lpDevice->CreateOffscreenPlainSurface(dt.desc.Width, dt.desc.Height, dt.desc.Format, D3DPOOL_SYSTEMMEM,
                                               &dt.lpSystemSurface);
    if (FAILED(hr)) {
      if (szName != nullptr) WriteLog("CreateOffscreenPlainSurface Err hr = %x %s", Hex(hr), szName);
      else WriteLog("CreateOffscreenPlainSurface Err hr = %x", Hex(hr));
      DDFatalTextureFailure();
      return hr;
    }
  }
  return D3D_OK;
}

// An empty texture made or made again: every texel 0 (transparent at both depths).
void ClearToTransparentTexel(DDSURFACEDATA* lpSD) {
  const DDDEVICEDATA& dev = *g_lpDeviceData;
  // A default-pool render target cannot be locked for writing like a system-memory texture, so the
  // device clears it. The default target is set again afterwards, otherwise later drawing would
  // land in this texture.
  if (lpSD->lpDT->bRenderTarget && DDSetRenderTarget(lpSD)) {
    lpDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    DDSetRenderTarget(dev.lpDefaultTarget);
    return;
  }
  DDSURFACELOCK lock(lpSD);
  if (!lock.IsLocked()) return;
  // Bytes of real texels in one row, without the padding the pitch may add: 256 texels at 2 bytes
  // make 512.
  const std::size_t nRow = static_cast<std::size_t>(lpSD->nTexWidth) * static_cast<std::size_t>(lock.nBytesPerPixel);
  for (int y = 0; y < lpSD->nTexHeight; ++y) std::memset(lock.Row(y), 0, nRow);
}

// Makes an empty texture, first as a video-memory render target and, when that memory is full or
// bSysMemTexture asks for it, as a dynamic system-memory texture. False leaves the record
// allocated but possibly without a texture.
bool CreateSurfaceD3D(DDSURFACEDATA* lpSD, int nWidth, int nHeight, int bColorKey, int nMemory,
                      int bSysMemTexture, int bNoBackEnd, int bReload) {
  DDDEVICEDATA& dev = *g_lpDeviceData;
  DDAllocBackEnd(lpSD);
  DDTEXTUREDATA& dt = *lpSD->lpDT;
  if (!bReload) {
    lpSD->szSurfaceType = "OffScreen";
    lpSD->szFileName.assign(1, 'E');  // assign: g++ 12 -Wrestrict false positive on = "E"
    ResetTextureRecord(dt, bSysMemTexture, bColorKey);
    if (!bNoBackEnd) {
      // The serial identifies the surface when DDReleaseSurface sweeps the list.
      dt.nSerial = dev.nSurfaceSerial++;
      if (FAILED(CreateVertexBufferFor(dt))) {
        WriteLog("CreateVertexBuffer Err");
        return false;
      }
    }
  }
  dt.bRenderTarget = 1;
  // Just the sizes are recorded: no texture is made and the surface is not listed, so a device
  // reset passes it by.
  if (bNoBackEnd) {
    lpSD->nWidth = lpSD->nTexWidth = nWidth;
    lpSD->nHeight = lpSD->nTexHeight = nHeight;
    lpSD->nMemory = nMemory;
    return true;
  }
  int tw = 0, th = 0;
  FitTextureSize(nWidth, nHeight, "空", &tw, &th);
  const plat::UINT uw = static_cast<plat::UINT>(tw), uh = static_cast<plat::UINT>(th);
  if (!dt.bSysMemTexture) {
    const HRESULT hr = D3DXCreateTexture(lpDevice.get(), uw, uh, 1, D3DUSAGE_RENDERTARGET, dev.TextureFormat,
                                         D3DPOOL_DEFAULT, &dt.lpTexture);
    if (hr == D3DERR_OUTOFVIDEOMEMORY) {
      WriteLog("VRAM不足のためシステムメモリにテクスチャを作成します。(空)");
      // Not an error: setting the flag leads into the system-memory branch below, and the surface
      // stays there on later reloads.
      dt.bSysMemTexture = 1;
    } else if (FAILED(hr)) {
      return false;
    }
  }
  if (dt.bSysMemTexture) {
    // A system-memory texture is never a render target, also when it is taken again after a reset.
    dt.bRenderTarget = 0;
    // A reload keeps a surviving system-memory texture; one moved there by the reload is made now.
    if (!bReload || !dt.lpTexture) {
      const HRESULT hr = D3DXCreateTexture(lpDevice.get(), uw, uh, 1, D3DUSAGE_DYNAMIC, dev.TextureFormat,
                                           D3DPOOL_SYSTEMMEM, &dt.lpTexture);
      if (FAILED(hr)) {
        WriteLog("D3DXCreateTexture Err hr = %x", Hex(hr));
        DDFatalTextureFailure();
        return false;
      }
    }
  }
  if (!dt.lpTexture || FAILED(TakeLevelAndCopy(dt, bReload, nullptr))) return false;
  // Picture size and texture size differ when the device limits texture shapes: a 640 x 480
  // picture may sit in a 1024 x 512 texture.
  lpSD->nWidth = nWidth;
  lpSD->nHeight = nHeight;
  lpSD->nTexWidth = static_cast<int>(dt.desc.Width);
  lpSD->nTexHeight = static_cast<int>(dt.desc.Height);
  // Runs on a reload too, so a surviving system-memory texture is emptied as well and matches the
  // content-lost mark it is given.
  ClearToTransparentTexel(lpSD);
  if (!bReload) AppendToSurfaceList(lpSD);
  return true;
}

// Makes a plain off-screen surface, filled with 0. nMemory 1 asks for system memory directly;
// otherwise DirectDraw chooses, with system memory as the second try.
bool CreateSurfaceDD(DDSURFACEDATA* lpSD, int nWidth, int nHeight, int bColorKey, int nMemory) {
  using namespace plat::dd;
  if (!g_lpDD) return false;
  DDAllocBackEnd(lpSD);
  DDRAWSURFACE& ds = *lpSD->lpDDS;
  ds.lpDDSurface.reset();
  DDSURFACEDESC2 desc;
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.dwWidth = static_cast<DWORD>(nWidth);
  desc.dwHeight = static_cast<DWORD>(nHeight);
  desc.ddsCaps.dwCaps = nMemory == 1 ? DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY : DDSCAPS_OFFSCREENPLAIN;
  if (FAILED(g_lpDD->CreateSurface(&desc, &ds.lpDDSurface))) {
    if (nMemory == 1) return false;
    // The place actually used is stored in the record, since DDRestore skips reloading surfaces
    // whose nMemory is not 0.
    nMemory = 1;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    if (FAILED(g_lpDD->CreateSurface(&desc, &ds.lpDDSurface))) return false;
  }
  if (bColorKey == 1) {
    DDCOLORKEY key;
    // Low and high bounds are equal, so exactly one colour is transparent.
    key.dwColorSpaceLowValue = key.dwColorSpaceHighValue = g_dwTransparent;
    if (FAILED(ds.lpDDSurface->SetColorKey(DDCKEY_SRCBLT, &key))) return false;
  }
  lpSD->nWidth = lpSD->nTexWidth = nWidth;
  lpSD->nHeight = lpSD->nTexHeight = nHeight;
  lpSD->nMemory = nMemory;
  // DirectDraw does not initialise the pixels of a new surface.
  DDFillRect(lpSD, 0, 0, nWidth, nHeight, 0);
  return true;
}

// The picture's size from its file; false when it cannot be loaded.
bool BitmapSize(const char* szFileName, int* pWidth, int* pHeight) {
  // Loads the whole bitmap to read its size; the destructor frees it on return.
  const DDBitmap bitmap(szFileName);
  if (!bitmap) return false;
  *pWidth = bitmap.Info().bmWidth;
  *pHeight = bitmap.Info().bmHeight;
  return true;
}

// The size must be known before the surface can be made, so the file is measured first and its
// pixels are brought in afterwards by DDReloadSurface. The file name is stored last, so a failed
// load leaves the earlier name in the record.
int CreateSurfaceFromFileDD(DDSURFACEDATA* lpSD, const char* szFileName, int bColorKey, int nBpp, int nMemory,
                            int bIndexCopy, int nMirrorWidth, int nMirrorHeight) {
  int nWidth = 0, nHeight = 0;
  if (!BitmapSize(szFileName, &nWidth, &nHeight)) {
    DebugLog(szFileName);
    return DDSURF_LOADIMAGE_ERR;
  }
  if (!CreateSurfaceDD(lpSD, nWidth, nHeight, bColorKey, nMemory)) return DDSURF_CREATESURFACE_ERR;
  if (!DDReloadSurface(lpSD, szFileName, nBpp, bIndexCopy, nMirrorWidth, nMirrorHeight)) return DDSURF_LOADIMAGE_ERR;
  lpSD->nWidth = lpSD->nTexWidth = nWidth;
  lpSD->nHeight = lpSD->nTexHeight = nHeight;
  lpSD->nMirrorWidth = nMirrorWidth;
  lpSD->nMirrorHeight = nMirrorHeight;
  lpSD->szFileName = szFileName;
  return DDSURF_OK;
}

// Loads a picture into a texture, with the same fallback to system memory as the empty one. The
// result is a DDSURF_ code or, when texture creation fails, the HRESULT itself, so callers should
// compare with DDSURF_OK instead of listing the error codes.
int CreateSurfaceFromFileD3D(DDSURFACEDATA* lpSD, const char* szFileName, int bColorKey, int nBpp, int nMemory,
                             int bSysMemTexture, int bNoBackEnd, int nMirrorWidth, int nMirrorHeight, int bReload) {
  DDDEVICEDATA& dev = *g_lpDeviceData;
  DDAllocBackEnd(lpSD);
  DDTEXTUREDATA& dt = *lpSD->lpDT;
  if (!bReload) {
    lpSD->szSurfaceType = "OffScreenFromFile";
    lpSD->szFileName = szFileName;
    ResetTextureRecord(dt, bSysMemTexture, bColorKey);
    if (!bNoBackEnd) {
      dt.nSerial = dev.nSurfaceSerial++;
      if (const HRESULT hr = CreateVertexBufferFor(dt); FAILED(hr)) {
        WriteLog("CreateVertexBuffer Err %x", Hex(hr));
        return DDSURF_CREATESURFACE_ERR;
      }
    }
  }
  int nWidth = 0, nHeight = 0;
  if (!BitmapSize(szFileName, &nWidth, &nHeight)) {
    // An empty name fails without a log line.
    if (szFileName[0] != '\0') WriteLog("LoadImage Err %s", szFileName);
    return DDSURF_LOADIMAGE_ERR;
  }
  dt.bRenderTarget = 1;
  if (bNoBackEnd) {
    lpSD->nWidth = lpSD->nTexWidth = nWidth;
    lpSD->nHeight = lpSD->nTexHeight = nHeight;
    lpSD->nMirrorWidth = nMirrorWidth;
    lpSD->nMirrorHeight = nMirrorHeight;
    lpSD->nMemory = nMemory;
    return DDSURF_OK;
  }
  int tw = 0, th = 0;
  FitTextureSize(nWidth, nHeight, szFileName, &tw, &th);
  const plat::UINT uw = static_cast<plat::UINT>(tw), uh = static_cast<plat::UINT>(th);
  // D3DX turns texels of this colour into transparent black while loading.
  const D3DCOLOR key = LoaderColorKey();
  if (!dt.bSysMemTexture) {
    // D3DX_FILTER_NONE copies the picture unscaled to the top left corner; texels beyond it are
    // transparent black.
    const HRESULT hr = D3DXCreateTextureFromFileExA(lpDevice.get(), szFileName, uw, uh, 1, D3DUSAGE_RENDERTARGET,
                                                    dev.TextureFormat, D3DPOOL_DEFAULT, D3DX_FILTER_NONE,
                                                    D3DX_DEFAULT, key, &dt.lpTexture);
    if (hr == D3DERR_OUTOFVIDEOMEMORY) {
      WriteLog("VRAM不足のためシステムメモリにテクスチャを作成します。(%s)", szFileName);
      dt.bSysMemTexture = 1;
    } else if (FAILED(hr)) {
      return hr;
    }
  }
  if (dt.bSysMemTexture) {
    dt.bRenderTarget = 0;
    // A system-memory texture that survived the reset still has its pixels, so the file is not
    // read into it again.
    if (!bReload || !dt.lpTexture) {
      const HRESULT hr = D3DXCreateTextureFromFileExA(lpDevice.get(), szFileName, uw, uh, 1, D3DUSAGE_DYNAMIC,
                                                      dev.TextureFormat, D3DPOOL_SYSTEMMEM, D3DX_DEFAULT,
                                                      D3DX_DEFAULT, key, &dt.lpTexture);
      if (FAILED(hr)) {
        WriteLog("D3DXCreateTextureFromFileEx Err %x %s", Hex(hr), szFileName);
        DDFatalTextureFailure();
        return hr;
      }
    }
  }
  if (!dt.lpTexture) return plat::E_FAIL;
  if (const HRESULT hr = TakeLevelAndCopy(dt, bReload, szFileName); FAILED(hr)) return hr;
  lpSD->nWidth = nWidth;
  lpSD->nHeight = nHeight;
  lpSD->nTexWidth = static_cast<int>(dt.desc.Width);
  lpSD->nTexHeight = static_cast<int>(dt.desc.Height);

  if (nMirrorWidth != 0 || nMirrorHeight != 0) {
    DDSURFACEDATA unmirrored;
    // Mirroring reads from a second, unmirrored load of the same file, as a surface cannot be
    // source and target at once. The zero mirror sizes end the recursion after one level, and
    // bReload 0 gives the temporary record its own buffer and serial.
    const int nCode = CreateSurfaceFromFileD3D(&unmirrored, szFileName, bColorKey, nBpp, nMemory, bSysMemTexture, 0,
                                               0, 0, 0);
    const bool bMirrored =
        nCode == DDSURF_OK && DDCreateMirror(lpSD, &unmirrored, nMirrorWidth, nMirrorHeight);
    // Released before the result is tested, so the temporary leaves g_SurfaceList on success and
    // failure alike.
    DDReleaseSurface(&unmirrored);
    if (!bMirrored) {
      WriteLog("CreateMirror Err");
      return DDSURF_MIRROR_ERR;
    }
  }
  if (!bReload) AppendToSurfaceList(lpSD);
  lpSD->nMirrorWidth = nMirrorWidth;
  lpSD->nMirrorHeight = nMirrorHeight;
  lpSD->nMemory = nMemory;
  return DDSURF_OK;
}

}  // namespace

// ---- Shared with the other surface files

DDBitmap::DDBitmap(const char* szFileName) {
  // Without a name the object stays empty, which callers test before using Info().
  if (szFileName == nullptr || szFileName[0] == '\0') return;
  m_hBitmap = plat::LoadImageA(szFileName, plat::IMAGE_BITMAP, 0, 0, plat::LR_LOADFROMFILE | plat::LR_CREATEDIBSECTION);
  // If the bitmap's description cannot be read the handle is given up, so a held bitmap has a
  // filled m_dib.
  if (m_hBitmap && plat::GetObject(m_hBitmap, sizeof(plat::DIBSECTION), &m_dib) == 0) {
    plat::DeleteObject(m_hBitmap);
    m_hBitmap = plat::HBITMAP{};
  }
}

DDBitmap::~DDBitmap() {
  if (m_hBitmap) plat::DeleteObject(m_hBitmap);
}

// Shows the configured message, if there is one, and asks the main window to close. The message is
// posted, not sent, so control returns here and callers must still pass their error on.
void DDFatalTextureFailure() {
  if (g_lpDeviceData && !g_lpDeviceData->strTextureError.empty()) ErrorBox(g_lpDeviceData->strTextureError.c_str());
  plat::PostMessage(g_hWnd.load(), plat::WM_CLOSE, 0, 0);
}

// ---- Records and creation

void DDAllocBackEnd(DDSURFACEDATA* lpSD) {
  // An existing record is kept, so creating over a used surface works on the same back end data.
  if (lpSD->lpDT || lpSD->lpDDS) return;
  if (g_DDState.bD3D) lpSD->lpDT = std::make_unique<DDTEXTUREDATA>();
  else lpSD->lpDDS = std::make_unique<DDRAWSURFACE>();
}

bool DDCreateSurface(DDSURFACEDATA* lpSD, int nWidth, int nHeight, int bColorKey, int nMemory, int bSysMemTexture,
                     int bNoBackEnd, int bReload) {
  if (lpSD == nullptr || nWidth <= 0 || nHeight <= 0) return false;
  if (g_lpDeviceData) {
    if (!lpDevice) return false;
    return CreateSurfaceD3D(lpSD, nWidth, nHeight, bColorKey, nMemory, bSysMemTexture, bNoBackEnd, bReload);
  }
  // The DirectDraw path has no use for bSysMemTexture, bNoBackEnd and bReload.
  return CreateSurfaceDD(lpSD, nWidth, nHeight, bColorKey, nMemory);
}

int DDCreateSurfaceFromFile(DDSURFACEDATA* lpSD, const char* szFileName, int bColorKey, int nBpp, int nMemory,
                            int bSysMemTexture, int bNoBackEnd, int bIndexCopy, int nMirrorWidth, int nMirrorHeight,
                            int bReload) {
  if (lpSD == nullptr || szFileName == nullptr) return DDSURF_LOADIMAGE_ERR;
  if (g_lpDeviceData) {
    if (!lpDevice) return DDSURF_CREATESURFACE_ERR;
    return CreateSurfaceFromFileD3D(lpSD, szFileName, bColorKey, nBpp, nMemory, bSysMemTexture, bNoBackEnd,
                                    nMirrorWidth, nMirrorHeight, bReload);
  }
  if (!g_lpDD) return DDSURF_CREATESURFACE_ERR;
  // bIndexCopy matters on this path alone; the Direct3D call above does not receive it.
  return CreateSurfaceFromFileDD(lpSD, szFileName, bColorKey, nBpp, nMemory, bIndexCopy, nMirrorWidth, nMirrorHeight);
}

// True for DDSURF_OK and false for everything else. Codes without a case, such as an HRESULT from
// texture creation, give false with no log line.
bool DDReportSurfaceError(int nCode) {
  switch (nCode) {
    case DDSURF_OK: return true;
    case DDSURF_CREATESURFACE_ERR: DebugLog("CREATESURFACE_ERR"); break;
    case DDSURF_LOADIMAGE_ERR: DebugLog("LOADIMAGE_ERR"); break;
    case DDSURF_SETCOLORKEY_ERR: DebugLog("SETCOLORKEY_ERR"); break;
    default: break;
  }
  return false;
}

bool DDCreateMirror(DDSURFACEDATA* lpDst, DDSURFACEDATA* lpSrc, int nMirrorWidth, int nMirrorHeight) {
  // True here means there was nothing to do: DirectDraw, no cell width, or a mirror height other
  // than 0.
  if (!g_lpDeviceData || nMirrorWidth <= 0 || nMirrorHeight != 0) return true;
  if (DDSetRenderTarget(lpDst)) {
    lpDevice->Clear(0, nullptr, D3DCLEAR_TARGET, g_lpDeviceData->dwTransparentTexel, 1.0f, 0);
    DDSetRenderTarget(g_lpDeviceData->lpDefaultTarget);
  } else if (lpDst->lpDT && lpDst->lpDT->bSysMemTexture) {
    // A system-memory texture cannot be a render target: cleared to the transparent texel (0) by
    // hand, so that a partial last cell is transparent here too.
    DDSURFACELOCK lock(lpDst);
    if (lock.IsLocked())
      for (int y = 0; y < lpDst->nTexHeight; ++y) std::memset(lock.Row(y), 0, static_cast<std::size_t>(lock.nPitchBytes));
  }
  const int w = nMirrorWidth, h = lpSrc->nHeight;
  // Flips each cell in place by a negative source width. With w = 32, cell 1 goes to x = 32 and is
  // read from 64 back to 32. A picture 100 wide has 100 / 32 = 3 whole cells, so columns 96 to 99
  // stay cleared.
  for (int k = 0; k < lpSrc->nWidth / w; ++k) DDBltStretch(lpDst, k * w, 0, w, h, lpSrc, k * w + w, 0, -w, h, 0);
  return true;
}

// ---- Releasing

void DDReleaseSurface(DDSURFACEDATA* lpSD) {
  if (lpSD == nullptr) return;
  if (lpSD->lpDT) {
    // A record with a partner takes just itself off the list; without one, every listed record
    // with the same serial goes too.
    if (lpSD->lpPartner == nullptr) {
      DDTEXTUREDATA& dt = *lpSD->lpDT;
      dt.lpTexture.reset();
      dt.lpVertexBuffer.reset();
      dt.lpSystemSurface.reset();
      dt.lpSurface.reset();
      const int nSerial = dt.nSerial;
      g_SurfaceList.remove_if([&](const DDSURFACEDATA* p) { return p->lpDT && p->lpDT->nSerial == nSerial; });
    }
    // The list never keeps a record whose back end is gone.
    g_SurfaceList.remove(lpSD);
    lpSD->lpDT.reset();
  }
  if (lpSD->lpDDS) {
    lpSD->lpDDS->lpDDSurface.reset();
    lpSD->lpDDS->lpIndexCopy.clear();
    lpSD->lpDDS.reset();
  }
}

// Replaces the pointer by the partner's under Direct3D; otherwise, or with no partner, it stays as
// it was.
void DDGetPartner(DDSURFACEDATA** lppSD) {
  if (g_lpDeviceData && lppSD != nullptr && *lppSD != nullptr && (*lppSD)->lpPartner != nullptr)
    *lppSD = (*lppSD)->lpPartner;
}

int DDIsBitmapTooLarge(int* pbTooLarge, const char* szFileName, int nMaxWidth, int nMaxHeight) {
  // Direct3D answers at once and leaves *pbTooLarge as the caller set it.
  if (g_lpDeviceData) return 1;
  int nWidth = 0, nHeight = 0;
  if (!BitmapSize(szFileName, &nWidth, &nHeight)) {
    *pbTooLarge = 0;
    // 0 means the size could not be read; whether the picture fits is told by *pbTooLarge, not by
    // the result.
    return 0;
  }
  *pbTooLarge = nWidth > nMaxWidth || nHeight > nMaxHeight ? 1 : 0;
  return 1;
}
