/*
 * Draws Shift-JIS text in cells of fixed size, or line by line in a proportional font, through
 * D3DX under Direct3D and GDI under DirectDraw. A string is measured, drawn into a screen-sized
 * work surface and copied to its destination; a Direct3D target that can be rendered to is drawn
 * on directly. Lowercase letters may instead come from a picture, pasted in a second walk over the
 * same text, so both walks must advance alike. Fonts need the open display and the palette before
 * they are created, and they enter themselves in a shared list. Digit strips are drawn last, with
 * finished fonts.
 */
#include "dd/dd_font.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "base/logs.h"
#include "base/main_window.h"
#include "dd/dd_blit.h"
#include "dd/dd_device.h"
#include "dd/dd_palette.h"
#include "dd/dd_surface.h"
#include "platform/core/messages.h"
#include "platform/text/sjis.h"

using plat::HDC;
using plat::SIZE;

// The list is defined first so that it outlives the fonts.
std::list<Font*> g_FontList;
FONTDATA g_FontData[kFontCount] = {
    {"ＭＳ ゴシック", 0, 9, 10, 10, 241, 45, 1, 240, 50},
    {"ＭＳ ゴシック", 0, 16, 16, 16, 241, 45, 1, 240, 50},
    {"ＭＳ ゴシック", 0, 30, 32, 32, 241, 45, 1, 240, 50},
};
Font g_Font[kFontCount];
DDSURFACEDATA g_NumberSurface[kFontCount];
SYSBITMAPDATA g_NumberBitmap[kFontCount] = {{"", 1}, {"", 1}, {"", 1}};

namespace {

constexpr int kEmptyLineHeight = 20;  // what GDI measuring gives an empty line

// Reads two bytes, which is fine at the end of a string: the terminating zero is not a trail byte,
// so a lone lead byte counts as a single character.
bool IsPair(const unsigned char* p) { return plat::IsSjisLeadByte(p[0]) && plat::IsSjisTrailByte(p[1]); }

// Calls fn(line) for each line of the text; a text ending in a line feed ends with an empty line.
template <class Fn>
void ForEachLine(const char* szText, Fn&& fn) {
  // Null text is treated as one empty line, so measuring it still gives a line's height.
  std::string_view rest = szText != nullptr ? std::string_view(szText) : std::string_view();
  for (;;) {
    // Searching byte by byte cannot split a character, since Shift-JIS trail bytes start at 0x40,
    // above the line feed. "A" followed by a line feed yields "A" and then an empty line.
    const std::size_t end = rest.find('\n');
    fn(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
}

// The surface's picture can be drawn from.
bool HasSurface(DDSURFACEDATA* lpSD) {
  if (lpSD == nullptr) return false;
  if (DDIsD3D()) {
    // Only the local copy of the pointer moves to the partner; the caller's stays.
    DDGetPartner(&lpSD);
    return lpSD->lpDT && lpSD->lpDT->lpSurface;
  }
  return lpSD->lpDDS && lpSD->lpDDS->lpDDSurface;
}

bool IsGlyphLetter(unsigned char c) { return c >= 'a' && c <= 'z'; }

// The box's top-left: 10000 centres the box on the box picture.
void CentreBox(const DDSURFACEDATA* lpBox, int& x, int& y, int nWidth, int nHeight) {
  if (lpBox == nullptr) return;
  // Half the picture less half the box: a 200 wide box on a 640 wide picture starts at 320 - 100 =
  // 220. The reference is the box picture's size, not the surface drawn on. Without a picture the
  // coordinates are left alone.
  if (x == kCentred) x = lpBox->nWidth / 2 - nWidth / 2;
  if (y == kCentred) y = lpBox->nHeight / 2 - nHeight / 2;
}

// A DirectDraw surface's GDI context, released on every way out.
class SurfaceDC {
 public:
  // The surface is remembered only when GetDC succeeds, so the bool test and the destructor agree
  // on whether there is a context to release. DirectDraw keeps the surface locked until then, so
  // this object must go out of scope before the surface is blitted or filled.
  explicit SurfaceDC(DDSURFACEDATA* lpSD) {
    if (lpSD != nullptr && lpSD->lpDDS && lpSD->lpDDS->lpDDSurface &&
        plat::SUCCEEDED(lpSD->lpDDS->lpDDSurface->GetDC(&hdc_)))
      surface_ = lpSD->lpDDS->lpDDSurface;
  }
  ~SurfaceDC() {
    if (surface_) surface_->ReleaseDC(hdc_);
  }
  // A copy would release the same context twice.
  SurfaceDC(const SurfaceDC&) = delete;
  SurfaceDC& operator=(const SurfaceDC&) = delete;
  HDC Get() const { return hdc_; }
  explicit operator bool() const { return static_cast<bool>(surface_); }

 private:
  plat::dd::SurfacePtr surface_;
  HDC hdc_;
};

}  // namespace

// ---- Shift-JIS text

int IsDbcsPair(const char* p) {
  if (p == nullptr || p[0] == '\0') return 0;
  return IsPair(reinterpret_cast<const unsigned char*>(p)) ? 1 : 0;
}

int CountChars(const char* szText) { return szText != nullptr ? plat::CountSjisChars(szText) : 0; }

int LineLength(const char* szText) {
  if (szText == nullptr) return 0;
  const char* end = std::strchr(szText, '\n');
  return static_cast<int>(end != nullptr ? end - szText : static_cast<std::ptrdiff_t>(std::strlen(szText)));
}

// ---- Font

Font::~Font() { Destroy(); }

// Can be called again on a live font: the old font objects are released, the work surface is kept
// and the font is not listed twice. The box and glyph surfaces are held by pointer, so they must
// stay in place as long as the font uses them.
void Font::Create(const char* szFace, int nWidthIn, int nHeightIn, int nFixedWidthIn, int nLineHeightIn,
                  int nPalNumIn, DDSURFACEDATA* lpBoxImageIn, int nFrameThickIn, DWORD dwFramePalNumIn,
                  DDSURFACEDATA* lpGlyphImageIn) {
  nWidth = nWidthIn;
  nHeight = nHeightIn;
  nFixedWidth = nFixedWidthIn;
  nLineHeight = nLineHeightIn;
  nPalNum = nPalNumIn;
  lpBoxImage = lpBoxImageIn;
  nFrameThick = nFrameThickIn;
  dwFramePalNum = dwFramePalNumIn;
  lpGlyphImage = lpGlyphImageIn;
  bGlyph = lpGlyphImage != nullptr ? 1 : 0;
  // A colour number outside the palette takes the nearest end instead of reading past the table.
  const plat::PALETTEENTRY& e = g_Palette[std::clamp(nPalNum, 0, kPaletteSize - 1)];

  if (DDIsD3D()) {
    lpszFace = szFace;
    dwColor = 0xFF000000u | static_cast<DWORD>(e.peRed) << 16 | static_cast<DWORD>(e.peGreen) << 8 | e.peBlue;
    plat::d3d::D3DXFONT_DESCA desc;
    desc.Height = nHeight;
    // Width 0 lets the system choose the width that suits the height, so nWidth has no influence
    // on Direct3D text.
    desc.Width = 0;
    desc.Weight = 400;
    desc.MipLevels = 0;
    desc.Italic = plat::FALSE;
    desc.CharSet = static_cast<BYTE>(plat::SHIFTJIS_CHARSET);
    if (szFace != nullptr) std::memcpy(desc.FaceName, szFace, strnlen(szFace, sizeof desc.FaceName));
    lpFont.reset();
    lpSprite.reset();
    plat::d3d::D3DXCreateFontIndirect(lpDevice.get(), &desc, &lpFont);
    plat::d3d::D3DXCreateSprite(lpDevice.get(), &lpSprite);
    if (!Work.lpDT) DDCreateSurface(&Work, g_DDState.nWidth, g_DDState.nHeight, 1, 0, 0, 0, 0);
    nSerial = g_lpDeviceData->nFontSerial++;
  } else {
    // GDI colours are 0..255; the 16-bit palette holds field values.
    int r = e.peRed, g = e.peGreen, b = e.peBlue;
    // A 5-bit field of 31 becomes 255 and one of 16 becomes 131. A missing mask gives 0 instead of
    // a division by zero.
    if (g_DDState.nBpp == 16) {
      const DDPIXELMASKS& m = g_PixelMasks;
      r = m.nRMask != 0 ? r * 255 / m.nRMask : 0;
      g = m.nGMask != 0 ? g * 255 / m.nGMask : 0;
      b = m.nBMask != 0 ? b * 255 / m.nBMask : 0;
    }
    dwColor = plat::RGB(static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b));
    // Without this, creating the font again would leak the earlier GDI handle.
    if (hFont) plat::DeleteObject(hFont);
    hFont = plat::CreateFontA(nHeight, nWidth, 0, 0, plat::FW_NORMAL, 0, 0, 0, plat::SHIFTJIS_CHARSET,
                              plat::OUT_DEFAULT_PRECIS, plat::CLIP_DEFAULT_PRECIS, plat::DEFAULT_QUALITY, 0, szFace);
    // Text cannot be drawn without the work surface, so the failure asks the main window to close,
    // and the font stays out of the list.
    if (!Work.lpDDS && !DDCreateSurface(&Work, g_DDState.nWidth, g_DDState.nHeight, 1, 0, 0, 0, 0)) {
      DebugLog("DDCreateSurface Font::Work");
      plat::PostMessage(g_hWnd.load(), plat::WM_CLOSE, 0, 0);
      return;
    }
    nSerial = g_lpDDrawData ? g_lpDDrawData->nFontSerial++ : 0;
  }
  if (!Listed()) g_FontList.push_back(this);
}

// Works on a font never created and when called twice, as the destructor does after an explicit
// call: each handle is tested or cleared, and removing an absent list entry does nothing.
void Font::Destroy() {
  g_FontList.remove(this);
  lpFont.reset();
  lpSprite.reset();
  if (hFont) {
    plat::DeleteObject(hFont);
    hFont = plat::HFONT{};
  }
  // The work surface leaves the Direct3D surface list with it.
  if (!Work.IsEmpty()) DDReleaseSurface(&Work);
  lpBoxImage = nullptr;
  lpGlyphImage = nullptr;
  bGlyph = 0;
}

bool Font::Listed() const { return std::find(g_FontList.begin(), g_FontList.end(), this) != g_FontList.end(); }

// D3DX fonts and sprites hold device resources that would make a device reset fail, so this has to
// run before the reset and RestoreFont after it.
void Font::OnLostDevice() {
  if (lpFont) lpFont->OnLostDevice();
  if (lpSprite) lpSprite->OnLostDevice();
}

void Font::RestoreFont() {
  if (DDIsD3D()) {
    if (lpFont) lpFont->OnResetDevice();
    if (lpSprite) lpSprite->OnResetDevice();
    return;
  }
  // Restoring brings back the memory but not the pixels. That is enough here, because
  // DrawStringWith clears the area it needs before each string.
  if (Work.lpDDS && Work.lpDDS->lpDDSurface && Work.lpDDS->lpDDSurface->IsLost() == plat::dd::DDERR_SURFACELOST)
    Work.lpDDS->lpDDSurface->Restore();
}

SIZE Font::GetTextExtent(const char* szText) const {
  SIZE size;
  ForEachLine(szText, [&](std::string_view line) {
    // A two-byte character takes one cell, like a single byte. "ABC" above "DE" in 16 x 16 cells
    // measures 48 x 32.
    size.cx = std::max(size.cx, plat::CountSjisChars(line) * nFixedWidth);
    size.cy += nLineHeight;
  });
  return size;
}

SIZE Font::GetTextExtentGDI(HDC hdc, const char* szText) const {
  SIZE size;
  if (DDIsD3D() || !hdc) return size;
  // The previous font goes back before returning, since GDI cannot properly delete a font that is
  // still selected into a context.
  const plat::HFONT hOld = plat::SelectObject(hdc, hFont);
  ForEachLine(szText, [&](std::string_view line) {
    SIZE line_size;
    plat::GetTextExtentPoint32A(hdc, line.data(), static_cast<int>(line.size()), &line_size);
    // The height comes from the font table, not from GDI, so that it matches the line step
    // RenderLines uses.
    if (line_size.cx != 0) {
      size.cx = std::max(size.cx, line_size.cx);
      size.cy += nLineHeight;
    } else {
      size.cy += kEmptyLineHeight;
    }
  });
  if (hOld) plat::SelectObject(hdc, hOld);
  return size;
}

SIZE Font::MeasureForDraw(const char* szText) {
  if (nFixedWidth != 0) return GetTextExtent(szText);
  if (DDIsD3D()) return SIZE{};
  // The context of Work is borrowed only for measuring and is gone on return, so the caller can
  // clear Work straight after.
  const SurfaceDC dc(&Work);
  return dc ? GetTextExtentGDI(dc.Get(), szText) : SIZE{};
}

void Font::RenderLines(DDSURFACEDATA* /*lpSD*/, HDC hdc, int x, int y, const char* szText, int bGlyphOn) {
  if (szText == nullptr) return;
  const bool bD3D = DDIsD3D();
  if (bD3D && !lpFont) return;
  // Text drawn with its cell's top-left at (px, py).
  auto draw = [&](const char* text, int count, int px, int py) {
    if (bD3D) {
      // The rectangle is empty and serves as a position only; DT_NOCLIP keeps the text from being
      // cut to it.
      plat::RECT rc{px, py, px, py};
      lpFont->DrawTextA(lpSprite.get(), text, count, &rc, plat::d3d::DT_NOCLIP, dwColor);
    } else {
      plat::TextOutA(hdc, px, py, text, count);
    }
  };
  auto measure = [&](const char* text, int count) {
    SIZE s;
    if (bD3D) {
      plat::RECT rc{0, 0, 0, 0};
      // DT_CALCRECT fills in the rectangle and draws nothing.
      lpFont->DrawTextA(lpSprite.get(), text, count, &rc, plat::d3d::DT_CALCRECT, dwColor);
      s.cx = rc.right - rc.left;
      s.cy = rc.bottom - rc.top;
    } else {
      plat::GetTextExtentPoint32A(hdc, text, count, &s);
    }
    return s;
  };
  auto drawCentred = [&](const char* text, int count, int cx, int cy) {
    const SIZE s = measure(text, count);
    // The middle of the text is put on the middle of its cell: a 10 wide character in a 16 wide
    // cell starts 8 - 5 = 3 pixels in.
    draw(text, count, x + cx + nFixedWidth / 2 - s.cx / 2, y + cy + nLineHeight / 2 - s.cy / 2);
  };

  // A proportional font leaves the spacing within a line to the system. Empty lines are not drawn
  // but still move the next line down.
  if (nFixedWidth == 0) {
    int k = 0;
    ForEachLine(szText, [&](std::string_view line) {
      if (!line.empty()) draw(line.data(), static_cast<int>(line.size()), x, y + k * nLineHeight);
      ++k;
    });
    return;
  }

  // Letters are left out only when DrawGlyphImages can paste them. The two tests have to agree, or
  // letters would be missing or drawn twice.
  const bool glyphs = bGlyphOn != 0 && HasSurface(lpGlyphImage);
  int cx = 0, cy = 0;
  for (const char* p = szText; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (IsDbcsPair(p)) {
      // The bytes 0x81 0x40 are the full-width space. Under Direct3D it is not drawn, but its cell
      // is still passed over.
      const bool fullWidthSpace = c == 0x81 && static_cast<unsigned char>(p[1]) == 0x40;
      if (!(bD3D && fullWidthSpace)) {
        if (bCentreChars)
          drawCentred(p, 2, cx, cy);
        else
          draw(p, 2, x + cx, y + cy);
      }
      cx += nFixedWidth;
      // Steps over the trail byte, which can have the value of a lowercase letter and would
      // otherwise be taken for a character of its own.
      ++p;
    } else if (glyphs && IsGlyphLetter(c)) {
      cx += nFixedWidth;  // drawn from the glyph image
    } else if (c == '\n') {
      cy += nLineHeight;
      cx = 0;
    } else {
      // Uncentred single bytes are nudged inside the cell: 16 x 16 cells shift them 2 right and 0
      // down, 10 x 10 cells 1 right and 1 up.
      if (bCentreChars)
        drawCentred(p, 1, cx, cy);
      else
        draw(p, 1, x + cx + nFixedWidth / 8, y + cy + nLineHeight / 16 - 1);
      cx += nFixedWidth;
    }
  }
}

// Repeats the walk of RenderLines without drawing text, so each picture lands in the cell left
// empty there. Returns 0 when the font has no usable glyph picture or no fixed width.
int Font::DrawGlyphImages(DDSURFACEDATA* lpSD, int x, int y, const char* szText) {
  if (!bGlyph || nFixedWidth == 0 || szText == nullptr || !HasSurface(lpGlyphImage)) return 0;
  int cx = 0, cy = 0;
  for (const char* p = szText; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (IsDbcsPair(p)) {
      cx += nFixedWidth;
      ++p;
    } else if (IsGlyphLetter(c)) {
      // The glyph picture is one row of cells from 'a' on: in a 16 wide font 'c' is taken from x =
      // 32.
      DDBlt(lpSD, x + cx, y + cy, nFixedWidth, nLineHeight, lpGlyphImage, nFixedWidth * (c - 'a'), 0, 1);
      cx += nFixedWidth;
    } else if (c == '\n') {
      cy += nLineHeight;
      cx = 0;
    } else {
      cx += nFixedWidth;
    }
  }
  return 1;
}

int Font::DrawString(DDSURFACEDATA* lpSD, int x, int y, const char* szText, int bNoGlyph) {
  if (lpSD == nullptr || szText == nullptr) return 0;
  // The glyph flag of this call, seen by RenderLines and DrawGlyphImages alike.
  const int bSaved = bGlyph;
  if (bNoGlyph) bGlyph = 0;
  const int result = DrawStringWith(lpSD, x, y, szText, bGlyph);
  bGlyph = bSaved;
  return result;
}

int Font::DrawStringWith(DDSURFACEDATA* lpSD, int x, int y, const char* szText, int bGlyphOn) {
  if (DDIsD3D()) {
    if (!lpSprite) return 0;
    DDSURFACEDATA* lpTarget = lpSD;
    // The partner is looked up before the redirect, the same order as in DDResolveEffectTargets,
    // and on a local copy so that lpSD stays as passed.
    DDGetPartner(&lpTarget);
    DDRedirectBackBuffer(&lpTarget);
    if (!lpTarget->lpDT) return 0;
    DDDEVICEDATA& dev = *g_lpDeviceData;
    // Renders into lpInto at (px, py) through the sprite; false when the scene cannot begin.
    auto render = [&](DDSURFACEDATA* lpInto, int px, int py) {
      if (!DDBeginScene() || !DDSetRenderTarget(lpInto)) return false;
      lpSprite->Begin(plat::d3d::D3DXSPRITE_ALPHABLEND | plat::d3d::D3DXSPRITE_SORT_TEXTURE);
      RenderLines(lpInto, HDC{}, px, py, szText, bGlyphOn);
      lpSprite->End();
      return true;
    };
    if (!lpTarget->lpDT->bSysMemTexture) {
      // The sprite has finished before the glyph pictures are pasted, so its batched text is
      // already on the target.
      if (!render(lpTarget, x, y)) return 0;
      DrawGlyphImages(lpTarget, x, y, szText);
      return DDSetRenderTarget(dev.lpDefaultTarget);
    }
    // A system-memory texture cannot be a render target: render into Work, then copy.
    const SIZE size = MeasureForDraw(szText);
    // Work is shared by every string of this font; without clearing, the previous text would be
    // copied along with the new one.
    DDFillRect(&Work, 0, 0, size.cx, size.cy, 0);
    if (!render(&Work, 0, 0)) return 0;
    // Work must stop being the render target before the final copy reads it, because Direct3D does
    // not allow a texture to be source and target of the same draw.
    DDSetRenderTarget(dev.lpDefaultTarget);
    DrawGlyphImages(&Work, 0, 0, szText);
    return DDBlt(lpTarget, x, y, size.cx, size.cy, &Work, 0, 0, 1);
  }

  const SIZE size = MeasureForDraw(szText);
  DDFillRect(&Work, 0, 0, size.cx, size.cy, 0);
  {
    // The braces end the context before the DDBlt below, which could not read Work while GDI holds
    // it.
    const SurfaceDC dc(&Work);
    if (dc) {
      const plat::HFONT hOld = plat::SelectObject(dc.Get(), hFont);
      // Only the strokes are painted, so the cleared background between them is kept for the copy.
      plat::SetBkMode(dc.Get(), plat::TRANSPARENT);
      plat::SetTextColor(dc.Get(), dwColor);
      RenderLines(&Work, dc.Get(), 0, 0, szText, bGlyphOn);
      if (hOld) plat::SelectObject(dc.Get(), hOld);
    }
  }
  DDBlt(lpSD, x, y, size.cx, size.cy, &Work, 0, 0, 1);
  // Unlike the text, the pictures go straight onto lpSD. The result is therefore 0 for plain text
  // without a glyph picture, even though the text was drawn.
  return DrawGlyphImages(lpSD, x, y, szText);
}

int Font::DrawStringF(DDSURFACEDATA* lpSD, int x, int y, const char* szFormat, ...) {
  char buffer[256];
  va_list args;
  va_start(args, szFormat);
  // Text longer than 255 bytes is cut to fit and stays terminated.
  std::vsnprintf(buffer, sizeof buffer, szFormat, args);
  va_end(args);
  return DrawString(lpSD, x, y, buffer, 0);
}

void Font::DrawStringBox(DDSURFACEDATA* lpSD, int x, int y, int nBoxWidth, int nBoxHeight) {
  if (lpBoxImage == nullptr) return;
  // Centres only this method's own copies of x and y, which is why DrawStringInBox works out the
  // position again for its text.
  CentreBox(lpBoxImage, x, y, nBoxWidth, nBoxHeight);
  DDBltFramed(lpSD, x, y, nBoxWidth, nBoxHeight, lpBoxImage, nFrameThick, dwFramePalNum);
}

int Font::DrawStringInBox(DDSURFACEDATA* lpSD, int x, int y, int nBoxWidth, int nBoxHeight, const char* szText,
                          int nMargin) {
  if (szText == nullptr) return 0;
  // A size of 0 means fit the text, separately for width and height. The margin is added once, on
  // the left: "OK" in 16 wide cells with margin 8 gives a box 40 wide.
  if (nBoxWidth == 0 || nBoxHeight == 0) {
    SIZE size;
    if (nFixedWidth != 0) {
      size = GetTextExtent(szText);
    } else if (!DDIsD3D()) {
      const SurfaceDC dc(lpSD);
      if (dc) size = GetTextExtentGDI(dc.Get(), szText);
    }
    if (nBoxWidth == 0) nBoxWidth = nMargin + size.cx;
    if (nBoxHeight == 0) nBoxHeight = size.cy;
  }
  DrawStringBox(lpSD, x, y, nBoxWidth, nBoxHeight);
  // Uses the same box size as the call above, so text and frame get the same corner.
  CentreBox(lpBoxImage, x, y, nBoxWidth, nBoxHeight);
  return DrawString(lpSD, x + nMargin, y, szText, 0);
}

int Font::DrawStringInBoxEx(DDSURFACEDATA* lpSD, int x, int y, int nBoxWidth, int nBoxHeight, const char* szText,
                            int nMargin) {
  return DrawStringInBox(lpSD, x, y, nBoxWidth, nBoxHeight, szText, nMargin);
}

int Font::DrawStringInBoxF(DDSURFACEDATA* lpSD, int x, int y, int nBoxWidth, int nBoxHeight, const char* szFormat,
                           ...) {
  // Holds 511 bytes of text; the rest is cut. The string is then drawn without a margin.
  char buffer[512];
  va_list args;
  va_start(args, szFormat);
  std::vsnprintf(buffer, sizeof buffer, szFormat, args);
  va_end(args);
  return DrawStringInBox(lpSD, x, y, nBoxWidth, nBoxHeight, buffer, 0);
}

// ---- The font table and the digit strips

int CreateFonts(Font* lpFonts, const FONTDATA* lpTable, int nCount) {
  for (int i = 0; i < nCount; ++i) {
    const FONTDATA& d = lpTable[i];
    // An index outside the system bitmaps, such as -1, gives the font no box picture; the glyph
    // index works the same way.
    DDSURFACEDATA* lpBox = d.nBoxImage >= 0 && d.nBoxImage < kSystemBitmapCount ? &g_SystemSurface[d.nBoxImage]
                                                                                 : nullptr;
    DDSURFACEDATA* lpGlyph =
        d.nGlyphImage >= 0 && d.nGlyphImage < kSystemBitmapCount ? &g_SystemSurface[d.nGlyphImage] : nullptr;
    lpFonts[i].Create(d.szFace, d.nWidth, d.nHeight, d.nFixedWidth, d.nLineHeight, d.nPalNum, lpBox, d.nFrameThick,
                      static_cast<DWORD>(d.dwFramePalNum), lpGlyph);
  }
  return 1;
}

int CreateNumberSurfaces(DDSURFACEDATA* lpSurfaces, const SYSBITMAPDATA* lpBitmaps, int nCount, Font* lpFonts,
                         const FONTDATA* lpTable) {
  for (int i = 0; i < nCount; ++i) {
    // Ten cells side by side, so a number can be composed by copying cells. lpTable[i] has to be
    // the entry lpFonts[i] was created from, or the digits would not fit the strip, and the fonts
    // must exist before this runs.
    DDCreateSurface(&lpSurfaces[i], lpTable[i].nFixedWidth * 10, lpTable[i].nLineHeight, lpBitmaps[i].bColorKey,
                    lpBitmaps[i].nMemory, lpBitmaps[i].bSysMemTexture, 0, 0);
    DrawNumberDigits(&lpSurfaces[i], &lpFonts[i]);
  }
  return 1;
}

int DrawNumberDigits(DDSURFACEDATA* lpSD, Font* lpFont) {
  // Clearing first lets the strip be drawn again onto the same surface. Each digit fills one cell,
  // so in a 16 wide font the 7 starts at x = 112.
  DDFillRect(lpSD, 0, 0, lpSD->nWidth, lpSD->nHeight, 0);
  return lpFont->DrawString(lpSD, 0, 0, "0123456789", 0);
}
