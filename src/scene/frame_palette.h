// The frame's colours: the frame-colour palette of the 8-bit display, and the colour cycling run
// once per drawn frame (palette groups at 8 bits, the colour-flash table under Direct3D).
#pragma once
#include <array>

#include "platform/core/win_types.h"

// One colour-flash entry: the colour laid over a character and how (texture operation 7 add,
// 10 subtract).
struct COLORFLASHDATA {
  plat::BYTE bAlpha = 0;
  plat::BYTE bRed = 0;
  plat::BYTE bGreen = 0;
  plat::BYTE bBlue = 0;
  int nColorOp = 0;
};

inline constexpr int kColorFlashCount = 9;  // colour-flash numbers 1..9

// By colour-flash number; entry 0 is not used. Written every frame by CycleColors under Direct3D.
extern std::array<COLORFLASHDATA, kColorFlashCount + 1> g_ColorFlash;

// The cycling state, kept for the whole run and never reset.
struct COLORCYCLESTATE {
  std::array<int, kColorFlashCount + 1> nValue{};      // by colour-flash number: 0..255
  std::array<int, kColorFlashCount + 1> nDirection{};  // 0 rising, 1 falling
  int nPhase = 0;   // colour of entry 9: 0 red, 1 green, 2 blue, 3 yellow; advances at each turn at 0
  int nFrames = 0;  // 8-bit DirectDraw: frames since the last palette turn
};
extern COLORCYCLESTATE g_ColorCycle;

// 8-bit DirectDraw only (otherwise 1 at once): loads the blend table "bmp\hbt\hbtNN.dat" of the
// frame-colour number n (0..23) and the palette picture (system bitmap 0), rearranges palette
// entries 16..207 for the variant (below 12: turned down by 16 x n; from 12: every 16-entry block
// a copy of block n - 11), and shows the result. 0 on failure (an error box or a trace line).
int LoadFramePalette(int n);

// One frame of colour cycling. Direct3D: the colour-flash table from the counters, each counter
// then stepped by the system data's cycling step. 8-bit DirectDraw with cycling on: every sixth
// frame the eight groups 208..211 .. 236..239 of the working palette turn down by one entry.
void CycleColors();

// One step of a value bouncing between nLow and nHigh (direction 0 rising, 1 falling); at a turn the
// value keeps its last value inside the range. 1 exactly when it turned at nLow.
int PingPongStep(int* pValue, int* pDirection, int nStep, int nLow, int nHigh);
