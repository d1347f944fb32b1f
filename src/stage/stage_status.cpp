// The overlays at the end of a stage frame: the status bar, the remaining time with its warning
// sound, and the screen colour (the 8-bit palette under DirectDraw, an overlay under Direct3D).
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "base/frame_timer.h"
#include "base/numeric.h"
#include "data/stage_data.h"
#include "data/system_data.h"
#include "dd/dd_blit.h"
#include "dd/dd_fade.h"
#include "dd/dd_font.h"
#include "dd/dd_palette.h"
#include "dd/dd_palette_effects.h"
#include "objects/player.h"
#include "stage/stage_scene.h"

namespace {

// Indices into g_SystemSurface for the sheets drawn here; they must match the order in which the
// system surfaces are loaded.
constexpr int kStatusWindow = 46;
constexpr int kAccessory = 49;
constexpr int kWordSheet = 51;
// An item's meaning comes from its position in the configured list: 0 score, 1 stage score, 2 HP,
// 3 SP, 4 lives. Entries past the fifth are ignored.
constexpr int kStatusItems = 5;
constexpr int kItemHp = 2;
constexpr int kItemSp = 3;
constexpr int kItemLives = 4;
constexpr int kBarWidth = 50;
constexpr int kIcon = 16;
constexpr int kCharWidth = 16;
constexpr int kItemY = 3;
constexpr int kLivesInfinite = 999999;
constexpr int kWarningSound = 13;
constexpr DWORD kOpaque = 0;
constexpr DWORD kKeyed = 1;
constexpr int kNormalPicture = 255;

bool IsGauge(int i) { return i == kItemHp || i == kItemSp; }

// The label's room: its 16 x 16 icon, or its characters.
std::int64_t LabelWidth(const cStatusItem& item) {
  return item.m_bIcon ? kIcon : std::int64_t{CountChars(item.m_strLabel.c_str())} * kCharWidth;
}

std::int64_t ItemWidth(const cStatusItem& item, int i) {
  // A gauge's number takes no room of its own, since it is drawn over the bar.
  return LabelWidth(item) + (IsGauge(i) ? kBarWidth : std::int64_t{item.m_nDigits} * kCharWidth);
}

void DrawIcon(DDSURFACEDATA* lpTarget, int x, int i) {
  DDBlt(lpTarget, x, kItemY, kIcon, kIcon, &g_SystemSurface[kAccessory], kIcon * i, 32, kKeyed);
}

// The filled part of a gauge: value x 50 / maximum within 0..50, 0 without a maximum.
int GaugeFill(int nValue, int nMax) {
  if (nMax == 0) return 0;
  // The product is 64-bit so that a large value cannot overflow before the division. 30 of 80
  // gives 1500 / 80 = 18 pixels.
  const std::int64_t w = std::int64_t{nValue} * kBarWidth / nMax;
  return static_cast<int>(std::min<std::int64_t>(std::max<std::int64_t>(w, 0), kBarWidth));
}

// An HP or SP item: icon or label, then the bar with its filled part and, when asked, the number.
void DrawGauge(DDSURFACEDATA* lpTarget, int x, int i, const cStatusItem& item, int nValue, int nMax) {
  if (item.m_bIcon) {
    DrawIcon(lpTarget, x, i);
  } else if (!item.m_strLabel.empty()) {
    g_Font[1].DrawStringF(lpTarget, x, kItemY, "%s", item.m_strLabel.c_str());
  }
  const int bx = SaturateToInt(x + LabelWidth(item));
  const int sx = i == kItemHp ? 0 : 64;
  DDBlt(lpTarget, bx, kItemY, kBarWidth, 16, &g_SystemSurface[kAccessory], sx, 128, kKeyed);
  const int w = GaugeFill(nValue, nMax);
  // The fill changes to another row of the sheet at 16 pixels or fewer: 34 of 100 gives 17 and row
  // 144, 33 gives 16 and row 160.
  DDBlt(lpTarget, bx, kItemY, w, 16, &g_SystemSurface[kAccessory], sx, w > 16 ? 144 : 160, kKeyed);
  if (item.m_bShowNumber) g_Font[0].DrawStringF(lpTarget, bx, 6, "%d", nValue);
}

// A score or the lives: icon then the number, or label and number as one text.
void DrawCount(DDSURFACEDATA* lpTarget, int x, int i, const cStatusItem& item, int nValue) {
  const bool bInfinite = i == kItemLives && nValue == kLivesInfinite;
  if (item.m_bIcon) {
    DrawIcon(lpTarget, x, i);
    if (bInfinite) {
      g_Font[1].DrawStringF(lpTarget, x + kIcon, kItemY, "∞");
    } else {
      g_Font[1].DrawStringF(lpTarget, x + kIcon, kItemY, "%d", nValue);
    }
  } else if (bInfinite) {
    g_Font[1].DrawStringF(lpTarget, x, kItemY, "%s∞", item.m_strLabel.c_str());
  } else {
    g_Font[1].DrawStringF(lpTarget, x, kItemY, "%s%d", item.m_strLabel.c_str(), nValue);
  }
}

// Levels run from 0, the colour at full strength, to 255, the untouched picture.
int ClampLevel(int n) { return std::min(std::max(n, 0), kNormalPicture); }

// (integer)(255 - s), clamped.
int LevelOf(double s) { return ClampLevel(TruncToInt(255.0 - s)); }

// The return's value: from the saved value toward the normal picture over the frames.
int ReturnLevel(const SCREENCOLOR& sc) {
  if (sc.nFrames == 0) return kNormalPicture;
  // Starting from the saved value lets an interrupted change return without a jump: saved 55 at
  // count 30 of 60 gives 55 + 200 x 30 / 60 = 155.
  const std::int64_t v =
      std::int64_t{sc.nSavedValue} + (std::int64_t{kNormalPicture} - sc.nSavedValue) * sc.nCount / sc.nFrames;
  return static_cast<int>(std::min<std::int64_t>(std::max<std::int64_t>(v, 0), kNormalPicture));
}

// 8 bits: the working palette blended from the normal one toward the colour, then shown.
void ShowBlendedPalette(int nLevel, BYTE r, BYTE g, BYTE b) {
  // The normal palette is only read, so each step blends from the original colours and not from
  // the previous step's result.
  DDBlendPalette(g_PaletteWork, 0, kPaletteSize - 1, ClampLevel(nLevel), r, g, b, g_Palette);
  if (g_lpDDPalette) g_lpDDPalette->SetEntries(0, 0, kPaletteSize, g_PaletteWork);
}

void ShowNormalPalette() {
  std::copy(std::begin(g_Palette), std::end(g_Palette), g_PaletteWork);
  if (g_lpDDPalette) g_lpDDPalette->SetEntries(0, 0, kPaletteSize, g_PaletteWork);
}

void Overlay(int nLevel, BYTE r, BYTE g, BYTE b) {
  DDChangeColor(&BackBuffer, 0, 0, 640, 480, ClampLevel(nLevel), r, g, b);
}

// The end of one flash: counted, and the change stops after the last.
void EndFlash(SCREENCOLOR& sc) {
  sc.nCount = 0;
  // The count rises before the test, so a repeat of 3 stops after the third flash, and 0 or 1 both
  // give a single flash.
  if (++sc.nRepeatCount >= sc.nRepeat) sc.bRunning = 0;
}

}  // namespace

// Works in two passes: the first adds up the widths of the shown items, the second draws them with
// equal gaps. Both must use ItemWidth, or the spacing no longer fits what is drawn.
void cStageScene::DrawStatus(DDSURFACEDATA* lpTarget) {
  const cArray<cStatusItem>& items = g_SystemData.m_StatusItems;
  const int nItems = std::min(static_cast<int>(items.size()), kStatusItems);
  int n = 0;
  std::int64_t nSum = 0;
  for (int i = 0; i < nItems; ++i) {
    if (!items.At(i).m_bShow) continue;
    ++n;
    nSum += ItemWidth(items.At(i), i);
  }
  // With no item shown, even the bar's background is left out.
  if (n == 0) return;
  // n items have n + 1 gaps, counting both ends. Widths 100 and 138 leave 400, so the gap is 133
  // and the items start at 133 and 366. Items wider than 638 in total make the gap negative and
  // overlap.
  const std::int64_t nGap = (638 - nSum) / (n + 1);
  if (g_StageData.m_bShowStatus == 0) return;
  DDBlt(lpTarget, 0, 0, 640, 20, &g_SystemSurface[kStatusWindow], 0, 0, kOpaque);
  const cPlayer* pPlayer = Player0();
  std::int64_t x = nGap;
  for (int i = 0; i < nItems; ++i) {
    const cStatusItem& item = items.At(i);
    if (!item.m_bShow) continue;
    const int nx = SaturateToInt(x);
    switch (i) {
      case 0: DrawCount(lpTarget, nx, i, item, g_LiveProgress.m_nScore); break;
      case 1: DrawCount(lpTarget, nx, i, item, g_LiveProgress.m_nStageScore); break;
      case kItemHp:
        // Without a player both values are 0, which GaugeFill turns into an empty bar.
        DrawGauge(lpTarget, nx, i, item, pPlayer ? pPlayer->m_nHP : 0, pPlayer ? pPlayer->m_Data.m_nMaxHP : 0);
        break;
      case kItemSp:
        DrawGauge(lpTarget, nx, i, item, pPlayer ? pPlayer->m_nSP : 0, pPlayer ? pPlayer->m_Data.m_nMaxSP : 0);
        break;
      default: DrawCount(lpTarget, nx, i, item, g_LiveProgress.m_nLives); break;
    }
    x += ItemWidth(item, i) + nGap;
  }
}

void cStageScene::DrawTimeLimit(DDSURFACEDATA* lpTarget, int bSound) {
  if (m_bNoTimeLimit) return;
  DDDrawNumber(lpTarget, 272, 24, 32, 32, &g_SystemSurface[kWordSheet], 0, 160, kKeyed, m_nTimeLimit, 3, 1);
  // CountFrames comes before bSound, so it is called throughout the warning range even when the
  // sound is off. At 0 the warning is over.
  if (m_nTimeLimit > 0 && m_nTimeLimit <= g_StageData.m_nTimeWarning && CountFrames(2, 60) && bSound) {
    PlaySE(kWarningSound);
  }
}

void cStageScene::SetScreenColor(int nRed, int nGreen, int nBlue, int nStrength, int nMode, int nTime, int bFlash,
                                 int nFlashes) {
  SCREENCOLOR& sc = m_ScreenColor;
  // A return with nothing to undo is ignored. Direct3D keeps bRunning set while a colour is held,
  // but an 8-bit change stops running once its palette is set, so there bChanged is asked instead.
  if (nMode != 0) {
    if (DDIsD3D() && !sc.bRunning) return;
    if (!DDIsD3D() && g_DDState.nBpp == 8 && !sc.bChanged) return;
  }
  // The old state must be saved before the new one overwrites it: a return fades from the saved
  // value and takes its colour and strength back below.
  sc.bySavedRed = sc.byRed;
  sc.bySavedGreen = sc.byGreen;
  sc.bySavedBlue = sc.byBlue;
  sc.nSavedStrength = sc.nStrength;
  sc.nSavedValue = sc.nValue;
  sc.byRed = static_cast<unsigned char>(nRed);
  sc.byGreen = static_cast<unsigned char>(nGreen);
  sc.byBlue = static_cast<unsigned char>(nBlue);
  sc.nStrength = nStrength;
  sc.nMode = nMode;
  // A time of 10 becomes 60 frames; the product saturates instead of overflowing.
  sc.nFrames = SaturateToInt(std::int64_t{nTime} * 6);
  sc.bRepeat = bFlash;
  sc.nRepeat = nFlashes;
  sc.bRunning = 1;
  sc.nCount = sc.nRepeatCount = 0;
  if (nMode == 0) {
    sc.nValue = 0;
    sc.bChanged = 1;
  } else {
    sc.byRed = sc.bySavedRed;
    sc.byGreen = sc.bySavedGreen;
    sc.byBlue = sc.bySavedBlue;
    sc.nStrength = sc.nSavedStrength;
    sc.nValue = sc.nSavedValue;
  }
}

void cStageScene::UpdateScreenColor(int bFrozen) {
  SCREENCOLOR& sc = m_ScreenColor;
  if (!sc.bRunning) return;
  const double dRatio = sc.nFrames == 0 ? 1.0 : static_cast<double>(sc.nCount) / sc.nFrames;
  // Strength is a percentage, and 2.55 scales 100 to 255. Strength 80 at count 30 of 60 gives 0.5
  // x 80 x 2.55 = 102, so the level is 153.
  const double s = dRatio * sc.nStrength * 2.55;
  // Tested before the count rises, so the step where the count equals the frames is still
  // processed, and that step has the full ratio.
  const bool bEnded = sc.nCount >= sc.nFrames;
  if (!DDIsD3D()) {
    // A palette stays in force without being set again, so a frozen frame needs no work here.
    if (bFrozen) return;
    // Other colour depths have no palette to blend, so the change is dropped.
    if (g_DDState.nBpp != 8) {
      sc.bRunning = 0;
      return;
    }
    if (sc.bRepeat) {
      sc.nValue = LevelOf(s);
      ShowBlendedPalette(sc.nValue, sc.byRed, sc.byGreen, sc.byBlue);
      if (bEnded) {
        // A flash ends on the normal palette, replacing the full-strength blend just set.
        ShowNormalPalette();
        EndFlash(sc);
        return;
      }
    } else {
      const bool bReturn = sc.nMode != 0;
      sc.nValue = bReturn ? ReturnLevel(sc) : LevelOf(s);
      if (bReturn) {
        ShowBlendedPalette(sc.nValue, sc.bySavedRed, sc.bySavedGreen, sc.bySavedBlue);
      } else {
        ShowBlendedPalette(sc.nValue, sc.byRed, sc.byGreen, sc.byBlue);
      }
      if (bEnded) {
        // The palette keeps the last blend after the change stops, so the colour stays on screen.
        sc.bRunning = 0;
        return;
      }
    }
    ++sc.nCount;
    return;
  }
  if (sc.bRepeat) {
    if (bEnded) {
      // The closing step of a flash shows the normal picture instead of the full colour.
      Overlay(kNormalPicture, sc.byRed, sc.byGreen, sc.byBlue);
      if (!bFrozen) EndFlash(sc);
      return;
    }
    sc.nValue = LevelOf(s);
    Overlay(sc.nValue, sc.byRed, sc.byGreen, sc.byBlue);
  } else if (sc.nMode != 0) {
    sc.nValue = ReturnLevel(sc);
    Overlay(sc.nValue, sc.bySavedRed, sc.bySavedGreen, sc.bySavedBlue);
    if (bEnded) {
      if (!bFrozen) sc.bRunning = 0;
      return;
    }
  } else {
    sc.nValue = LevelOf(s);
    Overlay(sc.nValue, sc.byRed, sc.byGreen, sc.byBlue);
    if (bEnded) {
      // The overlay has to be drawn again each frame, so a reached colour stays running with its
      // count held at the end. Only strength 0, which shows nothing, may stop.
      if (!bFrozen && sc.nStrength == 0) sc.bRunning = 0;
      return;
    }
  }
  // Frozen frames still draw the overlay but do not move it on.
  if (!bFrozen) ++sc.nCount;
}

// Puts the normal palette back without touching m_ScreenColor, so a change that is still running
// blends again at its next update.
void cStageScene::SetPalette8() {
  if (DDIsD3D() || !g_lpDD || g_DDState.nBpp != 8) return;
  ShowNormalPalette();
}
