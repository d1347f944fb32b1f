// The records and program-wide state of the DD display library.
//
// Every routine asks first whether a Direct3D device record exists (g_lpDeviceData): if so it takes
// the Direct3D path, otherwise the DirectDraw path. Surfaces are DDSURFACEDATA records with one of
// two back ends: DDTEXTUREDATA (Direct3D: a texture drawn as a quad) or DDRAWSURFACE (DirectDraw: an
// off-screen plain surface).
//
// A DDSURFACEDATA is neither copied nor moved: the Direct3D surface list (g_SurfaceList) and the
// partner pointers hold records by address. Collections of surfaces are therefore containers with
// stable element addresses (DDSurfaceVector, DDSurfaceList), never a std::vector.
#pragma once
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "base/checked_array.h"
#include "platform/core/win_types.h"
#include "platform/gfx/pixel_formats.h"
#include "platform/gfx/soft3d.h"
#include "platform/gfx/softdd.h"

using plat::BYTE;
using plat::DWORD;
using plat::FAILED;
using plat::HRESULT;
using plat::SUCCEEDED;
using plat::WORD;

// ---- Surfaces

// Direct3D back end of a surface.
struct DDTEXTUREDATA {
  int nSerial = 0;                             // from DDDEVICEDATA::nSurfaceSerial; keys g_SurfaceList
  plat::d3d::SurfacePtr lpSurface;             // level 0 of the texture; the device's back buffer for BackBuffer
  plat::d3d::SurfacePtr lpSystemSurface;       // system-memory copy of the texture's size and format (read-back)
  plat::d3d::VertexBufferPtr lpVertexBuffer;   // four QuadVertex (112 bytes), written by the blits
  plat::d3d::TexturePtr lpTexture;
  plat::d3d::D3DSURFACE_DESC desc;             // of level 0
  int bSysMemTexture = 0;  // the texture lives in system memory: drawn by the software path
  int bColorKey = 0;       // the surface has a transparent colour
  int bContentLost = 0;    // an empty surface re-created after a device reset; its owner redraws
  int bRenderTarget = 0;   // the texture is a render target
};

// DirectDraw back end of a surface.
struct DDRAWSURFACE {
  plat::dd::SurfacePtr lpDDSurface;
  // One palette number per pixel (rows of nIndexPitch entries), empty = none. Made by the reload
  // of a surface with bIndexCopy in modes above 8 bits.
  std::vector<BYTE> lpIndexCopy;
  int nIndexPitch = 0;  // entries per row of lpIndexCopy (the locked pitch in pixels)
  int bContentLost = 0;  // an empty surface restored after a loss; its owner redraws
};

// One managed surface. "Empty" = no back end, no partner, empty file name.
struct DDSURFACEDATA {
  DDSURFACEDATA() = default;
  DDSURFACEDATA(const DDSURFACEDATA&) = delete;
  DDSURFACEDATA& operator=(const DDSURFACEDATA&) = delete;

  std::unique_ptr<DDTEXTUREDATA> lpDT;  // Direct3D back end
  std::unique_ptr<DDRAWSURFACE> lpDDS;  // DirectDraw back end
  std::string szSurfaceType;  // "OffScreen", "OffScreenFromFile", "BackBuffer", "VirBackBuffer"
  int nWidth = 0;             // picture size
  int nHeight = 0;
  int nTexWidth = 0;          // Direct3D texture size after fitting (the picture size under DirectDraw)
  int nTexHeight = 0;
  std::string szFileName;     // the BMP it was loaded from; "E" for an empty surface
  int nMemory = 0;            // DirectDraw memory used: 0 video, 1 system
  int nMirrorWidth = 0;       // mirror cell sizes it was loaded with (0 = not mirrored)
  int nMirrorHeight = 0;
  DDSURFACEDATA* lpPartner = nullptr;  // Direct3D: the surface drawn in this one's place

  bool IsEmpty() const { return !lpDT && !lpDDS && !lpPartner && szFileName.empty(); }
};

// How one system surface is made.
struct SYSBITMAPDATA {
  std::string szFileName;  // "E" = an empty surface of nWidth x nHeight
  int bColorKey = 0;
  int nMemory = 0;
  int bSysMemTexture = 0;
  int bNoBackEnd = 0;   // Direct3D: the record only, no texture (its partner draws)
  int bIndexCopy = 0;
  int bOptional = 0;    // a load failure is not fatal
  int nMirrorWidth = 0;
  int nMirrorHeight = 0;
  int nWidth = 0;
  int nHeight = 0;
  int bTooLarge = 0;    // background slots: the picture exceeds the screen (DirectDraw only)
};

// Surface collections with stable element addresses and their parallel creation records. The
// "vector" of surfaces is a deque: appending never moves the records already in it.
using DDSurfaceVector = std::deque<DDSURFACEDATA>;
using SysBitmapVector = cArray<SYSBITMAPDATA>;
using DDSurfaceList = cList<DDSURFACEDATA>;
using SysBitmapList = cList<SYSBITMAPDATA>;

inline constexpr int kSystemBitmapCount = 69;
// The system surfaces and their table (dd_system_bitmaps.cpp), corresponding by index.
extern DDSURFACEDATA g_SystemSurface[kSystemBitmapCount];
extern SYSBITMAPDATA g_SystemBitmap[kSystemBitmapCount];

// Every Direct3D surface with a texture of its own (not the screen records, not no-back-end records,
// not reloads): rebuilt in place after a device reset.
extern std::list<DDSURFACEDATA*> g_SurfaceList;

// ---- Devices

// Pixel layout: shifts, then the field masks after shifting (31, 63, 255 ...).
struct DDPIXELMASKS {
  int nRShift = 0;
  int nGShift = 0;
  int nBShift = 0;
  int nAShift = 0;
  int nRMask = 0;
  int nGMask = 0;
  int nBMask = 0;
  int nAMask = 0;
};

// The Direct3D device record; exists only while Direct3D is open.
struct DDDEVICEDATA {
  plat::d3d::D3DFORMAT BackBufferFormat = plat::d3d::D3DFMT_UNKNOWN;
  plat::d3d::D3DFORMAT TextureFormat = plat::d3d::D3DFMT_UNKNOWN;
  plat::d3d::D3DPRESENT_PARAMETERS d3dpp;  // as created, reused by the reset
  plat::UINT nAdapter = 0;
  plat::d3d::D3DDEVTYPE DeviceType = plat::d3d::D3DDEVTYPE_HAL;
  plat::d3d::D3DFORMAT DisplayFormat = plat::d3d::D3DFMT_UNKNOWN;
  plat::d3d::D3DCAPS9 Caps;
  int bPow2 = 0;
  int bSquareOnly = 0;
  int bVirtualBackBuffer = 0;              // drawing aimed at BackBuffer goes to VirBackBuffer
  DDSURFACEDATA* lpDefaultTarget = nullptr;  // set back as render target after every draw
  int bFlushing = 0;                       // VirBackBuffer is being copied onto BackBuffer
  BYTE bTransparent32[3] = {0, 0, 0};      // transparent colour for 32-bit modes: blue, green, red
  BYTE bTransparent16[3] = {0, 0, 0};      // transparent colour for 16-bit modes: blue, green, red
  DWORD dwTransparentTexel = 0;            // texel of transparent pixels: always 0
  DWORD dwKeyColor = 0;                    // 32 bits: 0xFF000000 | RGB of the transparent colour
  WORD wTransparentTexel16 = 0;
  WORD wKeyColor16 = 0;                    // the transparent colour in the 16-bit texture layout
  int bInScene = 0;
  DWORD dwDrawColor = 0xFFFFFFFF;          // blit state
  int nColorOp = 4;                        // D3DTOP_MODULATE
  int nAlphaOp = 4;                        // D3DTOP_SELECTARG1 (2) after the set-up
  int nSurfaceSerial = 0;                  // BackBuffer 0, later surfaces from 1
  int nFontSerial = 0;
  std::string strTextureError;             // shown when a texture cannot be created
};

// The DirectDraw device record; exists only while DirectDraw is open.
struct DDDRAWDATA {
  BYTE bTransparent32[3] = {0, 0, 0};  // blue, green, red
  BYTE bTransparent16[3] = {0, 0, 0};  // blue, green, red
  int nFontSerial = 0;
};

// The program-wide display state, set by DDInit.
struct DDDISPLAYSTATE {
  int bD3D = 0;           // Direct3D was requested
  int bInitialised = 0;   // 1 after a successful DDInit (never cleared)
  BYTE bEverOpened = 0;   // 1 after the first successful DDInit
  plat::HWND hWnd;
  int nWidth = 0;
  int nHeight = 0;
  int nBpp = 0;           // 8, 16, 24 or 32
  int bWindow = 0;        // 0 full screen, 1 windowed
  int nBackBuffers = 0;   // 1: one back buffer in the flip chain, else two
  int bVSync = 0;
  int nRefreshRate = 0;
  int bUseRefreshRate = 0;
  DDSURFACEDATA* lpSurfaces = nullptr;  // g_SystemSurface
  SYSBITMAPDATA* lpBitmaps = nullptr;   // g_SystemBitmap
  int nSurfaces = 0;
};
extern DDDISPLAYSTATE g_DDState;

extern DWORD g_dwTransparent;  // the transparent colour as a pixel value of the current mode

// Direct3D (null under DirectDraw).
extern plat::d3d::Direct3D9Ptr g_lpD3D;
extern plat::d3d::DevicePtr lpDevice;
extern std::unique_ptr<DDDEVICEDATA> g_lpDeviceData;

// DirectDraw (null under Direct3D).
extern plat::dd::DirectDrawPtr g_lpDD;
extern plat::dd::PalettePtr g_lpDDPalette;
extern plat::dd::ClipperPtr g_lpDDClipper;
extern std::unique_ptr<DDDRAWDATA> g_lpDDrawData;
// Window mode: the client rectangle in screen coordinates. The main thread sets it when the window
// moves; the game thread reads it when it presents.
class cWindowRect {
 public:
  cWindowRect& operator=(const plat::RECT& rc) {
    std::lock_guard lock(m_mutex);
    m_rc = rc;
    return *this;
  }
  plat::RECT Get() const {
    std::lock_guard lock(m_mutex);
    return m_rc;
  }

 private:
  mutable std::mutex m_mutex;
  plat::RECT m_rc{};
};
extern cWindowRect g_rcWindow;

// Pixel layouts: the Direct3D back buffer, and the textures (Direct3D) or the screen (DirectDraw).
extern DDPIXELMASKS g_BackBufferMasks;
extern DDPIXELMASKS g_PixelMasks;

// The screen surfaces.
extern DDSURFACEDATA BackBuffer;        // both back ends: every scene draws its frame here
extern DDSURFACEDATA VirBackBuffer;     // Direct3D: the virtual back buffer (whole-screen effects)
extern DDSURFACEDATA g_PrimarySurface;  // DirectDraw: what is on the screen
extern DDSURFACEDATA g_DDWorkSurface;   // DirectDraw: screen-size work surface in system memory

// True when the Direct3D path is taken.
inline bool DDIsD3D() { return static_cast<bool>(g_lpDeviceData); }
