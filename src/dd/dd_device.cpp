/*
 * Opens, presents and closes the display through one of two back ends, Direct3D 9 or DirectDraw,
 * and puts message boxes over a full-screen picture. DDInit stores its arguments in g_DDState,
 * which the opening functions read, then goes on to DDInitDirect3D, DDInitFullScreen or
 * DDInitWindow. A Direct3D frame runs from DDBeginScene through the drawing to DDPresent; with the
 * virtual back buffer on, what was drawn to VirBackBuffer is copied to BackBuffer just before
 * presenting. The global pointers show which back end is open: the frame functions do nothing
 * without a device, and DDUnInit tests g_lpDD and g_lpD3D and releases surfaces before the object
 * that made them.
 */
#include "dd/dd_device.h"

#include <atomic>

#include "base/logs.h"
#include "base/message_box.h"
#include "dd/dd_blit.h"
#include "dd/dd_report.h"
#include "dd/dd_surface.h"
#include "dd/dd_window_link.h"
#include "platform/window/game_window.h"

using namespace plat::d3d;

DDDISPLAYSTATE g_DDState;
DWORD g_dwTransparent = 0;

// Globals of one file are destroyed in reverse order of declaration, so at program exit the
// surfaces declared further down go first, then lpDevice, then g_lpD3D. Keep that order when
// adding to the list.
Direct3D9Ptr g_lpD3D;
DevicePtr lpDevice;
std::unique_ptr<DDDEVICEDATA> g_lpDeviceData;

plat::dd::DirectDrawPtr g_lpDD;
plat::dd::PalettePtr g_lpDDPalette;
plat::dd::ClipperPtr g_lpDDClipper;
std::unique_ptr<DDDRAWDATA> g_lpDDrawData;
// Screen coordinates of the client area, taken once in DDInitWindow; nothing in this file updates
// it when the window moves.
cWindowRect g_rcWindow;

// Under Direct3D the two sets can differ, because the back buffer and the textures may have
// different layouts (see ChooseFormats). DirectDraw set-up fills only g_PixelMasks, and only on
// displays deeper than 8 bits.
DDPIXELMASKS g_BackBufferMasks;
DDPIXELMASKS g_PixelMasks;

// BackBuffer serves both back ends. VirBackBuffer is created only under Direct3D, g_PrimarySurface
// and g_DDWorkSurface only under DirectDraw.
DDSURFACEDATA BackBuffer;
DDSURFACEDATA VirBackBuffer;
DDSURFACEDATA g_PrimarySurface;
DDSURFACEDATA g_DDWorkSurface;

namespace {

constexpr unsigned kMbIconError = 0x10;
constexpr unsigned kQuadBytes = 4 * sizeof(QuadVertex);

// Four shifts, then four field masks, each in the order red, green, blue, alpha. A channel value
// is masked and then shifted: full red in R5G6B5 is 31 << 11 = 0xF800. An alpha mask of 0 means
// the layout has no alpha bits.
constexpr DDPIXELMASKS kMasksR5G6B5{11, 5, 0, 16, 31, 63, 31, 0};
constexpr DDPIXELMASKS kMasksA1R5G5B5{10, 5, 0, 15, 31, 31, 31, 1};
constexpr DDPIXELMASKS kMasksA8R8G8B8{16, 8, 0, 24, 255, 255, 255, 255};

// Gives the %x conversions in the log lines the unsigned argument they expect.
unsigned Hex(HRESULT hr) { return static_cast<unsigned>(hr); }

// The shift and field mask of one channel's bit mask.
void MaskFields(DWORD dwMask, int* pShift, int* pMask) {
  int nShift = 0;
  // A mask of 0 has no set bit to stop the loop, so it is left out and gives shift 0 and mask 0.
  // Otherwise the mask moves right until its lowest set bit is bit 0: 0x07E0 takes 5 steps and
  // leaves 63.
  if (dwMask != 0) {
    while ((dwMask & 1u) == 0) {
      dwMask >>= 1;
      ++nShift;
    }
  }
  *pShift = nShift;
  *pMask = static_cast<int>(dwMask);
}

// g_PixelMasks from the primary surface's pixel format (alpha is not set).
void ReadPixelMasks(const plat::dd::SurfacePtr& lpPrimary) {
  plat::dd::DDPIXELFORMAT pf;
  lpPrimary->GetPixelFormat(&pf);
  MaskFields(pf.dwRBitMask, &g_PixelMasks.nRShift, &g_PixelMasks.nRMask);
  MaskFields(pf.dwGBitMask, &g_PixelMasks.nGShift, &g_PixelMasks.nGMask);
  MaskFields(pf.dwBBitMask, &g_PixelMasks.nBShift, &g_PixelMasks.nBMask);
}

// g_lpDDPalette, attached to the primary surface of a display of 8 bits or fewer; above that the
// pixel masks are read instead. Full screen, entry i is (i, i, 0), entry 0 with blue 255; in a
// window, entries 0 to 9 and 246 to 255 are (i, 0, 0) and left to the system (flag 2).
// 0, or the set-up's error code: 6 no palette, 7 not attached.
int CreatePrimaryPalette(bool bWindow, int nBpp) {
  using namespace plat::dd;
  plat::PALETTEENTRY entries[256];
  for (int i = 0; i < 256; ++i) {
    // In a window, entry 9 becomes (9, 0, 0) with flag 2 and entry 10 becomes (10, 10, 0) with
    // flag 1. Full screen reserves nothing, so each entry there carries flag 1.
    const bool bReserved = bWindow && (i < 10 || i >= 246);
    entries[i] = {static_cast<BYTE>(i), static_cast<BYTE>(bReserved ? 0 : i), 0, static_cast<BYTE>(bReserved ? 2 : 1)};
  }
  if (!bWindow) entries[0].peBlue = 255;
  // The palette is created at every depth, even where it is not attached afterwards, so a failure
  // here ends the set-up on a true-colour display too.
  if (FAILED(g_lpDD->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &g_lpDDPalette))) {
    WriteLogDebug("CreatePalette Err");
    return 6;
  }
  if (nBpp > 8) {
    // Needs the primary surface to exist already, which is why both DirectDraw openings call this
    // function after creating it.
    ReadPixelMasks(g_PrimarySurface.lpDDS->lpDDSurface);
  } else if (FAILED(g_PrimarySurface.lpDDS->lpDDSurface->SetPalette(g_lpDDPalette))) {
    WriteLogDebug("SetPalette Err");
    return 7;
  }
  return 0;
}

void SetScreenSize(DDSURFACEDATA* lpSD, int nWidth, int nHeight, int nMemory) {
  // Picture size and texture size are made equal: a screen-sized surface has no padding around its
  // picture.
  lpSD->nWidth = lpSD->nTexWidth = nWidth;
  lpSD->nHeight = lpSD->nTexHeight = nHeight;
  lpSD->nMemory = nMemory;
}

// Set from a successful full-screen DDInit to DDUnInit: boxes go over the display.
std::atomic<bool> g_bBoxesOverDisplay{false};

const char* BackBufferFormatName(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_X8R8G8B8: return "X8R8G8B8";
    case D3DFMT_R5G6B5: return "R5G6B5";
    case D3DFMT_A1R5G5B5: return "A1R5G5B5";
    default: return "";
  }
}

// Formats and pixel layouts by depth; false for a depth Direct3D does not take.
bool ChooseFormats(DDDEVICEDATA& dev, int nBpp, bool bWindow) {
  // Textures get a format with alpha even where the back buffer has none, since transparent texels
  // are marked by alpha 0. In 16-bit full screen the layouts therefore differ: full green is 63 <<
  // 5 = 0x07E0 in the back buffer but 31 << 5 = 0x03E0 in a texture, so a pixel value must be
  // built with the masks of the surface it goes to.
  if (nBpp == 32) {
    dev.BackBufferFormat = D3DFMT_X8R8G8B8;
    dev.TextureFormat = D3DFMT_A8R8G8B8;
    g_BackBufferMasks = kMasksA8R8G8B8;
    g_PixelMasks = kMasksA8R8G8B8;
  } else if (nBpp == 16) {
    dev.BackBufferFormat = bWindow ? D3DFMT_A1R5G5B5 : D3DFMT_R5G6B5;
    dev.TextureFormat = D3DFMT_A1R5G5B5;
    g_BackBufferMasks = bWindow ? kMasksA1R5G5B5 : kMasksR5G6B5;
    g_PixelMasks = kMasksA1R5G5B5;
  } else {
    return false;
  }
  dev.DisplayFormat = dev.BackBufferFormat;
  return true;
}

// The device, with hardware vertex processing first, then software.
bool CreateD3DDevice(D3DPRESENT_PARAMETERS* pp) {
  const plat::HWND hWnd = g_DDState.hWnd;
  // CreateDevice may write to the parameters it is given, so each attempt works on a fresh copy.
  // Only the copy that succeeded goes back to the caller, which keeps it in dev.d3dpp.
  D3DPRESENT_PARAMETERS tried = *pp;
  if (SUCCEEDED(g_lpD3D->CreateDevice(0, D3DDEVTYPE_HAL, hWnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &tried,
                                      &lpDevice))) {
    WriteLogDebug("Device HAL-HARD");
  } else {
    tried = *pp;
    if (FAILED(g_lpD3D->CreateDevice(0, D3DDEVTYPE_HAL, hWnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &tried,
                                     &lpDevice))) {
      lpDevice.reset();
      DebugLog("CreateDevice Err");
      return false;
    }
    WriteLogDebug("Device HAL-SOFT");
  }
  *pp = tried;
  WriteLogDebug("%s", BackBufferFormatName(pp->BackBufferFormat));
  return true;
}

// BackBuffer: the device's back buffer 0 with a vertex buffer of its own, serial 0.
bool MakeD3DBackBuffer(DDDEVICEDATA& dev) {
  // Drops what an earlier opening left in BackBuffer before a new record is allocated; the
  // reference dt is valid only from the allocation on.
  DDReleaseSurface(&BackBuffer);
  DDAllocBackEnd(&BackBuffer);
  DDTEXTUREDATA& dt = *BackBuffer.lpDT;
  BackBuffer.szSurfaceType = "BackBuffer";
  SetScreenSize(&BackBuffer, g_DDState.nWidth, g_DDState.nHeight, 0);
  dt.bRenderTarget = 1;
  // A managed vertex buffer is kept by Direct3D across a device reset, unlike one in the default
  // pool, so it need not be made again.
  const HRESULT hr =
      lpDevice->CreateVertexBuffer(kQuadBytes, D3DUSAGE_WRITEONLY, kQuadVertexFvf, D3DPOOL_MANAGED, &dt.lpVertexBuffer);
  if (FAILED(hr)) {
    WriteLogDebug("Back CreateVertexBuffer Err %x", Hex(hr));
    return false;
  }
  lpDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &dt.lpSurface);
  if (dt.lpSurface) dt.lpSurface->GetDesc(&dt.desc);
  dt.nSerial = 0;
  // Serial 0 belongs to the back buffer, so numbering for the other surfaces starts at 1.
  dev.nSurfaceSerial = 1;
  dev.nFontSerial = 0;
  return true;
}

}  // namespace

// ---- Opening and closing

bool DDInit(int bD3D, plat::HWND hWnd, int nWidth, int nHeight, int nBpp, int bVSync, int bWindow,
            int nBackBuffers, int nRefreshRate, int bUseRefreshRate, DDSURFACEDATA* lpSurfaces,
            SYSBITMAPDATA* lpBitmaps, int nSurfaces) {
  // Stored before anything is opened, because the functions called below read the window handle,
  // sizes, depth and refresh settings from g_DDState and not from arguments.
  g_DDState.bD3D = bD3D;
  g_DDState.hWnd = hWnd;
  g_DDState.nWidth = nWidth;
  g_DDState.nHeight = nHeight;
  g_DDState.nBpp = nBpp;
  g_DDState.bVSync = bVSync;
  g_DDState.bWindow = bWindow;
  g_DDState.nBackBuffers = nBackBuffers;
  g_DDState.nRefreshRate = nRefreshRate;
  g_DDState.bUseRefreshRate = bUseRefreshRate;
  g_DDState.lpSurfaces = lpSurfaces;
  g_DDState.lpBitmaps = lpBitmaps;
  g_DDState.nSurfaces = nSurfaces;

  if (bD3D) {
    if (!DDInitDirect3D()) return false;
  } else if (bWindow == 0) {
    // The old display must be closed before the new DDDRAWDATA is made: DDUnInit resets
    // g_lpDDrawData and would destroy the new record if it ran afterwards.
    if (g_DDState.bEverOpened) DDRelease();
    g_lpDDrawData = std::make_unique<DDDRAWDATA>();
    // The window's top-most pop-up style: the stand-in's full-screen window is SDL's own.
    if (!DDReportInitError(DDInitFullScreen(hWnd, nWidth, nHeight, nBpp, nBackBuffers))) return false;
  } else {
    if (g_lpDD) g_lpDD->RestoreDisplayMode();
    if (g_DDState.bEverOpened) DDUnInit();
    g_lpDDrawData = std::make_unique<DDDRAWDATA>();
    if (!DDReportInitError(DDInitWindow(hWnd))) return false;
  }
  // Reached only when a back end has opened; each failure above returns first and leaves these
  // flags as they were.
  g_DDState.bInitialised = 1;
  g_DDState.bEverOpened = 1;
  g_bBoxesOverDisplay = !bWindow;
  return true;
}

// Fills the presentation parameters from g_DDState and the device's capabilities, creates the
// device, then builds the back buffer and the virtual back buffer on it. It returns false if the
// driver is too old, the depth is neither 16 nor 32, or the device or the back buffer's vertex
// buffer cannot be made.
bool DDInitDirect3D() {
  const int nDdi = GetDdiVersion();
  if (nDdi < 9) {
    WriteLogDebug("ビデオカードのドライバがDirectX9をサポートしていません！ %d", nDdi);
    return false;
  }
  g_lpD3D = Direct3DCreate9(D3D_SDK_VERSION);
  if (!g_lpD3D) {
    WriteLogDebug("ビデオカードがDirectX9をサポートしていません！");
    return false;
  }
  g_lpDeviceData = std::make_unique<DDDEVICEDATA>();
  DDDEVICEDATA& dev = *g_lpDeviceData;
  const bool bWindow = g_DDState.bWindow != 0;

  D3DPRESENT_PARAMETERS pp;
  // In a window, a back buffer size of 0 makes Direct3D take the size of the window's client area,
  // and the refresh rate must be 0. The monitor's rate is therefore changed separately, and only
  // when vertical sync is wanted.
  if (bWindow) {
    pp.BackBufferWidth = 0;
    pp.BackBufferHeight = 0;
    pp.FullScreen_RefreshRateInHz = 0;
    // The second call is made only if the first one, with true, reports success. If the second
    // fails it is logged and the set-up goes on.
    if (g_DDState.bVSync && DDChangeDisplayFrequency(60, true) == DISP_CHANGE_SUCCESSFUL) {
      const int nResult = DDChangeDisplayFrequency(60, false);
      if (nResult != DISP_CHANGE_SUCCESSFUL) WriteLogDebug("ChangeDisplaySettings Err = %x", static_cast<unsigned>(nResult));
    }
  } else {
    pp.BackBufferWidth = static_cast<plat::UINT>(g_DDState.nWidth);
    pp.BackBufferHeight = static_cast<plat::UINT>(g_DDState.nHeight);
    pp.FullScreen_RefreshRateInHz = 60;
  }
  // The default interval waits for the vertical retrace; the immediate one presents at once and
  // may show tearing.
  pp.PresentationInterval = g_DDState.bVSync ? D3DPRESENT_INTERVAL_DEFAULT : D3DPRESENT_INTERVAL_IMMEDIATE;

  dev.nAdapter = 0;
  dev.DeviceType = D3DDEVTYPE_HAL;
  if (FAILED(g_lpD3D->GetDeviceCaps(0, D3DDEVTYPE_HAL, &dev.Caps))) DebugLog("GetDeviceCaps Err");
  // Copy is the fallback when the capability bit is missing. Direct3D allows only one back buffer
  // with copy, so the count of 1 set below fits both effects; nBackBuffers from DDInit is not used
  // here.
  pp.SwapEffect = (dev.Caps.Caps3 & D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD) != 0 ? D3DSWAPEFFECT_DISCARD
                                                                                   : D3DSWAPEFFECT_COPY;
  dev.bPow2 = (dev.Caps.TextureCaps & D3DPTEXTURECAPS_POW2) != 0 ? 1 : 0;
  dev.bSquareOnly = (dev.Caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) != 0 ? 1 : 0;

  if (!ChooseFormats(dev, g_DDState.nBpp, bWindow)) return false;

  pp.BackBufferFormat = dev.BackBufferFormat;
  pp.BackBufferCount = 1;
  pp.hDeviceWindow = g_DDState.hWnd;
  pp.Windowed = bWindow ? plat::TRUE : plat::FALSE;
  // Besides letting the back buffer be locked, this flag is required by SetDialogBoxMode, which
  // DDSetGdiMode uses to show boxes in full screen.
  pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  if (!CreateD3DDevice(&pp)) return false;

  dev.d3dpp = pp;
  DDSetDefaultRenderState();
  // White multiplied with a texel leaves it unchanged, so plain blits keep their colours. The two
  // operations are Direct3D's own defaults for texture stage 0, so the record agrees with a new
  // device without setting them.
  dev.dwDrawColor = 0xFFFFFFFF;
  dev.nColorOp = D3DTOP_MODULATE;
  dev.nAlphaOp = D3DTOP_SELECTARG1;

  if (!MakeD3DBackBuffer(dev)) return false;

  DDSetVirtualBackBuffer(0);
  dev.bFlushing = 0;
  DDCreateSurface(&VirBackBuffer, g_DDState.nWidth, g_DDState.nHeight, 0, 0, 0, 0, 0);
  VirBackBuffer.szSurfaceType = "VirBackBuffer";

  if (!bWindow) DDHideCursorFully();
  return true;
}

// Prepares the device for flat drawing. Without culling a rectangle is drawn whichever way its
// vertices wind, and without a depth test later drawing covers earlier. The blend is source *
// alpha + destination * (1 - alpha): a channel of 200 with alpha 128 over 100 gives about 150, and
// alpha 0 leaves the destination as it was. A device reset loses these states, so they must be set
// again after one.
void DDSetDefaultRenderState() {
  if (!lpDevice) return;
  lpDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  lpDevice->SetRenderState(D3DRS_ZENABLE, plat::FALSE);
  lpDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, plat::TRUE);
  lpDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  lpDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  lpDevice->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
  lpDevice->SetRenderState(D3DRS_COLORVERTEX, plat::TRUE);
  for (DWORD nSampler = 0; nSampler < 2; ++nSampler) {
    lpDevice->SetSamplerState(nSampler, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    lpDevice->SetSamplerState(nSampler, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    // Point sampling takes single texels, so scaled pictures keep hard edges and neighbouring
    // cells of a sheet are not mixed in by filtering.
    lpDevice->SetSamplerState(nSampler, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    lpDevice->SetSamplerState(nSampler, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  }
}

// Opens DirectDraw in exclusive mode; each step relies on the one before, as the display mode and
// the flipping surface both need the exclusive level. It returns 0 or the number of the step that
// failed, which DDReportInitError turns into a name.
int DDInitFullScreen(plat::HWND hWnd, int nWidth, int nHeight, int nBpp, int nBackBuffers) {
  using namespace plat::dd;
  SetScreenSize(&g_PrimarySurface, nWidth, nHeight, 0);
  SetScreenSize(&BackBuffer, nWidth, nHeight, 0);
  SetScreenSize(&g_DDWorkSurface, nWidth, nHeight, 1);

  if (FAILED(DirectDrawCreateEx(&g_lpDD))) {
    WriteLogDebug("DirectDrawCreateEx Err");
    return 1;
  }
  if (FAILED(g_lpDD->SetCooperativeLevel(hWnd, DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_EXCLUSIVE))) {
    WriteLogDebug("SetCooperativeLevel Err");
    return 2;
  }
  const DWORD w = static_cast<DWORD>(nWidth), h = static_cast<DWORD>(nHeight), bpp = static_cast<DWORD>(nBpp);
  HRESULT hr;
  if (g_DDState.bUseRefreshRate) {
    hr = g_lpDD->SetDisplayMode(w, h, bpp, static_cast<DWORD>(g_DDState.nRefreshRate), 0);
    // If the display refuses the requested rate, the same mode is tried again with rate 0, which
    // leaves the choice to the driver.
    if (FAILED(hr)) hr = g_lpDD->SetDisplayMode(w, h, bpp, 0, 0);
  } else {
    hr = g_lpDD->SetDisplayMode(w, h, bpp, 0, 0);
  }
  if (FAILED(hr)) {
    WriteLogDebug("SetDisplayMode Err");
    return 3;
  }

  DDAllocBackEnd(&g_PrimarySurface);
  DDSURFACEDESC2 desc;
  desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  // 1 stays 1 and any other request becomes 2, so both 0 and 3 give two back buffers.
  desc.dwBackBufferCount = nBackBuffers == 1 ? 1 : 2;
  if (FAILED(g_lpDD->CreateSurface(&desc, &g_PrimarySurface.lpDDS->lpDDSurface))) {
    WriteLogDebug("Primary CreateSurface Err");
    return 4;
  }
  DDAllocBackEnd(&BackBuffer);
  DDSCAPS2 caps;
  caps.dwCaps = DDSCAPS_BACKBUFFER;
  // The back buffer is part of the primary's flipping chain, created together with it, so it is
  // fetched here and not created on its own.
  if (FAILED(g_PrimarySurface.lpDDS->lpDDSurface->GetAttachedSurface(&caps, &BackBuffer.lpDDS->lpDDSurface))) {
    WriteLogDebug("GetAttachedSurface Err");
    return 5;
  }
  BackBuffer.szSurfaceType = "BackBuffer";
  if (!DDCreateSurface(&g_DDWorkSurface, nWidth, nHeight, 0, 1, 0, 0, 0)) return 4;

  if (const int nErr = CreatePrimaryPalette(false, nBpp)) return nErr;
  DDHideCursorFully();
  return 0;
}

// Opens DirectDraw beside the desktop without changing the display mode. The size comes from the
// window's client constants, not from the width and height given to DDInit, and the same codes as
// in DDInitFullScreen are returned, plus 10 to 12 for the clipper.
int DDInitWindow(plat::HWND hWnd) {
  using namespace plat::dd;
  int nX = 0, nY = 0;
  plat::window::GetClientOrigin(&nX, &nY);
  const int nWidth = plat::window::kClientWidth, nHeight = plat::window::kClientHeight;
  g_rcWindow = {nX, nY, nX + nWidth, nY + nHeight};
  SetScreenSize(&g_PrimarySurface, nWidth, nHeight, 0);
  SetScreenSize(&BackBuffer, nWidth, nHeight, 0);
  SetScreenSize(&g_DDWorkSurface, nWidth, nHeight, 1);

  if (FAILED(DirectDrawCreateEx(&g_lpDD))) {
    WriteLogDebug("DirectDrawCreateEx Err");
    return 1;
  }
  // The desktop's depth: the stand-in's desktop is the display mode before any change.
  DDSURFACEDESC2 mode;
  g_lpDD->GetDisplayMode(&mode);
  // The desktop's own depth, not the nBpp given to DDInit, decides later whether the palette is
  // attached or the pixel masks are read.
  const int nDesktopBpp = static_cast<int>(mode.ddpfPixelFormat.dwRGBBitCount);
  if (FAILED(g_lpDD->SetCooperativeLevel(hWnd, DDSCL_NORMAL))) {
    WriteLogDebug("SetCooperativeLevel Err");
    return 2;
  }
  DDAllocBackEnd(&g_PrimarySurface);
  DDSURFACEDESC2 desc;
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  if (FAILED(g_lpDD->CreateSurface(&desc, &g_PrimarySurface.lpDDS->lpDDSurface))) {
    WriteLogDebug("Primary CreateSurface Err");
    return 4;
  }
  // A window has no flipping chain, so the back buffer is an ordinary surface of its own.
  if (!DDCreateSurface(&BackBuffer, nWidth, nHeight, 0, 0, 0, 0, 0)) return 4;
  BackBuffer.szSurfaceType = "BackBuffer";
  if (!DDCreateSurface(&g_DDWorkSurface, nWidth, nHeight, 0, 1, 0, 0, 0)) return 4;

  if (const int nErr = CreatePrimaryPalette(true, nDesktopBpp)) return nErr;
  // The primary surface covers the whole desktop. The clipper is tied to the window first and then
  // attached, so that blits to the primary stay within the window's visible part.
  if (FAILED(g_lpDD->CreateClipper(0, &g_lpDDClipper))) {
    WriteLogDebug("CreateClipper Err");
    return 10;
  }
  if (FAILED(g_lpDDClipper->SetHWnd(0, hWnd))) {
    WriteLogDebug("SetHWnd Err");
    return 11;
  }
  if (FAILED(g_PrimarySurface.lpDDS->lpDDSurface->SetClipper(g_lpDDClipper))) {
    WriteLogDebug("SetClipper Err");
    return 12;
  }
  DDShowCursorFully();
  return 0;
}

// Logs the name of a failed step and returns false. Any code without a case counts as success, not
// only 0, so a new error code in the opening functions needs a case here.
bool DDReportInitError(int nCode) {
  const char* szName = nullptr;
  switch (nCode) {
    case 1: szName = "CREATEEX_ERR"; break;
    case 2: szName = "SETCOOPLEVEL_ERR"; break;
    case 3: szName = "SETDISPLAYMODE_ERR"; break;
    case 4: szName = "CREATESURFACE_ERR"; break;
    case 5: szName = "GETATTACHEDSURFACE_ERR"; break;
    case 6: szName = "CREATEPALETTE_ERR"; break;
    case 7: szName = "SETPALETTE_ERR"; break;
    case 10: szName = "CLIPPER_ERR"; break;
    case 11: szName = "SETHWND_ERR"; break;
    case 12: szName = "SETCLIPPER_ERR"; break;
    default: return true;
  }
  DebugLog(szName);
  return false;
}

// Closes whichever back end is open. A further call finds both pointers empty and only clears the
// flag and the surface list.
void DDUnInit() {
  g_bBoxesOverDisplay = false;
  if (g_lpDD) {
    for (int i = 0; i < g_DDState.nSurfaces && g_DDState.lpSurfaces; ++i) DDReleaseSurface(&g_DDState.lpSurfaces[i]);
    g_lpDDClipper.reset();
    g_lpDDPalette.reset();
    DDReleaseSurface(&BackBuffer);
    DDReleaseSurface(&g_PrimarySurface);
    DDReleaseSurface(&g_DDWorkSurface);
    // All surfaces, the clipper and the palette have been let go by now, so a count above 0 means
    // that something still holds a reference, and a box reports the leak.
    if (plat::dd::Release(g_lpDD) > 0) GetBoxService().Show("解放漏れがあります", "DirectDraw", kMbIconError);
    g_lpDD.reset();
    g_lpDDrawData.reset();
  }
  if (g_lpD3D) {
    for (int i = 0; i < g_DDState.nSurfaces && g_DDState.lpSurfaces; ++i) DDReleaseSurface(&g_DDState.lpSurfaces[i]);
    DDReleaseSurface(&VirBackBuffer);
    DDReleaseSurface(&BackBuffer);
    // The device goes after its surfaces and before the Direct3D object that created it. With
    // lpDevice and g_lpDeviceData empty, the frame functions return early.
    lpDevice.reset();
    g_lpD3D.reset();
    g_lpDeviceData.reset();
  }
  // Records not released here (collections of other owners) no longer belong to a device.
  g_SurfaceList.clear();
}

void DDRelease() { DDUnInit(); }

// ---- The Direct3D frame

int DDPresent() {
  // Without a device there is nothing to present and the result is still 1; 0 is kept for a lost
  // device, and other Present failures also give 1.
  if (!g_lpDeviceData || !lpDevice) return 1;
  // Copying the virtual buffer is itself a draw, so it comes before the scene is closed, and the
  // scene must be closed because Direct3D does not allow Present inside one.
  if (g_lpDeviceData->bVirtualBackBuffer) DDFlushVirtualBackBuffer(&BackBuffer, &VirBackBuffer);
  DDEndScene();
  if (lpDevice->Present(nullptr, nullptr, plat::HWND{}, nullptr) == D3DERR_DEVICELOST) {
    // A lost full-screen device usually means that another program took the display, so the window
    // is minimised without being activated.
    if (!g_DDState.bWindow) DDShowGameWindow(SW_SHOWMINNOACTIVE);
    return 0;
  }
  return 1;
}

int DDBeginScene() {
  if (!g_lpDeviceData || !lpDevice) return 0;
  // Scenes cannot be nested, so an open one is reported as success and callers may ask before each
  // draw. If BeginScene fails, the flag stays 0 and the next call tries again.
  if (g_lpDeviceData->bInScene) return 1;
  const HRESULT hr = lpDevice->BeginScene();
  if (FAILED(hr)) {
    WriteLog("BeginScene Err %x", Hex(hr));
    return 0;
  }
  g_lpDeviceData->bInScene = 1;
  return 1;
}

void DDEndScene() {
  // The flag makes this do nothing when no scene is open, so DDPresent and DDSetGdiMode can call
  // it without checking.
  if (!g_lpDeviceData || !lpDevice || !g_lpDeviceData->bInScene) return;
  lpDevice->EndScene();
  g_lpDeviceData->bInScene = 0;
}

int DDSetRenderTarget(DDSURFACEDATA* lpSD) {
  // Returns 0 without logging for a null surface, one without Direct3D data, one not made as a
  // render target, or one whose surface is empty; only a refusal by Direct3D itself is logged.
  if (!lpDevice || lpSD == nullptr || !lpSD->lpDT || !lpSD->lpDT->bRenderTarget || !lpSD->lpDT->lpSurface) return 0;
  const HRESULT hr = lpDevice->SetRenderTarget(0, lpSD->lpDT->lpSurface);
  if (FAILED(hr)) {
    WriteLog("SetRenderTarget Err %x (%s)", Hex(hr), lpSD->szFileName.c_str());
    return 0;
  }
  return 1;
}

// ---- Virtual back buffer

void DDSetVirtualBackBuffer(int bOn) {
  if (!g_lpDeviceData) return;
  DDDEVICEDATA& dev = *g_lpDeviceData;
  // Switching off while the virtual buffer is in use copies its picture to the back buffer first;
  // otherwise what was drawn since the last present would not be shown.
  if (dev.bVirtualBackBuffer && !bOn && VirBackBuffer.lpDT && VirBackBuffer.lpDT->lpSurface)
    DDFlushVirtualBackBuffer(&BackBuffer, &VirBackBuffer);
  dev.bVirtualBackBuffer = bOn;
  dev.lpDefaultTarget = bOn ? &BackBuffer : &VirBackBuffer;
  // If the target has no surface yet, it is only recorded. That is the case on the first call from
  // DDInitDirect3D, which comes before VirBackBuffer is created.
  if (dev.lpDefaultTarget->lpDT && dev.lpDefaultTarget->lpDT->lpSurface) DDSetRenderTarget(dev.lpDefaultTarget);
}

int DDRedirectBackBuffer(DDSURFACEDATA** lppSD) {
  if (!g_lpDeviceData || lppSD == nullptr) return 0;
  // Only a pointer to BackBuffer itself is replaced; any other surface, or a null one, is left
  // alone with result 0.
  if (g_lpDeviceData->bVirtualBackBuffer && *lppSD == &BackBuffer) {
    *lppSD = &VirBackBuffer;
    return 1;
  }
  return 0;
}

void DDFlushVirtualBackBuffer(DDSURFACEDATA* lpDst, DDSURFACEDATA* lpSrc) {
  if (!g_lpDeviceData || lpDst == nullptr || lpSrc == nullptr) return;
  // The flag is up only during this copy. DDRedirectBackBuffer does not test it and would turn
  // BackBuffer into VirBackBuffer here, so drawing code that redirects its target has to look at
  // the flag first.
  g_lpDeviceData->bFlushing = 1;
  DDBlt(lpDst, 0, 0, lpSrc->nWidth, lpSrc->nHeight, lpSrc, 0, 0, 0);
  g_lpDeviceData->bFlushing = 0;
}

// ---- Boxes over the display

int DDSetGdiMode(int bShow) {
  // A window shares the desktop with boxes, so there is nothing to switch and the result is 1.
  if (g_DDState.bWindow) return 1;
  if (g_lpDeviceData) {
    if (!lpDevice) return 0;
    if (bShow == 1) {
      // The open scene is ended before dialog mode is switched on; the next DDBeginScene starts a
      // new one.
      DDEndScene();
      if (FAILED(lpDevice->SetDialogBoxMode(plat::TRUE))) return 0;
      DDShowCursor(true);
    } else {
      DDHideCursorFully();
      if (FAILED(lpDevice->SetDialogBoxMode(plat::FALSE))) return 0;
    }
    return 1;
  }
  if (!g_lpDD) return 0;
  if (bShow == 1) {
    // Boxes are drawn by GDI on its own surface, which may not be the one on screen after a flip.
    // Flipping to it makes them visible; on the way back only the cursor is hidden.
    if (FAILED(g_lpDD->FlipToGDISurface())) return 0;
    DDShowCursor(true);
  } else {
    DDHideCursorFully();
  }
  return 1;
}

int DDMesBox(const char* szText, const char* szCaption, unsigned nType) {
  // If the display cannot be switched, the text goes to the log and the result is 0, so the
  // message is not lost.
  if (!DDSetGdiMode(1)) {
    DebugLogF("DDMesBox 失敗! %s, %s", szText, szCaption);
    return 0;
  }
  GetBoxService().Show(szText, szCaption, nType);
  DDSetGdiMode(0);
  return 1;
}

int DDIsFullScreenBackBuffer(const DDSURFACEDATA* lpSD) {
  return lpSD == &BackBuffer && g_DDState.bWindow == 0 ? 1 : 0;
}

// Reads the atomic flag and not g_DDState.bWindow, which DDInit sets before the display is open;
// the flag can also be read from another thread without a lock.
bool cDDBoxDisplay::IsFullScreen() { return g_bBoxesOverDisplay.load(); }

// DDMesBox without its trace line (ShowMessageBox writes it).
int cDDBoxDisplay::ShowOverDisplay(const char* szText, const char* szCaption, unsigned nType) {
  if (!DDSetGdiMode(1)) return 0;
  GetBoxService().Show(szText, szCaption, nType);
  DDSetGdiMode(0);
  return 1;
}

cDDBoxDisplay& DDBoxDisplay() {
  // Built on the first call and shared by all callers, so the reference stays valid until the
  // program ends.
  static cDDBoxDisplay display;
  return display;
}
