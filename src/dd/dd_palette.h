// The palette and the transparent colour: loading the palette picture, palette numbers as pixel
// values of the current mode, and the transparent colour in every form the two back ends use.
//
// A palette is 256 entries {red, green, blue, flags}. In DirectDraw 16-bit modes the entries hold
// the raw field values of the screen's layout (0..31 / 0..63); in every other mode 0..255.
#pragma once
#include "dd/dd_types.h"

inline constexpr int kPaletteSize = 256;

extern plat::PALETTEENTRY g_Palette[kPaletteSize];      // as loaded
extern plat::PALETTEENTRY g_PaletteWork[kPaletteSize];  // working copy (fades, cycling); shown at 8 bits

// The colour table of a BMP into lpPalette (flags 2 for entries 0-9 and 246-255, else 1); above
// 8 bits the colours are then read from the picture's pixels as the mode shows them; at 8 bits
// under DirectDraw the palette object takes them. False when the image cannot be loaded.
bool DDLoadPaletteFromFile(plat::PALETTEENTRY* lpPalette, const char* szFileName);

// The transparent colour from the top-left pixel of a picture (under Direct3D at 16 bits the
// colour bytes and the key are those of an 8-bit picture's colour-table entry 0; under DirectDraw
// at 16 bits only the pixel value is set); 1, or 0 when it cannot be loaded or locked.
int DDSetTransmit(const char* szFileName);
// The transparent colour from three bytes (not for DirectDraw 16 bits).
void DDSetTransmit(BYTE cbRed, BYTE cbGreen, BYTE cbBlue);
// 16 bits: replaces the stored red, green and blue of the transparent colour (the pixel value
// stays); under Direct3D at 16 bits the key colour follows them. Nothing without an open display.
void DDSetTransmitRgb(BYTE cbRed, BYTE cbGreen, BYTE cbBlue);

// The pixel or colour value of a palette number in the current mode (0 with a trace line for
// numbers above 255).
DWORD PalNumToRGB(DWORD dwPalNum);
// DirectDraw 16 bits: the pixel of a palette entry (which holds field values).
DWORD DDPaletteEntryToPixel16(const plat::PALETTEENTRY& entry);
