// Palette rotation and the 8-bit blend table.
//
// In an 8-bit palette mode colours cannot be mixed arithmetically, so the mixing blits look the
// result up in the blend table: 256 x 256 palette indices, the byte at a x 256 + b being the index
// that shows the half-and-half mix of palette colours a (the pixel already there) and b (the colour
// laid over it). The project supplies one table file per frame-colour variant.
#pragma once
#include "dd/dd_types.h"

inline constexpr int kBlendTableSize = 256 * 256;

// The program-wide blend table; loaded only in 8-bit DirectDraw mode.
extern BYTE g_BlendTable[kBlendTableSize];

// Copies all 256 entries of lpSrcPalette into lpPalette (the two may be the same array), then turns
// entries nFirst..nLast by nShift places: direction 0 upward (entry i goes to i + nShift, the top
// entries wrap to nFirst), direction 1 downward (entry nFirst + nShift comes to nFirst, the first
// entries wrap to the end); any other direction only copies. Only at 8 and 16 bits per pixel: at
// other depths lpPalette is left untouched. nShift lies in 0 .. nLast - nFirst + 1.
void DDRotatePalette(plat::PALETTEENTRY* lpPalette, int nFirst, int nLast, int nShift, int nDirection,
                     const plat::PALETTEENTRY* lpSrcPalette);

// Reads a blend table file (kBlendTableSize bytes, no header) into lpTable; a longer file gives its
// first kBlendTableSize bytes. Under Direct3D true at once, nothing read; false, the table
// unchanged, when the file cannot be opened or is shorter than the table.
bool DDLoadBlendTable(BYTE* lpTable, const char* szFileName);

// Direct3D: lays the colour (bRed, bGreen, bBlue) over lpSD, nAlpha (0..255) being the weight of
// the picture. The quad path covers the whole surface whatever the rectangle; while the virtual
// back buffer is on, the pixels of the rectangle are mixed by hand. Under DirectDraw only a trace
// line. Always 1.
int DDChangeColor(DDSURFACEDATA* lpSD, int x, int y, int nWidth, int nHeight, int nAlpha, BYTE bRed, BYTE bGreen,
                  BYTE bBlue);
// Copies the source rectangle tinted toward palette colour bPalNum of lpPalette by nLevel (1..4,
// above: the tint alone under Direct3D; DirectDraw: the number of halvings, or of blend-table
// look-ups at 8 bits). dwFlags 1 skips transparent source pixels. False only when a DirectDraw
// surface cannot be locked.
bool DDBltColorChange(DDSURFACEDATA* lpDst, int x, int y, int nWidth, int nHeight, DDSURFACEDATA* lpSrc, int sx,
                      int sy, DWORD dwFlags, const plat::PALETTEENTRY* lpPalette, const BYTE* lpTable, BYTE bPalNum,
                      int nLevel);
// Lays the source rectangle over the destination at half strength (8 bits: the blend table, with
// index 0 as the empty colour whatever the transparent index). False only when a DirectDraw
// surface cannot be locked.
bool DDBltTranslucent(DDSURFACEDATA* lpDst, int x, int y, int nWidth, int nHeight, DDSURFACEDATA* lpSrc, int sx,
                      int sy, DWORD dwFlags, const BYTE* lpTable);
