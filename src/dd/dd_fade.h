// Whole-screen fades to and from a colour, one step per call, and the palette blend they use at
// 8 bits.
//
// Each direction keeps an angle per back end (fade-out from 90 down to 0 degrees, fade-in from 0
// up to 90); the shown level is sin(angle). Direct3D lays a black quad of alpha 255 - 255 sin(a)
// over the back buffer; DirectDraw blends the palette at 8 bits, and at 16 and 32 bits mixes the
// picture saved on the first call (in g_DDWorkSurface) with the colour.
#pragma once
#include "dd/dd_types.h"

// One step; true on the call that finishes the fade (the angle is then back at its start).
// bEndNow jumps to the end state.
bool DDFadeOut(plat::PALETTEENTRY* lpPalette, int nFirst, int nLast, BYTE bRed, BYTE bGreen, BYTE bBlue,
               double dStep, const plat::PALETTEENTRY* lpSrcPalette, BYTE bEndNow);
bool DDFadeIn(plat::PALETTEENTRY* lpPalette, int nFirst, int nLast, BYTE bRed, BYTE bGreen, BYTE bBlue,
              double dStep, const plat::PALETTEENTRY* lpSrcPalette, BYTE bEndNow);

// DirectDraw: lpSD = lpSrc x nLevel / 256 + colour x (256 - nLevel) / 256 per channel (16 and 32
// bits); false when a surface cannot be locked.
bool DDFade_UnPal(DDSURFACEDATA* lpSD, int nLevel, BYTE bRed, BYTE bGreen, BYTE bBlue, DDSURFACEDATA* lpSrc);

// Entries nFirst..nLast of lpSrcPalette blended toward the colour into lpPalette: level 256 the
// source colours, 0 the colour; flags become 1.
void DDBlendPalette(plat::PALETTEENTRY* lpPalette, int nFirst, int nLast, int nLevel, BYTE bRed, BYTE bGreen,
                    BYTE bBlue, const plat::PALETTEENTRY* lpSrcPalette);
