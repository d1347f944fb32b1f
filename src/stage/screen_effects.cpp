// Screen effects: the finished stage picture transformed for a while (moved, shaken, cut into
// strips, waved, blinking, rotated, seen through a circle, zoomed, bent through a lens, mosaic).
// Each handler draws the current state; unfrozen it also advances the run and reports its end.
#include <algorithm>
#include <cstdint>

#include "base/numeric.h"
#include "data/database.h"
#include "dd/dd_blit.h"
#include "dd/dd_device.h"
#include "dd/dd_filters.h"
#include "dd/dd_geometric_effects.h"
#include "stage/stage_scene.h"

namespace {

constexpr int kScreenW = 640;
constexpr int kScreenH = 480;
constexpr int kWorkSurface = 67;     // W: 640 x 480, colour-keyed
constexpr int kWorkSysSurface = 68;  // Ws: its system-memory partner
constexpr DWORD kClearColour = 16;
// The zoom value is a picture width in pixels: 640 times this factor gives 1, 1280 gives 2 and 320
// gives 0.5.
constexpr double kZoomPerPixel = 0.0015625;  // 1 / 640

using HANDLER = int (cStageScene::*)(int);
// Indexed by the definition's m_nKind, so the order of the entries fixes what each kind number
// does; moving one changes the effect that existing definitions select.
const HANDLER kHandlers[kScrEffectKinds] = {
    &cStageScene::ScreenEffectNone,   &cStageScene::ScreenEffectMove,   &cStageScene::ScreenEffectShakeX,
    &cStageScene::ScreenEffectShakeY, &cStageScene::ScreenEffectSplitX, &cStageScene::ScreenEffectSplitY,
    &cStageScene::ScreenEffectWaveX,  &cStageScene::ScreenEffectWaveY,  &cStageScene::ScreenEffectBlink,
    &cStageScene::ScreenEffectRotate, &cStageScene::ScreenEffectCircle, &cStageScene::ScreenEffectZoom,
    &cStageScene::ScreenEffectLens,   &cStageScene::ScreenEffectMosaic,
};

DDSURFACEDATA* Work() { return &g_SystemSurface[kWorkSurface]; }
DDSURFACEDATA* WorkSys() { return &g_SystemSurface[kWorkSysSurface]; }

// The finished picture into a work surface, then the screen cleared to palette entry 16.
void CopyAndClear(DDSURFACEDATA* lpWork) {
  // The copy has to come before the fill, because the back buffer holds the only finished picture
  // until then. The caller draws it back transformed, and whatever it leaves uncovered shows the
  // clear colour.
  DDBlt(lpWork, 0, 0, kScreenW, kScreenH, &BackBuffer, 0, 0, 0);
  DDFillRect(&BackBuffer, 0, 0, kScreenW, kScreenH, kClearColour);
}

// Parameter n (0..4) of the running definition.
int Param(const cScreenEffectRun& run, int n) { return run.pInfo ? run.pInfo->m_nParam[n] : 0; }
// A divisor from project data: below 1 counts as 1.
int Divisor(int n) { return n < 1 ? 1 : n; }

// The player's graphic centre on screen (the screen centre without a player).
void PlayerCentre(int& x, int& y) {
  // Circle, zoom and lens ask for this point again at each call, so their centre follows the
  // player while the effect runs.
  const cPlayer* pPlayer = Player0();
  if (!pPlayer) {
    x = kScreenW / 2;
    y = kScreenH / 2;
    return;
  }
  x = pPlayer->CenterX();
  y = pPlayer->CenterY();
}

// The half extent that reaches the far screen edge from a point.
int FarExtent(int v, int nSize) { return v >= nSize / 2 ? v : nSize - v; }

}  // namespace

// Picks the handler by kind and calls it on the picture already in the back buffer. A handler
// returns 0 while the effect goes on; any other value clears the effect number, which makes later
// calls return at once, and switches the virtual back buffer off.
void cStageScene::RunScreenEffect(int bFreeze) {
  if (m_ScreenEffect.nId == 0) return;
  // A missing definition becomes -1, which fails the range test below and so ends the effect
  // instead of indexing the table.
  const int nKind = m_ScreenEffect.pInfo ? m_ScreenEffect.pInfo->m_nKind : -1;
  // A kind without a handler ends as an effect that has run out.
  const int nEnded = nKind >= 0 && nKind < kScrEffectKinds ? (this->*kHandlers[nKind])(bFreeze) : 1;
  if (nEnded == 0) return;
  m_ScreenEffect.nId = 0;
  DDSetVirtualBackBuffer(0);
}

// Kind 0 changes nothing and never reports an end, so such an effect stays set until something
// else clears it.
int cStageScene::ScreenEffectNone(int /*bFreeze*/) { return 0; }

// Draws at the offset worked out by the previous call and then computes the next one, so a frozen
// frame repeats the same picture. The offset runs in a straight line from parameters 1 and 2 (x,
// y) to parameters 3 and 4.
int cStageScene::ScreenEffectMove(int bFreeze) {
  cScreenEffectRun& run = m_ScreenEffect;
  CopyAndClear(Work());
  DDBlt(&BackBuffer, run.nExtra1, run.nExtra2, kScreenW, kScreenH, Work(), 0, 0, 0);
  if (bFreeze) return 0;
  const int p0 = Param(run, 0);
  const double t = run.dCurrent;
  const double dTime = Divisor(p0);
  // The difference is taken in 64 bits because two int parameters of opposite sign can exceed the
  // int range. With parameter 1 at 0, parameter 3 at 100, a time of 50 and a current value of 25,
  // the x offset becomes 25 * 100 / 50 = 50.
  const double dSpanX = static_cast<double>(static_cast<std::int64_t>(Param(run, 3)) - Param(run, 1));
  const double dSpanY = static_cast<double>(static_cast<std::int64_t>(Param(run, 4)) - Param(run, 2));
  run.nExtra1 = TruncToInt(t * dSpanX / dTime + Param(run, 1));
  run.nExtra2 = TruncToInt(t * dSpanY / dTime + Param(run, 2));
  return run.StepScreenEffect(0, p0, run.dStep);
}

// The shake of either axis: value 2 swings between -p1 and p1, p2 full swings in the run time.
static int AdvanceShake(cScreenEffectRun& run) {
  const int p0 = Param(run, 0);
  const int p1 = Param(run, 1);
  // One full swing covers 4 * p1 pixels, and the run time p0 counts 6 steps per unit. With p0 10,
  // p1 8 and p2 5 the distance is 160 pixels over 60 steps, about 2.67 a step.
  const double d = static_cast<double>(static_cast<std::int64_t>(Param(run, 2)) * p1 * 4) /
                   static_cast<double>(static_cast<std::int64_t>(Divisor(p0)) * 6);
  // nExtra1 is the direction: nonzero moves toward -p1, zero toward p1. On reaching a limit the
  // value is set exactly to it, so overshoot does not carry into the way back.
  if (run.nExtra1) {
    run.dValue2 -= d;
    if (!(run.dValue2 > -p1)) {
      run.dValue2 = -p1;
      run.nExtra1 = 0;
    }
  } else {
    run.dValue2 += d;
    if (run.dValue2 >= p1) {
      run.dValue2 = p1;
      run.nExtra1 = 1;
    }
  }
  return run.StepScreenEffect(0, p0, run.dStep);
}

// Shows the present swing value and advances it afterwards, so a frozen frame holds the picture at
// its current offset.
int cStageScene::ScreenEffectShakeX(int bFreeze) {
  CopyAndClear(Work());
  DDBlt(&BackBuffer, TruncToInt(m_ScreenEffect.dValue2), 0, kScreenW, kScreenH, Work(), 0, 0, 0);
  return bFreeze ? 0 : AdvanceShake(m_ScreenEffect);
}

int cStageScene::ScreenEffectShakeY(int bFreeze) {
  CopyAndClear(Work());
  DDBlt(&BackBuffer, 0, TruncToInt(m_ScreenEffect.dValue2), kScreenW, kScreenH, Work(), 0, 0, 0);
  return bFreeze ? 0 : AdvanceShake(m_ScreenEffect);
}

// Strip size for p3 strips over a length: a remainder adds one pixel to every strip.
static int StripSize(int nLength, int p3) {
  // Rounding up makes the strips cover the whole length: 480 in 7 strips gives 68 with a
  // remainder, so 69. The result is at least 1, even with more strips than pixels.
  const int n = Divisor(p3);
  return nLength / n + (nLength % n != 0 ? 1 : 0);
}

// Shared by both split effects. bVertical cuts the 640 width into strips instead of the 480 height
// and is handed on to the blit, with the current value as the strips' shift in whole pixels.
static int SplitScreen(cScreenEffectRun& run, int bFreeze, int bVertical) {
  CopyAndClear(Work());
  const int nStrip = StripSize(bVertical ? kScreenW : kScreenH, Param(run, 3));
  DDBltSplit(&BackBuffer, 0, 0, kScreenW, kScreenH, nStrip, TruncToInt(run.dCurrent), Work(), 0, 0, 0, bVertical);
  return bFreeze ? 0 : run.StepScreenEffect(Param(run, 1), Param(run, 2), run.dStep);
}

int cStageScene::ScreenEffectSplitX(int bFreeze) { return SplitScreen(m_ScreenEffect, bFreeze, 0); }
int cStageScene::ScreenEffectSplitY(int bFreeze) { return SplitScreen(m_ScreenEffect, bFreeze, 1); }

static int WaveScreen(cScreenEffectRun& run, int bFreeze, int bVertical) {
  CopyAndClear(Work());
  DDBltWave(&BackBuffer, 0, 0, kScreenW, kScreenH, Param(run, 3), run.dCurrent, run.nCounter, Param(run, 4), Work(),
            0, 0, 0, bVertical);
  if (bFreeze) return 0;
  // The counter runs through 0..359 and gives the blit its phase. It moves only on unfrozen
  // frames, so the wave stands still during a freeze.
  if (++run.nCounter == 360) run.nCounter = 0;
  return run.StepScreenEffect(Param(run, 1), Param(run, 2), run.dStep);
}

int cStageScene::ScreenEffectWaveX(int bFreeze) { return WaveScreen(m_ScreenEffect, bFreeze, 0); }
int cStageScene::ScreenEffectWaveY(int bFreeze) { return WaveScreen(m_ScreenEffect, bFreeze, 1); }

// Alternates between the finished picture and one whose objects are covered by drawing the
// backgrounds again on top. nExtra2 at 0 is the covered phase and nExtra1 counts the calls within
// a phase.
int cStageScene::ScreenEffectBlink(int bFreeze) {
  cScreenEffectRun& run = m_ScreenEffect;
  if (run.nExtra2 == 0) {
    DrawBackgrounds(&BackBuffer, 0);
    DrawBackgrounds(&BackBuffer, 1);
  }
  if (bFreeze) return 0;
  // The test comes after the drawing and before the count. With parameter 1 at 3 and both counters
  // starting at 0, the first phase is drawn 4 times and the later ones 3 times each.
  if (run.nExtra1 >= Param(run, 1)) {
    run.nExtra1 = 0;
    run.nExtra2 = run.nExtra2 == 0 ? 1 : 0;
  }
  ++run.nExtra1;
  return run.StepScreenEffect(0, Param(run, 0), run.dStep);
}

int cStageScene::ScreenEffectRotate(int bFreeze) {
  cScreenEffectRun& run = m_ScreenEffect;
  CopyAndClear(WorkSys());
  // The picture turns about the screen centre (320, 240) by the current value cut to a whole
  // number; parts turned out of the corners leave the clear colour behind.
  DDBltRotate(&BackBuffer, kScreenW / 2, kScreenH / 2, kScreenW, kScreenH, kScreenW / 2, kScreenH / 2,
              TruncToInt(run.dCurrent), WorkSys(), 0, 0, 0);
  return bFreeze ? 0 : run.StepScreenEffect(Param(run, 1), Param(run, 2), run.dStep);
}

int cStageScene::ScreenEffectCircle(int bFreeze) {
  cScreenEffectRun& run = m_ScreenEffect;
  CopyAndClear(Work());
  int a = 0, b = 0;
  PlayerCentre(a, b);
  // The extents reach the farther screen edge from the player, so the area drawn covers the screen
  // wherever the centre is: at x 200 the half width is 440, at x 500 it is 500.
  DDBltCircle(&BackBuffer, a, b, FarExtent(a, kScreenW), FarExtent(b, kScreenH), TruncToInt(run.dCurrent),
              Param(run, 3), Work(), a, b, 0);
  return bFreeze ? 0 : run.StepScreenEffect(Param(run, 1), Param(run, 2), run.dStep);
}

// The left (top) edge of a zoomed source span around the player, kept inside the screen.
static int ZoomOrigin(int nCentre, double dSpan, int nSize) {
  // With centre 600 and span 320 the start is 440, whose end at 760 passes 640, so it moves back
  // to 320. With centre 100 it would be -60 and becomes 0.
  int n = TruncToInt(nCentre - dSpan * 0.5);
  if (n + TruncToInt(dSpan) >= nSize) {
    n = TruncToInt(nSize - dSpan);
  } else if (n < 0) {
    n = 0;
  }
  return n;
}

int cStageScene::ScreenEffectZoom(int bFreeze) {
  cScreenEffectRun& run = m_ScreenEffect;
  // The back buffer is copied without clearing, since an enlarged picture covers the whole screen;
  // only the reduced one needs the fill.
  DDBlt(WorkSys(), 0, 0, kScreenW, kScreenH, &BackBuffer, 0, 0, 0);
  const double z = run.dCurrent * kZoomPerPixel;
  // At 1 and above, a smaller part of the source is stretched over the screen: a current value of
  // 1280 takes 320 x 240 around the player. This test also keeps a zero factor out of the two
  // divisions.
  if (z >= 1) {
    const double w = kScreenW / z;
    const double h = kScreenH / z;
    int cx = 0, cy = 0;
    PlayerCentre(cx, cy);
    DDBltStretch(&BackBuffer, 0, 0, kScreenW, kScreenH, WorkSys(), ZoomOrigin(cx, w, kScreenW),
                 ZoomOrigin(cy, h, kScreenH), TruncToInt(w), TruncToInt(h), 1);
  } else {
    DDFillRect(&BackBuffer, 0, 0, kScreenW, kScreenH, kClearColour);
    const double w = z * kScreenW;
    const double h = z * kScreenH;
    // The reduced picture is centred on the screen, not on the player: factor 0.5 gives 320 x 240
    // at (160, 120).
    DDBltStretch(&BackBuffer, TruncToInt((kScreenW - w) * 0.5), TruncToInt((kScreenH - h) * 0.5), TruncToInt(w),
                 TruncToInt(h), WorkSys(), 0, 0, kScreenW, kScreenH, 1);
  }
  return bFreeze ? 0 : run.StepScreenEffect(Param(run, 1), Param(run, 2), run.dStep);
}

int cStageScene::ScreenEffectLens(int bFreeze) {
  cScreenEffectRun& run = m_ScreenEffect;
  int e = 0, c = 0;
  PlayerCentre(e, c);
  // The lens centre is the player plus the offsets in parameters 3 and 4, added in 64 bits so that
  // large values stop at the int limits.
  e = SaturateToInt(static_cast<std::int64_t>(e) + Param(run, 3));
  c = SaturateToInt(static_cast<std::int64_t>(c) + Param(run, 4));
  const int f = FarExtent(e, kScreenW);
  const int g = FarExtent(c, kScreenH);
  // The larger extent times the square root of 2 is the distance to the corner of a square around
  // the centre, so the radius reaches every screen corner. A centre of (320, 240) gives 320 *
  // 1.414, cut to 452.
  const int r = TruncToInt(std::max(f, g) * kSqrt2);
  const int nSide = SaturateToInt(static_cast<std::int64_t>(r) * (g_DDState.nBpp == 16 ? 4 : 2));
  // Zeroes a square of the lens's size first: side 904 for radius 452, or 1808 in 16-bit mode. The
  // picture is copied in afterwards; the other order would wipe it.
  DDFillRect(WorkSys(), 0, 0, nSide, nSide, 0);
  CopyAndClear(WorkSys());
  DDBltLens(&BackBuffer, e, c, r, TruncToInt(run.dCurrent), WorkSys(), e, c, 0);
  return bFreeze ? 0 : run.StepScreenEffect(Param(run, 1), Param(run, 2), run.dStep);
}

int cStageScene::ScreenEffectMosaic(int bFreeze) {
  cScreenEffectRun& run = m_ScreenEffect;
  CopyAndClear(WorkSys());
  // The current value, cut to a whole number, is the mosaic size. The source has to be the copy,
  // because the back buffer has been cleared by now.
  DDBltMosaic(&BackBuffer, 0, 0, kScreenW, kScreenH, TruncToInt(run.dCurrent), WorkSys(), 0, 0, 0);
  return bFreeze ? 0 : run.StepScreenEffect(Param(run, 1), Param(run, 2), run.dStep);
}
