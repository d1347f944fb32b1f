/*
 * Prepares the 8-bit palette for a frame colour and animates colours once per frame.
 * LoadFramePalette reads g_Palette afresh, rearranges it and copies it to g_PaletteWork; the
 * palette cycling then turns only the working copy, so g_Palette keeps the arrangement as loaded.
 * CycleColors picks one of two ways: the flash table under Direct3D, or the turning groups on an
 * 8-bit display. Both keep their counters in g_ColorCycle.
 */
#include "scene/frame_palette.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "base/logs.h"
#include "data/system_data.h"
#include "dd/dd_palette.h"
#include "dd/dd_palette_effects.h"
#include "dd/dd_system_bitmaps.h"

std::array<COLORFLASHDATA, kColorFlashCount + 1> g_ColorFlash{};
COLORCYCLESTATE g_ColorCycle;

namespace {

constexpr int kVariantFirst = 16;  // entries 16..207: twelve blocks of 16 for the frame colours
constexpr int kVariantLast = 207;
constexpr int kBlockSize = 16;
constexpr int kBlocks = 12;
constexpr int kShownEntries = 255;  // entry 255 of the display palette is left as it is

constexpr int kCycleFirst = 208;  // eight groups of four: 208..211 .. 236..239
constexpr int kCycleGroups = 8;
constexpr int kCycleGroupSize = 4;
constexpr int kCycleFrames = 6;

constexpr int kColorAdd = 7;        // D3DTOP_ADD
constexpr int kColorSubtract = 10;  // D3DTOP_SUBTRACT

// n below 12: entry 16 + 16 n comes to entry 16; from 12: block n - 11 in every block.
void ArrangeFramePalette(int n) {
  if (n < kBlocks) {
    DDRotatePalette(g_Palette, kVariantFirst, kVariantLast, kBlockSize * n, 1, g_Palette);
    return;
  }
  // The source block is also one of the twelve targets, so it is copied aside first. For n = 14
  // the source is 16 x 3 = 48, and entries 48..63 are written to 16..31, 32..47 and so on up to
  // 192..207.
  plat::PALETTEENTRY block[kBlockSize];
  const plat::PALETTEENTRY* src = g_Palette + kBlockSize * (n - (kBlocks - 1));
  std::copy(src, src + kBlockSize, block);
  for (int k = 0; k < kBlocks; ++k) std::copy(std::begin(block), std::end(block), g_Palette + kVariantFirst + kBlockSize * k);
}

// Channels not set here keep the 0 of COLORFLASHDATA's defaults. The quarter tint is an integer
// division: v = 200 gives 50.
COLORFLASHDATA FlashColor(int nEntry, int v) {
  const BYTE c = static_cast<BYTE>(v);
  const BYTE quarter = static_cast<BYTE>(v / 4);
  COLORFLASHDATA e;
  e.bAlpha = 255;
  e.nColorOp = kColorAdd;
  switch (nEntry) {
    case 1: e.bRed = e.bGreen = e.bBlue = c; break;
    case 2:
      e.bRed = e.bGreen = e.bBlue = c;
      e.nColorOp = kColorSubtract;
      break;
    case 3: e.bRed = c; break;
    case 4: e.bGreen = c; break;
    case 5: e.bBlue = c; break;
    case 6: e.bRed = e.bGreen = c; break;
    case 7:
      e.bRed = c;
      e.bBlue = quarter;
      break;
    case 8:
      e.bRed = quarter;
      e.bBlue = c;
      break;
    // Number 9 lands here; its colour depends on the phase, while its brightness follows its own
    // counter.
    default:
      switch (g_ColorCycle.nPhase) {
        case 0: e.bRed = c; break;
        case 1: e.bGreen = c; break;
        case 2: e.bBlue = c; break;
        default: e.bRed = e.bGreen = c; break;
      }
      break;
  }
  return e;
}

void StepColorFlash() {
  for (int k = 1; k <= kColorFlashCount; ++k) {
    // The entry is built before the counter steps, so the first frame shows value 0, and a phase
    // change below is seen from the next frame on.
    g_ColorFlash[k] = FlashColor(k, g_ColorCycle.nValue[k]);
    const int bTurnedAtLow =
        PingPongStep(&g_ColorCycle.nValue[k], &g_ColorCycle.nDirection[k], g_SystemData.m_nCycleStep, 0, 255);
    // The phase moves on at the low turn, where entry 9 is at its dimmest, so the change of hue is
    // least visible.
    if (k == kColorFlashCount && bTurnedAtLow) g_ColorCycle.nPhase = (g_ColorCycle.nPhase + 1) % 4;
  }
}

void StepPaletteCycle() {
  // Five calls only count; the sixth turns the groups and sets the count back to 0.
  if (++g_ColorCycle.nFrames < kCycleFrames) return;
  for (int g = 0; g < kCycleGroups; ++g) {
    const int nFirst = kCycleFirst + kCycleGroupSize * g;
    DDRotatePalette(g_PaletteWork, nFirst, nFirst + kCycleGroupSize - 1, 1, 1, g_PaletteWork);
  }
  // Only the 32 entries 208..239 are sent. Without a display palette the working copy still turns.
  if (g_lpDDPalette)
    g_lpDDPalette->SetEntries(0, kCycleFirst, kCycleGroups * kCycleGroupSize, g_PaletteWork + kCycleFirst);
  g_ColorCycle.nFrames = 0;
}

}  // namespace

int LoadFramePalette(int n) {
  // Other display modes use no palette, so this counts as success.
  if (!g_lpDD || g_DDState.nBpp != 8) return 1;
  std::string strTable;
  FormatString(strTable, "bmp\\hbt\\hbt%02d.dat", n);
  if (!DDLoadBlendTable(g_BlendTable, strTable.c_str())) {
    ErrorBoxF("%s の読み込みに失敗！", strTable.c_str());
    return 0;
  }
  if (!DDLoadPaletteFromFile(g_Palette, g_SystemBitmap[0].szFileName.c_str())) {
    DebugLog("DDLoadPaletteFromFile失敗");
    return 0;
  }
  // The arrangement works on g_Palette in place. Since the file is read again just before, a
  // second call does not pile one variant on top of another.
  ArrangeFramePalette(n);
  std::copy(std::begin(g_Palette), std::end(g_Palette), g_PaletteWork);
  if (g_lpDDPalette) g_lpDDPalette->SetEntries(0, 0, kShownEntries, g_PaletteWork);
  return 1;
}

void CycleColors() {
  if (DDIsD3D()) {
    StepColorFlash();
    return;
  }
  if (g_lpDD && g_SystemData.m_bPaletteCycle && g_DDState.nBpp == 8) StepPaletteCycle();
}

// A step that reaches or passes a limit is taken back, so the value stays put for one call while
// the direction flips. With step 10 over 0..255 it rises to 250, 260 is undone to 250, then it
// falls to 10, where 0 is undone to 10 and 1 is returned. A counter that started at 0 therefore
// does not come back to 0.
int PingPongStep(int* pValue, int* pDirection, int nStep, int nLow, int nHigh) {
  if (*pDirection == 0) {
    *pValue += nStep;
    if (*pValue >= nHigh) {
      *pValue -= nStep;
      *pDirection = 1;
    }
    return 0;
  }
  *pValue -= nStep;
  if (*pValue > nLow) return 0;
  *pValue += nStep;
  *pDirection = 0;
  return 1;
}
