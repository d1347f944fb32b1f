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

// Reads a blend table file (kBlendTableSize bytes, no header) into lpTable; a shorter file leaves
// the rest of the table as it was. Under Direct3D true at once, nothing read; false when the file
// cannot be opened.
bool DDLoadBlendTable(BYTE* lpTable, const char* szFileName);
