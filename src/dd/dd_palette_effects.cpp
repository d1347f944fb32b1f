#include "dd/dd_palette_effects.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dd/dd_palette.h"
#include "platform/fs/files.h"

BYTE g_BlendTable[kBlendTableSize];

void DDRotatePalette(plat::PALETTEENTRY* lpPalette, int nFirst, int nLast, int nShift, int nDirection,
                     const plat::PALETTEENTRY* lpSrcPalette) {
  const int nBpp = g_DDState.nBpp;
  if (nBpp != 8 && nBpp != 16) return;
  if (lpPalette != lpSrcPalette) std::memmove(lpPalette, lpSrcPalette, kPaletteSize * sizeof(plat::PALETTEENTRY));

  plat::PALETTEENTRY saved[kPaletteSize];
  const int nMoved = nLast - nFirst + 1 - nShift;  // entries that move without wrapping
  plat::PALETTEENTRY* const first = lpPalette + nFirst;
  if (nDirection == 0) {
    std::copy(first + nMoved, first + nMoved + nShift, saved);
    std::copy_backward(first, first + nMoved, first + nMoved + nShift);
    std::copy(saved, saved + nShift, first);
  } else if (nDirection == 1) {
    std::copy(first, first + nShift, saved);
    std::copy(first + nShift, first + nShift + nMoved, first);
    std::copy(saved, saved + nShift, first + nMoved);
  }
}

bool DDLoadBlendTable(BYTE* lpTable, const char* szFileName) {
  if (DDIsD3D()) return true;
  const plat::UniqueFile file = plat::OpenFile(szFileName, "rb");
  if (!file) return false;
  (void)std::fread(lpTable, 1, kBlendTableSize, file.get());
  return true;
}
