// Character drawing: the frame between base pattern and overlays, the look's graphic row, the
// drawing through the current character effect, the mark, the dying sequence and the gauges.
#include <climits>

#include "base/numeric.h"
#include "data/database.h"
#include "data/system_data.h"
#include "dd/dd_blit.h"
#include "objects/chara_base.h"
#include "objects/chara_effects.h"
#include "objects/player.h"
#include "scene/frame_palette.h"

namespace {

inline constexpr int kFrameRate = 60;
inline constexpr int kMarkSheet = 43;  // 44 for stretching
inline constexpr int kAccessorySheet = 49;
inline constexpr int kGaugeWidth = 50;

// A stored size factor of 0 counts as 1, so an unset factor means normal size.
int SizeFactorOf(const cCharaBase& c) { return c.m_Data.m_nSizeFactor == 0 ? 1 : c.m_Data.m_nSizeFactor; }

// The player keeps its own rounding of the screen rectangle.
void RefreshScreenPos(cCharaBase& c) {
  if (auto* pPlayer = dynamic_cast<cPlayer*>(&c)) {
    pPlayer->UpdateScreenPos();
  } else {
    // The qualified call skips virtual dispatch, so every character other than the player gets the
    // base class calculation.
    c.cGameObject::UpdateScreenPos();
  }
}

void DrawMarkCell(const cCharaBase& c, DDSURFACEDATA* lpSD) {
  // The sheet is filled column by column, 15 marks to a column: mark 17 lies at sx = 32, sy = 64.
  const int m = c.m_Data.m_nMarkNumber;
  const int sx = (m / 15) * 32, sy = (m % 15) * 32;
  if (SizeFactorOf(c) > 1) {
    DDBltStretch(lpSD, c.m_nScreenLeft, c.m_nScreenTop, c.m_nCellW, c.m_nCellH, &g_SystemSurface[kMarkSheet + 1], sx,
                 sy, c.m_nBaseCellW, c.m_nBaseCellH, 1);
  } else {
    DDBlt(lpSD, c.m_nScreenLeft, c.m_nScreenTop, 32, 32, &g_SystemSurface[kMarkSheet], sx, sy, 1);
  }
}

}  // namespace

// Steps the base pattern and the unpaused overlays, then picks the one frame to show. With
// bNoAdvance only the pick runs, so a held character keeps its frame.
int cCharaBase::StepAnime(int bNoAdvance) {
  if (!bNoAdvance) {
    m_Anim.NextFrame();
    for (auto it = m_Overlays.begin(); it != m_Overlays.end();) {
      if (it->bPaused) {
        ++it;
        continue;
      }
      if (it->anim.NextFrame() == ANIM_END) {
        // erase returns the following overlay, so the iterator must not be incremented as well.
        it = m_Overlays.erase(it);
        continue;
      }
      // The lead-in has no floor: it passes 0 and goes on into negative numbers, which the choice
      // below compares.
      it->nLeadIn -= 1;
      ++it;
    }
  }
  ANIMEOVERLAY* pChosen = nullptr;
  int b = INT_MAX;
  int f = 0;
  for (ANIMEOVERLAY& o : m_Overlays) {
    if (o.bPaused) continue;
    const int r = o.nLeadIn;
    // Traced with priority overlays at lead-ins 5, -3, -1: the first is taken with b = 5, the
    // second because -3 < 5, the third because both values are at or below 0, which sets f. From
    // then on only a value above b and not above 0 wins, so a following -2 changes nothing.
    if (f) {
      if (r <= 0 && b <= 0 && b < r) {
        pChosen = &o;
        b = r;
      }
    } else if (o.bPriority) {
      if (r <= 0 && b <= 0) {
        pChosen = &o;
        b = r;
        f = 1;
      } else if (r < b) {
        pChosen = &o;
        b = r;
      }
    } else if (pChosen == nullptr) {
      pChosen = &o;
      // A plain overlay is taken only when nothing is chosen yet. Leaving b at INT_MAX lets a
      // later priority overlay replace it.
      b = INT_MAX;
    }
  }
  return pChosen != nullptr ? pChosen->anim.GetFrame() : m_Anim.GetFrame();
}

int cCharaBase::GetGraphicNo(CELLSEL& cell) const {
  // Cleared before the early returns, so a reused cell cannot keep an old tint.
  cell.bTint = 0;
  cell.nTintColour = 0;
  cell.nTintOp = 0;
  int n = m_Data.m_nGraphicPattern;
  const cArray<cAnimeSet>& sets = g_Database.m_AnimeSet;
  const int nSet = m_Data.m_nAnimeSet;
  const cAnimeSet* pSet = nSet >= 0 && static_cast<std::size_t>(nSet) < sets.size() ? &sets[nSet] : nullptr;
  // Without a valid anime set there are no offsets to add, and the plain pattern number is the
  // row.
  if (pSet == nullptr) return n;
  // The offsets add up: a flying block character that is invincible gets all three.
  if (m_Data.m_nFlying) n += pSet->m_nGraphicOffset3;
  if (m_Data.m_bBlockChara) n += pSet->m_nGraphicOffset2;
  if (!m_Data.m_nInvincible) return n;
  n += pSet->m_nGraphicOffset1;
  const int nTint = m_Data.m_nInvincibleColor;
  if (DDIsD3D() && g_SystemData.m_bD3DPaletteSwap && nTint > 0 && nTint <= kColorFlashCount) {
    const COLORFLASHDATA& pair = g_ColorFlash[static_cast<std::size_t>(nTint)];
    cell.bTint = 1;
    // Packed as alpha, red, green, blue from the top byte down: 255, 16, 0, 0 gives 0xFF100000.
    cell.nTintColour = static_cast<int>((static_cast<DWORD>(pair.bAlpha) << 24) | (static_cast<DWORD>(pair.bRed) << 16) |
                                        (static_cast<DWORD>(pair.bGreen) << 8) | pair.bBlue);
    cell.nTintOp = pair.nColorOp;
  }
  return n;
}

void cCharaBase::Draw(DDSURFACEDATA* lpSD, int bNoAdvance) {
  const int nFrame = StepAnime(bNoAdvance);
  if (m_Data.m_bTransparent) {
    // An undrawn character still runs its effect, so the effect ends on time.
    AdvanceCharaEffect(bNoAdvance);
    return;
  }
  // The handlers and the mark read the screen rectangle, so it must be refreshed before they run.
  RefreshScreenPos(*this);
  CELLSEL cell;
  const int nRow = GetGraphicNo(cell);
  SelectGraphicCell(cell, CELL_USE_CHARA, m_Data.m_nGraphicKind, m_nGraphicId, nRow, this, nFrame);
  if (RunCharaEffect(*this, lpSD, cell, bNoAdvance, 1) == 1) m_CharaEffect.nId = 0;
  if (m_Data.m_nMarkDisplay == 1 && lpSD != nullptr) DrawMarkCell(*this, lpSD);
}

// Returns 1 once the dying character is finished. A nonzero faction is done when its effect ends,
// or at once without one; faction 0 first plays out its effect and then waits.
int cCharaBase::DrawDying(DDSURFACEDATA* lpSD, int bNoAdvance) {
  CELLSEL cell;
  const int nRow = GetGraphicNo(cell);
  SelectGraphicCell(cell, CELL_USE_CHARA, m_Data.m_nGraphicKind, m_nGraphicId, nRow, this, 0);
  if (m_nFaction != 0) {
    if (m_CharaEffect.nId == 0) return 1;
    if (RunCharaEffect(*this, lpSD, cell, bNoAdvance, 1) != 1) return 0;
    m_CharaEffect.nId = 0;
    return 1;
  }
  if (m_CharaEffect.nId != 0) {
    if (RunCharaEffect(*this, lpSD, cell, bNoAdvance, 1) == 1) m_CharaEffect.nId = 0;
    return 0;
  }
  if (bNoAdvance) return 0;
  m_nDyingFrames += 1;
  // The count starts on the call after the effect's end, and the 61st counted call returns 1. Held
  // frames do not count.
  return m_nDyingFrames > kFrameRate ? 1 : 0;
}

int cCharaBase::AdvanceCharaEffect(int bNoAdvance) {
  // An empty cell is enough, because with bDraw at 0 the handlers read only the effect.
  const CELLSEL cell;
  const int nResult = RunCharaEffect(*this, nullptr, cell, bNoAdvance, 0);
  if (nResult == 1) m_CharaEffect.nId = 0;
  return nResult;
}

void cCharaBase::DrawGauge(DDSURFACEDATA* lpSD, GAUGE& gauge, int bSP) {
  if (gauge.nFrames <= 0 || m_bDying) return;
  DDSURFACEDATA* lpSheet = &g_SystemSurface[kAccessorySheet];
  // Half of the 50-pixel gauge is taken off the cell's middle: left 100 and width 32 give x = 91.
  const int x = m_nScreenLeft + m_nCellW / 2 - 25;
  const int y = m_nScreenTop - (bSP ? 7 : 3);
  const int sx = bSP ? 64 : 0;
  const bool bTall = lpSheet->nHeight > 208;
  const int r = bTall ? 208 : 128;
  const int step = bTall ? 2 : 16;
  if (lpSD != nullptr) {
    DDBlt(lpSD, x, y, kGaugeWidth, 2, lpSheet, sx, r, 1);
    const int nBar = gauge.nBar;
    // A bar of 16 pixels or less uses a different sheet row from a longer one.
    DDBlt(lpSD, x, y, nBar, 2, lpSheet, sx, nBar <= 16 ? r + 2 * step : r + step, 1);
    // A positive dMove covers the bar's right end, a negative one continues past it: with a bar of
    // 30, 10 covers pixels 20 to 29 and -10 covers 30 to 39.
    if (gauge.dMove >= 0) {
      const int n = TruncToInt(gauge.dMove);
      DDBlt(lpSD, x + nBar - n, y, n, 2, lpSheet, sx + nBar - n, r + 4 * step, 1);
    } else {
      const int n = TruncToInt(-gauge.dMove);
      DDBlt(lpSD, x + nBar, y, n, 2, lpSheet, sx + nBar, r + 3 * step, 1);
    }
  }
  gauge.nFrames -= 1;
  // The countdown runs even without a surface. Below 60 remaining frames the moving part is
  // dropped and the bar stands still.
  if (gauge.nFrames < 60) {
    gauge.dMove = 0;
  } else {
    gauge.dMove -= gauge.dStep;
  }
}
