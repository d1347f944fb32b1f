// The GDI subset the display library uses, in software: DIB sections from BMP files, memory device
// contexts, device contexts over surface memory, BitBlt / StretchBlt (SRCCOPY, mirroring with
// negative extents), fonts with the Shift-JIS character set, TextOut and text extents.
//
// Handles are numbers that name an object while it exists; a deleted handle stays invalid (numbers
// are not reused), and calls with it fail. An object selected into a device context lives until it
// is deselected or the context is deleted, even when its handle was deleted first.
//
// Colour conversion follows GDI: into 16-bit pixels each 8-bit channel is truncated to its field
// (low bits dropped); into paletted pixels a colour becomes the nearest palette entry (squared RGB
// distance, the lowest number on ties); 16-bit fields widen to 8 bits by repeating their bits.
#pragma once
#include <cstdint>
#include <span>
#include <vector>
#include "platform/core/win_types.h"
#include "platform/gfx/pixel_formats.h"

namespace plat {

using COLORREF = DWORD;  // 0x00BBGGRR
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | static_cast<COLORREF>(g) << 8 | static_cast<COLORREF>(b) << 16;
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>(c >> 8); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>(c >> 16); }
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

struct SIZE {
  int cx = 0;
  int cy = 0;
};

struct HDC {
  std::uint32_t id = 0;
  constexpr explicit operator bool() const { return id != 0; }
  friend constexpr bool operator==(HDC, HDC) = default;
};
struct HBITMAP {
  std::uint32_t id = 0;
  constexpr explicit operator bool() const { return id != 0; }
  friend constexpr bool operator==(HBITMAP, HBITMAP) = default;
};
struct HFONT {
  std::uint32_t id = 0;
  constexpr explicit operator bool() const { return id != 0; }
  friend constexpr bool operator==(HFONT, HFONT) = default;
};

// ---- Bitmaps

inline constexpr UINT IMAGE_BITMAP = 0;
inline constexpr UINT LR_LOADFROMFILE = 0x0010;
inline constexpr UINT LR_CREATEDIBSECTION = 0x2000;

// Loads a BMP file (program path) as a DIB section: rows bottom-up at the file's depth (RLE files
// decoded to 8 or 4 bits), the file's colour table kept. Only IMAGE_BITMAP with LR_LOADFROMFILE
// and cx = cy = 0 (no scaling) is supported; the result is a null handle on any failure.
HBITMAP LoadImageA(const char* name, UINT type, int cx, int cy, UINT fuLoad);

inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_BITFIELDS = 3;

struct BITMAP {
  int bmType = 0;
  int bmWidth = 0;
  int bmHeight = 0;
  int bmWidthBytes = 0;  // bytes of one row (padded to 4)
  WORD bmPlanes = 1;
  WORD bmBitsPixel = 0;
  void* bmBits = nullptr;  // the bottom row first
};
struct BITMAPINFOHEADER {
  DWORD biSize = 40;
  int biWidth = 0;
  int biHeight = 0;
  WORD biPlanes = 1;
  WORD biBitCount = 0;
  DWORD biCompression = BI_RGB;
  DWORD biSizeImage = 0;
  int biXPelsPerMeter = 0;
  int biYPelsPerMeter = 0;
  DWORD biClrUsed = 0;
  DWORD biClrImportant = 0;
};
struct DIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3] = {0, 0, 0};
};
// Bytes written (sizeof the structure), 0 for an invalid handle or a too small size.
int GetObject(HBITMAP h, int cbBuffer, BITMAP* out);
int GetObject(HBITMAP h, int cbBuffer, DIBSECTION* out);

BOOL DeleteObject(HBITMAP h);

// ---- Device contexts

// A memory context without a picture of its own (drawing into it does nothing).
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);

// Selecting returns the previous object; a fresh context holds the stock bitmap and font, whose
// handles may be selected back. A null handle on failure.
HBITMAP SelectObject(HDC hdc, HBITMAP h);
HFONT SelectObject(HDC hdc, HFONT h);

// Entries of the selected DIB section's colour table from `start`; 0 when the context holds no
// paletted picture.
UINT GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* colors);

inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
int GetDeviceCaps(HDC hdc, int index);

// Memory the caller owns, seen as a picture: rows from the top, `pitch` bytes apart (negative for
// bottom-up memory). Formats of 1, 4 and 8 bits are palette numbers (packed most significant bits
// first below 8); `palette` gives their colours (missing entries are black).
struct PixelView {
  std::uint8_t* pixels = nullptr;
  int pitch = 0;
  int width = 0;
  int height = 0;
  PixelFormat format;
  std::vector<Xrgb> palette;
};
std::vector<Xrgb> PaletteFromEntries(std::span<const PALETTEENTRY> entries);

// A context that draws into `view` (a DirectDraw surface's GetDC); the memory must stay valid until
// DeleteDC. The stock font is selected. A null handle for a view without pixels or of another depth
// than 1, 4, 8, 16, 24 or 32 bits.
HDC CreatePixelDC(const PixelView& view);

// The context of a window: measuring only (32 bits per pixel, drawing does nothing).
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);

inline constexpr DWORD SRCCOPY = 0x00CC0020;

// Copies with colour conversion, clipped to both pictures. Only SRCCOPY.
BOOL BitBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int x1, int y1, DWORD rop);
// Nearest-pixel stretch. A negative extent runs from its coordinate towards smaller ones (x, x - 1,
// ... x + cx + 1), so extents of opposite signs mirror: StretchBlt(d, x + w - 1, y, -w, h, s, sx,
// sy, w, h) draws the w columns from sx mirrored into x .. x + w - 1.
BOOL StretchBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int sx, int sy, int scx, int scy,
                DWORD rop);

// ---- Fonts and text

inline constexpr int FW_DONTCARE = 0;
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;
inline constexpr DWORD ANSI_CHARSET = 0;
inline constexpr DWORD DEFAULT_CHARSET = 1;
inline constexpr DWORD SHIFTJIS_CHARSET = 128;
inline constexpr DWORD OUT_DEFAULT_PRECIS = 0;
inline constexpr DWORD CLIP_DEFAULT_PRECIS = 0;
inline constexpr DWORD DEFAULT_QUALITY = 0;
inline constexpr DWORD NONANTIALIASED_QUALITY = 3;
inline constexpr DWORD ANTIALIASED_QUALITY = 4;
inline constexpr DWORD DEFAULT_PITCH = 0;
inline constexpr DWORD FIXED_PITCH = 1;
inline constexpr DWORD VARIABLE_PITCH = 2;

// A font by face name (Shift-JIS; see StandInFamily in font_raster.h), height (> 0 cell height,
// < 0 character height, 0 default) and weight; glyphs are monochrome. Escapement, orientation,
// underline, strike-out, the precisions, quality and pitch are accepted and not used. A null
// handle when no font file is available.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, const char* face);
BOOL DeleteObject(HFONT h);

inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
// Previous values; 0 (CLR_INVALID for colours) on failure. Defaults: OPAQUE, black text on white.
int SetBkMode(HDC hdc, int mode);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF SetBkColor(HDC hdc, COLORREF color);

// Draws `c` bytes of Shift-JIS text with the cell's top-left at (x, y), on one line; OPAQUE mode
// first fills the text's cell rectangle with the background colour.
BOOL TextOutA(HDC hdc, int x, int y, const char* text, int c);
// Width: the advances of the `c` bytes' characters; height: the font's cell height.
BOOL GetTextExtentPoint32A(HDC hdc, const char* text, int c, SIZE* size);

}  // namespace plat
