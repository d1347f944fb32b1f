// Fonts and text: Shift-JIS text in one palette colour, in a fixed character grid or
// proportionally, letters a..z optionally as cells of a glyph image, framed text boxes, digit
// strips for the number display, and the Shift-JIS helpers.
//
// DirectDraw renders through GDI into a screen-size work surface and copies the text's rectangle
// with the transparent colour left out; Direct3D draws with a D3DX font in a sprite batch onto the
// target. In the text-box operations a coordinate of 10000 means centred on the box picture.
#pragma once
#include <list>
#include "dd/dd_types.h"
#include "platform/gfx/softd3dx.h"
#include "platform/gfx/softgdi.h"

inline constexpr int kFontCount = 3;
inline constexpr int kCentred = 10000;

// One entry of the font table.
struct FONTDATA {
  char szFace[256] = {};
  int nWidth = 0;
  int nHeight = 0;
  int nFixedWidth = 0;
  int nLineHeight = 0;
  int nPalNum = 0;
  int nBoxImage = 0;    // index into g_SystemSurface
  int nFrameThick = 0;
  int dwFramePalNum = 0;
  int nGlyphImage = 0;  // index into g_SystemSurface
};

class Font {
 public:
  Font() = default;
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  void Create(const char* szFace, int nWidth, int nHeight, int nFixedWidth, int nLineHeight, int nPalNum,
              DDSURFACEDATA* lpBoxImage, int nFrameThick, DWORD dwFramePalNum, DDSURFACEDATA* lpGlyphImage);
  // Releases the font objects and the work surface and leaves g_FontList; the Font is empty again.
  // Shut-down calls it before the display is closed (the destructor does it otherwise).
  void Destroy();

  int DrawString(DDSURFACEDATA* lpSD, int x, int y, const char* szText, int bNoGlyph);
  int DrawStringF(DDSURFACEDATA* lpSD, int x, int y, const char* szFormat, ...)
      __attribute__((format(printf, 5, 6)));
  void DrawStringBox(DDSURFACEDATA* lpSD, int x, int y, int nWidth, int nHeight);
  int DrawStringInBox(DDSURFACEDATA* lpSD, int x, int y, int nWidth, int nHeight, const char* szText, int nMargin);
  int DrawStringInBoxEx(DDSURFACEDATA* lpSD, int x, int y, int nWidth, int nHeight, const char* szText,
                        int nMargin);
  int DrawStringInBoxF(DDSURFACEDATA* lpSD, int x, int y, int nWidth, int nHeight, const char* szFormat, ...)
      __attribute__((format(printf, 7, 8)));
  // Draws the text's characters (DirectDraw into hdc, Direct3D through the sprite); the letters
  // a..z are left to DrawGlyphImages when bGlyph is set.
  void RenderLines(DDSURFACEDATA* lpSD, plat::HDC hdc, int x, int y, const char* szText, int bGlyph);
  int DrawGlyphImages(DDSURFACEDATA* lpSD, int x, int y, const char* szText);

  // The text's size in the fixed grid: widest line in characters x nFixedWidth, lines x nLineHeight.
  plat::SIZE GetTextExtent(const char* szText) const;
  // Measured by GDI (empty lines 20 pixels); 0 x 0 under Direct3D.
  plat::SIZE GetTextExtentGDI(plat::HDC hdc, const char* szText) const;

  // Direct3D: the D3DX objects after a device reset; DirectDraw: the work surface when lost.
  void RestoreFont();
  void OnLostDevice();

  int nSerial = 0;
  plat::HFONT hFont;
  plat::d3d::D3DXFontPtr lpFont;
  plat::d3d::D3DXSpritePtr lpSprite;
  const char* lpszFace = nullptr;
  int nWidth = 0;
  int nHeight = 0;
  int nFixedWidth = 0;  // 0 = proportional
  int nLineHeight = 0;
  int nPalNum = 0;
  DWORD dwColor = 0;    // Direct3D ARGB; DirectDraw a GDI colour
  int bCentreChars = 0;
  DDSURFACEDATA Work;
  DDSURFACEDATA* lpBoxImage = nullptr;
  int nFrameThick = 0;
  DWORD dwFramePalNum = 0;
  DDSURFACEDATA* lpGlyphImage = nullptr;
  int bGlyph = 0;

 private:
  int DrawStringWith(DDSURFACEDATA* lpSD, int x, int y, const char* szText, int bGlyphOn);
  plat::SIZE MeasureForDraw(const char* szText);
  bool Listed() const;
};

extern FONTDATA g_FontData[kFontCount];
extern Font g_Font[kFontCount];
extern DDSURFACEDATA g_NumberSurface[kFontCount];
// How the digit strips are made: no file, colour key on.
extern SYSBITMAPDATA g_NumberBitmap[kFontCount];
extern std::list<Font*> g_FontList;

// Font::Create for each table entry, with its box and glyph images from g_SystemSurface. 1.
int CreateFonts(Font* lpFonts, const FONTDATA* lpTable, int nCount);
// Digit strips: surface i is nFixedWidth x 10 by nLineHeight of font i, holding "0123456789". 1.
int CreateNumberSurfaces(DDSURFACEDATA* lpSurfaces, const SYSBITMAPDATA* lpBitmaps, int nCount, Font* lpFonts,
                         const FONTDATA* lpTable);
int DrawNumberDigits(DDSURFACEDATA* lpSD, Font* lpFont);

// ---- Shift-JIS text

// 1 when p[0] is a lead byte and p[1] a trail byte.
int IsDbcsPair(const char* p);
// Characters of the text: a double-byte pair counts one, line feeds are not counted.
int CountChars(const char* szText);
// Bytes before the first line feed or the end.
int LineLength(const char* szText);
