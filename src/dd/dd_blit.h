// Blits and fills: copying rectangles between surfaces and filling rectangles with a palette
// colour, on both back ends, and the small Direct3D drawing state (vertex colour, colour and alpha
// operations) that tinted and translucent blits use. Frames and digit strips are drawn with them.
//
// Blit flags: 0 opaque copy, 1 leave out the transparent colour (DirectDraw: the source colour
// key; Direct3D: alpha-0 texels made when the picture was loaded).
#pragma once
#include "dd/dd_types.h"

// The state carried by DDBltEx / DDBltWithState: draw colour, then colour operation.
struct DDSTATEPAIR {
  DWORD dwDrawColor = 0xFFFFFFFF;
  int nColorOp = 4;  // D3DTOP_MODULATE
};

// Copies nWidth x nHeight at (sx, sy) of lpSrc to (x, y) of lpSD, clipped on all four sides to
// both surfaces. The back end's result (DirectDraw: the blitter's HRESULT; Direct3D: 1 when drawn).
int DDBlt(DDSURFACEDATA* lpSD, int x, int y, int nWidth, int nHeight, DDSURFACEDATA* lpSrc, int sx, int sy,
          DWORD dwFlags);
// The source rectangle nSrcWidth x nSrcHeight scaled to nWidth x nHeight; under Direct3D a
// negative source width or height mirrors the picture.
int DDBltStretch(DDSURFACEDATA* lpSD, int x, int y, int nWidth, int nHeight, DDSURFACEDATA* lpSrc, int sx,
                 int sy, int nSrcWidth, int nSrcHeight, DWORD dwFlags);
// As DDBlt / DDBltStretch, drawn under Direct3D with the state's colour and colour operation
// (ignored under DirectDraw).
void DDBltEx(DDSURFACEDATA* lpSD, int x, int y, int nWidth, int nHeight, DDSURFACEDATA* lpSrc, int sx, int sy,
             DWORD dwFlags, const DDSTATEPAIR* lpState);
void DDBltWithState(DDSURFACEDATA* lpSD, int x, int y, int nWidth, int nHeight, DDSURFACEDATA* lpSrc, int sx,
                    int sy, int nSrcWidth, int nSrcHeight, DWORD dwFlags, const DDSTATEPAIR* lpState);

// Fills the rectangle (clipped to the surface) with the colour of palette number dwPalNum.
int DDFillRect(DDSURFACEDATA* lpSD, int x, int y, int nWidth, int nHeight, DWORD dwPalNum);
int DDFill(DDSURFACEDATA* lpSD, DWORD dwPalNum);
// Direct3D: fills with a 32-bit ARGB colour (alpha-blended; the transparent value clears).
int DDFillRectD3D(DDSURFACEDATA* lpSD, int x, int y, int nWidth, int nHeight, DWORD dwColor);

// The Direct3D blit state (nothing without a device record).
void DDSetDrawColor(DWORD dwColor);
void DDResetDrawColor();
void DDSetColorOp(int nOp);
void DDResetColorOp();
void DDResetAlphaOp();

// ---- Frames and digit strips

// An outline of thickness nThick inside the rectangle, in palette colour dwPalNum.
void DDDrawFrame(DDSURFACEDATA* lpSD, int x, int y, int nWidth, int nHeight, int nThick, DWORD dwPalNum);
// The top-left nWidth x nHeight of lpSrc copied opaquely to (x, y) with a frame just outside it.
void DDBltFramed(DDSURFACEDATA* lpSD, int x, int y, int nWidth, int nHeight, DDSURFACEDATA* lpSrc, int nThick,
                 DWORD dwPalNum);
// A non-negative decimal number from a row of digit cells 0..9 starting at (sx, sy), each
// nWidth x nHeight; pushed right (or centred) inside a field of nDigits cells; no leading zeros.
void DDDrawNumber(DDSURFACEDATA* lpSD, int x, int y, int nWidth, int nHeight, DDSURFACEDATA* lpSrc, int sx,
                  int sy, DWORD dwFlags, int nValue, int nDigits, int bCentre);
