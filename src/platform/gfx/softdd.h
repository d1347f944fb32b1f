// The DirectDraw 7 subset of the display library, in software.
//
// Display modes of 8 bits (palette numbers), 16 bits (R5G6B5, or X1R5G5B5 by switch) and 32 bits
// (XRGB, byte 3 kept 0); in a window the desktop's depth (32 bits by default). Every surface has
// the pixel layout of the mode it was made in. Blits copy within one layout: BltFast and Blt with
// the source colour key, Blt with nearest-pixel stretching and colour fills. A rectangle that is
// not inside both surfaces is refused (DDERR_INVALIDRECT), except that Blt onto a surface with a
// clipper (the primary surface of a window) takes the rectangle in screen coordinates, moves it by
// the window's client origin (platform/window/game_window.h) and clips it to the client area.
//
// What reaches the primary surface is shown: every Blt, BltFast, Unlock, ReleaseDC and Flip on it
// converts it to XRGB8888 (8-bit pixels through the palette attached to it as it is at that
// moment, black without one) and hands it to the window without waiting. Flip (full screen) swaps the primary with
// its back buffers at the next tick of the 60 Hz vertical blank; a window has no flip chain.
//
// Surfaces become lost by fault injection: their calls then fail with DDERR_SURFACELOST until
// Restore; video-memory surfaces lose their pixels (filled with 0xCD bytes), system-memory ones
// keep them.
//
// Objects are shared pointers; dropping the last one releases the object. Single-threaded.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>
#include "platform/core/win_types.h"
#include "platform/gfx/pixel_formats.h"
#include "platform/gfx/softgdi.h"

namespace plat::dd {

inline constexpr HRESULT DD_OK = 0;
inline constexpr HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
inline constexpr HRESULT DDERR_INVALIDMODE = MakeFailure(0x88760050u);
inline constexpr HRESULT DDERR_INVALIDPIXELFORMAT = MakeFailure(0x88760091u);
inline constexpr HRESULT DDERR_INVALIDRECT = MakeFailure(0x88760096u);
inline constexpr HRESULT DDERR_NOCOOPERATIVELEVELSET = MakeFailure(0x887600D4u);
inline constexpr HRESULT DDERR_NOEXCLUSIVEMODE = MakeFailure(0x887600E1u);
inline constexpr HRESULT DDERR_NOTFOUND = MakeFailure(0x887600FFu);
inline constexpr HRESULT DDERR_NOTFLIPPABLE = MakeFailure(0x8876014Au);
inline constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = MakeFailure(0x8876017Cu);
inline constexpr HRESULT DDERR_SURFACEBUSY = MakeFailure(0x887601AEu);
inline constexpr HRESULT DDERR_SURFACELOST = MakeFailure(0x887601C2u);
inline constexpr HRESULT DDERR_PRIMARYSURFACEALREADYEXISTS = MakeFailure(0x88760234u);
inline constexpr HRESULT DDERR_BLTFASTCANTCLIP = MakeFailure(0x8876023Eu);
inline constexpr HRESULT DDERR_NOTLOCKED = MakeFailure(0x88760248u);
inline constexpr HRESULT DDERR_CANTCREATEDC = MakeFailure(0x88760249u);

// SetCooperativeLevel
inline constexpr DWORD DDSCL_FULLSCREEN = 0x01;
inline constexpr DWORD DDSCL_ALLOWREBOOT = 0x02;
inline constexpr DWORD DDSCL_NORMAL = 0x08;
inline constexpr DWORD DDSCL_EXCLUSIVE = 0x10;

// Surface description fields and capabilities
inline constexpr DWORD DDSD_CAPS = 0x00001;
inline constexpr DWORD DDSD_HEIGHT = 0x00002;
inline constexpr DWORD DDSD_WIDTH = 0x00004;
inline constexpr DWORD DDSD_PITCH = 0x00008;
inline constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x00020;
inline constexpr DWORD DDSD_LPSURFACE = 0x00800;
inline constexpr DWORD DDSD_PIXELFORMAT = 0x01000;

inline constexpr DWORD DDSCAPS_BACKBUFFER = 0x00000004;
inline constexpr DWORD DDSCAPS_COMPLEX = 0x00000008;
inline constexpr DWORD DDSCAPS_FLIP = 0x00000010;
inline constexpr DWORD DDSCAPS_FRONTBUFFER = 0x00000020;
inline constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x00000040;
inline constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x00000200;
inline constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x00000800;
inline constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x00004000;

inline constexpr DWORD DDPF_PALETTEINDEXED8 = 0x20;
inline constexpr DWORD DDPF_RGB = 0x40;

inline constexpr DWORD DDCKEY_SRCBLT = 0x08;

inline constexpr DWORD DDBLTFAST_NOCOLORKEY = 0x00;
inline constexpr DWORD DDBLTFAST_SRCCOLORKEY = 0x01;
inline constexpr DWORD DDBLTFAST_WAIT = 0x10;

inline constexpr DWORD DDBLT_COLORFILL = 0x00000400;
inline constexpr DWORD DDBLT_KEYSRC = 0x00008000;
inline constexpr DWORD DDBLT_WAIT = 0x01000000;

inline constexpr DWORD DDFLIP_WAIT = 0x01;
inline constexpr DWORD DDLOCK_WAIT = 0x01;
inline constexpr DWORD DDWAITVB_BLOCKBEGIN = 0x01;

inline constexpr DWORD DDPCAPS_8BIT = 0x04;
inline constexpr DWORD DDPCAPS_ALLOW256 = 0x40;

struct DDCOLORKEY {
  DWORD dwColorSpaceLowValue = 0;
  DWORD dwColorSpaceHighValue = 0;
};

struct DDPIXELFORMAT {
  DWORD dwFlags = 0;  // DDPF_RGB, with DDPF_PALETTEINDEXED8 at 8 bits
  DWORD dwRGBBitCount = 0;
  DWORD dwRBitMask = 0;
  DWORD dwGBitMask = 0;
  DWORD dwBBitMask = 0;
  DWORD dwRGBAlphaBitMask = 0;
};

struct DDSCAPS2 {
  DWORD dwCaps = 0;
};

struct DDSURFACEDESC2 {
  DWORD dwFlags = 0;
  DWORD dwHeight = 0;
  DWORD dwWidth = 0;
  int lPitch = 0;
  DWORD dwBackBufferCount = 0;
  DDPIXELFORMAT ddpfPixelFormat;
  DDSCAPS2 ddsCaps;
  void* lpSurface = nullptr;
};

struct DDBLTFX {
  DWORD dwFillColor = 0;
};

// ---- Switches for tests and machines

struct AdapterConfig {
  int desktopBitsPerPixel = 32;     // the mode of a window: 8, 16 or 32
  bool sixteenBitIs555 = false;     // 16-bit modes use X1R5G5B5 instead of R5G6B5
  DWORD videoMemory = 64u << 20;    // bytes of video memory for surfaces
};
void SetAdapterConfig(const AdapterConfig& config);  // before DirectDrawCreateEx
AdapterConfig GetAdapterConfig();

namespace fault {
void LoseSurfaces();                 // every surface is lost from its next call on
void SetOutOfVideoMemory(bool yes);  // video-memory surfaces fail with DDERR_OUTOFVIDEOMEMORY
void ClearAll();
}  // namespace fault

// True makes every blit take the generic row copy (one source column looked up per pixel); the
// fast 1:1 colour-key copy must give the same bytes. Process-wide; false by default.
void SetGenericBlits(bool yes);

namespace detail {
struct Display;
}

// ---- Palette and clipper

class Palette {
 public:
  Palette(DWORD caps, const PALETTEENTRY* entries);
  // Entries start .. start + count - 1 (at most 256 in all).
  HRESULT SetEntries(DWORD flags, DWORD start, DWORD count, const PALETTEENTRY* entries);
  HRESULT GetEntries(DWORD flags, DWORD start, DWORD count, PALETTEENTRY* entries) const;
  const std::array<PALETTEENTRY, 256>& Entries() const { return entries_; }

 private:
  DWORD caps_ = 0;
  std::array<PALETTEENTRY, 256> entries_{};
};
using PalettePtr = std::shared_ptr<Palette>;

class Clipper {
 public:
  HRESULT SetHWnd(DWORD flags, HWND hwnd);
  HRESULT GetHWnd(HWND* hwnd) const;

 private:
  HWND hwnd_;
};
using ClipperPtr = std::shared_ptr<Clipper>;

// ---- Surface

class Surface;
using SurfacePtr = std::shared_ptr<Surface>;

class Surface {
 public:
  Surface(std::shared_ptr<detail::Display> display, DWORD caps, int width, int height, const PixelFormat& format);
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  // srcRect null: the whole source. Flags DDBLTFAST_SRCCOLORKEY (ignored when the source has no
  // key) and DDBLTFAST_WAIT. No clipping: DDERR_INVALIDRECT unless both rectangles fit.
  HRESULT BltFast(int x, int y, const SurfacePtr& src, const RECT* srcRect, DWORD flags);
  // DDBLT_COLORFILL (fx->dwFillColor, src null), or a copy stretched to the destination rectangle
  // (nearest pixel: destination column j of w reads source column left + j x sw / w), with
  // DDBLT_KEYSRC; DDBLT_WAIT. Null rectangles mean the whole surface.
  HRESULT Blt(const RECT* destRect, const SurfacePtr& src, const RECT* srcRect, DWORD flags, const DDBLTFX* fx);
  // The primary surface of a flip chain only.
  HRESULT Flip(const SurfacePtr& targetOverride, DWORD flags);
  // rect null: the whole surface. Fills lpSurface, lPitch, sizes, pixel format and caps.
  HRESULT Lock(const RECT* rect, DDSURFACEDESC2* desc, DWORD flags, void* event);
  HRESULT Unlock(const RECT* rect);
  // A GDI context over the pixels (platform/gfx/softgdi.h); paletted surfaces take the colours of
  // their own palette, else of the primary surface's.
  HRESULT GetDC(HDC* hdc);
  HRESULT ReleaseDC(HDC hdc);
  // DDCKEY_SRCBLT; key null removes it.
  HRESULT SetColorKey(DWORD flags, const DDCOLORKEY* key);
  HRESULT GetColorKey(DWORD flags, DDCOLORKEY* key) const;
  // Paletted surfaces only; null detaches.
  HRESULT SetPalette(const PalettePtr& palette);
  HRESULT GetPalette(PalettePtr* palette) const;
  HRESULT SetClipper(const ClipperPtr& clipper);
  // DDSCAPS_BACKBUFFER of a flip chain's primary surface.
  HRESULT GetAttachedSurface(const DDSCAPS2* caps, SurfacePtr* surface);
  HRESULT IsLost();
  HRESULT Restore();
  HRESULT GetPixelFormat(DDPIXELFORMAT* format) const;
  HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc) const;

  // Direct access for the stand-ins and tests.
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Pitch() const { return pitch_; }
  DWORD Caps() const { return caps_; }
  const PixelFormat& Format() const { return format_; }
  std::uint8_t* Row(int y) { return bits_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch_); }
  const std::uint8_t* Row(int y) const {
    return bits_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch_);
  }
  std::uint32_t PixelAt(int x, int y) const { return LoadPixel(Row(y) + x * bytes_, bytes_); }
  void SetPixel(int x, int y, std::uint32_t v) { StorePixel(Row(y) + x * bytes_, bytes_, v); }

 private:
  friend class DirectDraw;
  bool CheckLost();
  bool Busy() const { return locked_ || static_cast<bool>(dc_); }
  bool IsPrimary() const { return (caps_ & DDSCAPS_PRIMARYSURFACE) != 0; }
  bool InVideoMemory() const { return (caps_ & DDSCAPS_SYSTEMMEMORY) == 0; }
  HRESULT CopyFrom(const Surface& src, const RECT& srcRect, const RECT& destRect, const RECT& drawn, bool keyed);
  // Writes `value` into every pixel of `r` (inside the surface): one row, then copies of it.
  void FillRows(const RECT& r, std::uint32_t value);
  void Present();
  const PALETTEENTRY* ColourTable() const;

  std::shared_ptr<detail::Display> display_;
  DWORD caps_ = 0;
  int width_ = 0;
  int height_ = 0;
  PixelFormat format_;
  int bytes_ = 0;
  int pitch_ = 0;
  std::vector<std::uint8_t> bits_;
  std::optional<DDCOLORKEY> srcKey_;
  PalettePtr palette_;
  ClipperPtr clipper_;
  std::vector<SurfacePtr> backBuffers_;  // the flip chain behind a primary surface
  bool lost_ = false;
  int lossSeen_ = 0;
  bool locked_ = false;
  HDC dc_;
  std::vector<std::uint32_t> frame_;  // XRGB8888 conversion handed to the window
};

// ---- DirectDraw

class DirectDraw;
using DirectDrawPtr = std::shared_ptr<DirectDraw>;

HRESULT DirectDrawCreateEx(DirectDrawPtr* dd);
// Drops `dd` and returns how many of the objects it made (surfaces, a flip chain's back buffers,
// palettes, clippers) are still alive: 0 when all were released first.
unsigned Release(DirectDrawPtr& dd);

class DirectDraw {
 public:
  explicit DirectDraw(const AdapterConfig& config);
  ~DirectDraw();
  DirectDraw(const DirectDraw&) = delete;
  DirectDraw& operator=(const DirectDraw&) = delete;

  // DDSCL_NORMAL (a window) or DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE (DDSCL_ALLOWREBOOT accepted).
  HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags);
  // Exclusive mode only; 8, 16 or 32 bits; refresh 0 or 60. DDERR_INVALIDMODE otherwise.
  HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate, DWORD flags);
  HRESULT RestoreDisplayMode();
  HRESULT GetDisplayMode(DDSURFACEDESC2* desc) const;
  // DDSCAPS_PRIMARYSURFACE (with DDSCAPS_FLIP | DDSCAPS_COMPLEX and dwBackBufferCount 1..3 in
  // full screen), or DDSCAPS_OFFSCREENPLAIN of dwWidth x dwHeight in video memory or, with
  // DDSCAPS_SYSTEMMEMORY, in system memory. Pixels start at 0.
  HRESULT CreateSurface(DDSURFACEDESC2* desc, SurfacePtr* surface);
  // DDPCAPS_8BIT with 256 entries.
  HRESULT CreatePalette(DWORD flags, const PALETTEENTRY* entries, PalettePtr* palette);
  HRESULT CreateClipper(DWORD flags, ClipperPtr* clipper);
  HRESULT WaitForVerticalBlank(DWORD flags, void* event);
  HRESULT GetMonitorFrequency(DWORD* hz) const;
  HRESULT GetAvailableVidMem(const DDSCAPS2* caps, DWORD* total, DWORD* free) const;
  HRESULT FlipToGDISurface();

  unsigned LiveObjects() const;

 private:
  AdapterConfig config_;
  std::shared_ptr<detail::Display> display_;
};

}  // namespace plat::dd
