// The drawing of the object kinds: the player's box overlays and its light, the carried item's
// mark over a computer character, items, shots and swords.
#include <algorithm>

#include "data/database.h"
#include "data/system_data.h"
#include "dd/dd_blit.h"
#include "objects/cell_drawing.h"
#include "objects/chara.h"
#include "objects/item.h"
#include "objects/player.h"
#include "objects/shot.h"
#include "stage/stage_scene.h"
#include "stage/stage_surfaces.h"

namespace {

inline constexpr int kMarkSheet = 43;  // 44 for stretching
inline constexpr int kShotSheet = 20;  // 21 mirrored

// The size factor an object was scaled by.
int AppliedSize(const cGameObject& obj) { return obj.m_nBaseCellW > 0 ? obj.m_nCellW / obj.m_nBaseCellW : 1; }

}  // namespace

// Draws the overlays after the character, so they lie on top of it. Their positions and counters
// are updated even when there is no surface to draw on.
void cPlayer::Draw(DDSURFACEDATA* lpSD, int bNoAdvance) {
  cCharaBase::Draw(lpSD, bNoAdvance);
  const bool bPaletteColours = !DDIsD3D() && g_DDState.nBpp == 8 && g_SystemData.m_bPaletteCycle;
  for (BOXOVERLAY& o : m_BoxOverlays) {
    if (o.nDrawMode == 0) continue;
    o.nScreenX = m_nScreenLeft + m_nGraphicOffsetX;
    o.nScreenY = m_nScreenTop + m_nGraphicOffsetY;
    // Kinds 1 to 3 follow one of the player's boxes; other kinds stay at the corner of the
    // graphic.
    const HITBOX* pBox = o.nKind == 1 ? &m_HitBox : o.nKind == 2 ? &m_PickupBox : o.nKind == 3 ? &m_ShotBox : nullptr;
    if (pBox != nullptr) {
      o.nScreenX += pBox->nOffsetX;
      o.nScreenY += pBox->nOffsetY;
    }
    // With palette cycling in 8-bit mode the colour index stays fixed. Otherwise it steps through
    // four neighbouring values, eight calls each: nColor 100 runs from 100 to 103.
    const DWORD dwColor = static_cast<DWORD>(bPaletteColours ? o.nColor : o.nColor + (o.nCounter >> 3));
    if (lpSD != nullptr) {
      if (o.nDrawMode == 1) {
        DDFillRect(lpSD, o.nScreenX, o.nScreenY, o.nWidth, o.nHeight, dwColor);
      } else if (o.nDrawMode == 2) {
        DDDrawFrame(lpSD, o.nScreenX, o.nScreenY, o.nWidth, o.nHeight, 1, dwColor);
      }
    }
    o.nCounter = (o.nCounter + 1) % 32;
  }
}

// Copies a 640 x 480 window of the dark surface over the screen, chosen so that the surface's
// middle falls on the player's centre.
void cPlayer::DrawLight(DDSURFACEDATA* lpSD) {
  const int nShape = m_Data.m_nSightShape;
  if (lpSD == nullptr || nShape == 0) return;
  cStageScene* pScene = StageScene();
  if (pScene == nullptr) return;
  DDSURFACEDATA& dark = pScene->m_DarkSurface;
  // For a surface 1280 wide, a cell of 32 and a screen x of 304, h is 640 - 16 - 304 = 320, which
  // puts the middle at screen x 320.
  int h = (dark.nWidth >> 1) - (m_nCellW >> 1) - m_nScreenLeft;
  // Shapes 2 and 4 move the middle ahead of the player by the sight less half a cell. A smaller h
  // shifts the picture to the right.
  if (nShape == 2 || nShape == 4) h += GetDirSign() * (m_nCellW >> 1) - GetDirSign() * m_nSight;
  // The limits keep the window inside the surface, which must therefore measure at least 640 x
  // 480.
  h = std::max(h, 0);
  h = std::min(h, dark.nWidth - 640);
  int v = (dark.nHeight >> 1) - (m_nCellH >> 1) - m_nScreenTop;
  v = std::max(v, 0);
  v = std::min(v, dark.nHeight - 480);
  DDBlt(lpSD, 0, 0, 640, 480, &dark, h, v, 1);
}

// Blinks the carried item's mark: of every 96 counted calls the last 32 can draw it. The counter
// stands still while the mark is off screen, transparent or not wanted.
void cChara::DrawMark(DDSURFACEDATA* lpSD) {
  const cItem* pItem = GetCarriedItem();
  if (pItem == nullptr || pItem->m_Data.m_nMarkDisplay != 1 || !m_bOnScreen) return;
  if (m_Data.m_bTransparent || pItem->m_Data.m_bTransparent) return;
  m_nMarkBlink += 1;
  if (m_nMarkBlink >= 96) {
    m_nMarkBlink = 0;
    return;
  }
  if (m_nMarkBlink < 64 || lpSD == nullptr) return;
  // Centres a mark of half the item's size above the character: with cells of 32, x is left + 16 -
  // 8 and y is 16 above the top.
  const int x = m_nScreenLeft + m_nCellW / 2 - pItem->m_nCellW / 4;
  const int y = m_nScreenTop - pItem->m_nCellH / 2;
  // The frame is read from a copy, which leaves the carried item's own animation untouched.
  cAnimPattern anim = pItem->m_Anim;
  DrawCellIcon(lpSD, x, y, pItem->m_Data.m_nGraphicKind, pItem->m_nGraphicId, anim.GetFrame());
}

void cItem::Draw(DDSURFACEDATA* lpSD, int bNoAdvance) {
  if (m_Data.m_bTransparent) return;
  // Advanced before the surface test, so the animation keeps its pace when nothing is drawn; a
  // transparent item stands still.
  const int nFrame = bNoAdvance ? m_Anim.GetFrame() : m_Anim.NextFrame();
  if (lpSD == nullptr) return;
  CELLSEL cell;
  SelectGraphicCell(cell, CELL_USE_ITEM, m_Data.m_nGraphicKind, m_nGraphicId, m_Data.m_nGraphicPattern, this, nFrame);
  const int nSize = AppliedSize(*this);
  if (cell.lpSrc != nullptr) {
    // A picture that already has its own scale is stretched only if that differs from the item's
    // size. At size 2, a scale of 2 is copied directly and a scale of 1 is stretched.
    const bool bStretch = cell.bPictureScale ? nSize != cell.nScale : nSize > 1;
    if (bStretch) {
      DDBltStretch(lpSD, m_nScreenLeft, m_nScreenTop, m_nCellW, m_nCellH, cell.lpSrcD3D, cell.nSrcX, cell.nSrcY,
                   m_nBaseCellW * cell.nScale, m_nBaseCellH * cell.nScale, 1);
    } else {
      DDBlt(lpSD, m_nScreenLeft, m_nScreenTop, m_nCellW, m_nCellH, cell.lpSrc, cell.nSrcX, cell.nSrcY, 1);
    }
  }
  if (m_Data.m_nMarkDisplay != 1) return;
  const int m = m_Data.m_nMarkNumber;
  // The sheet holds 15 marks per column, so number 17 lies at (32, 64).
  const int sx = (m / 15) * 32, sy = (m % 15) * 32;
  if (nSize <= 1) {
    DDBlt(lpSD, m_nScreenLeft, m_nScreenTop, 32, 32, &g_SystemSurface[kMarkSheet], sx, sy, 1);
  } else {
    DDBltStretch(lpSD, m_nScreenLeft, m_nScreenTop, m_nCellW, m_nCellH, &g_SystemSurface[kMarkSheet + 1], sx, sy,
                 m_nBaseCellW, m_nBaseCellH, 1);
  }
}

void cShot::Draw(DDSURFACEDATA* lpSD, int bNoAdvance) {
  if (m_LaunchParams.m_bHidden) return;
  const int nFacing = m_nFacing != 0 ? 1 : 0;
  const bool bStretch = AppliedSize(*this) > 1;
  // Shots animate through m_Anim; swords take the frame that m_nSwordFrame already names, and
  // nothing here advances it.
  if (m_bIsShot) {
    const int nFrame = bNoAdvance ? m_Anim.GetFrame() : m_Anim.NextFrame();
    if (lpSD == nullptr) return;
    DDSURFACEDATA* lpSheet = &g_SystemSurface[SelectShotSheet(kShotSheet + nFacing, bStretch ? 1 : 0)];
    // Each graphic has two frames side by side, with 30 graphics to a column. Graphic 31 in frame
    // 1 lies at (48, 16).
    const int sx = (nFrame + (m_nGraphicId / 30) * 2) * 16;
    const int sy = (m_nGraphicId % 30) * 16;
    if (bStretch) {
      DDBltStretch(lpSD, m_nScreenLeft, m_nScreenTop, m_nCellW, m_nCellH, lpSheet, sx, sy, m_nBaseCellW, m_nBaseCellH,
                   1);
    } else {
      DDBlt(lpSD, m_nScreenLeft, m_nScreenTop, m_nCellW, m_nCellH, lpSheet, sx, sy, 1);
    }
    return;
  }
  if (lpSD == nullptr) return;
  const int nType = m_LaunchParams.m_nOrbit;
  const cArray<cSwordType>& types = g_Database.m_SwordType;
  // For a sword m_nOrbit is the index of its type. Type, frame and surface are each checked, and a
  // sword outside its tables is not drawn.
  if (nType < 0 || static_cast<std::size_t>(nType) >= types.size()) return;
  const cArray<cSwordFrame>& frames = types[static_cast<std::size_t>(nType)].m_Frames;
  if (m_nSwordFrame < 0 || static_cast<std::size_t>(m_nSwordFrame) >= frames.size()) return;
  const cSwordFrame& frame = frames[static_cast<std::size_t>(m_nSwordFrame)];
  // Every type owns four surfaces: the two facings, then the same two for stretching. Type 3 with
  // facing 1, stretched, is 12 + 1 + 2 = 15.
  const std::size_t nSurface = static_cast<std::size_t>(nType) * 4 + static_cast<std::size_t>(nFacing) + (bStretch ? 2 : 0);
  if (nSurface >= g_SwordSurfaces.size()) return;
  DDSURFACEDATA* lpSheet = &g_SwordSurfaces[nSurface];
  if (bStretch) {
    DDBltStretch(lpSD, m_nScreenLeft, m_nScreenTop, m_nCellW, m_nCellH, lpSheet, frame.m_nSrcX, frame.m_nSrcY,
                 m_nBaseCellW, m_nBaseCellH, 1);
  } else {
    DDBlt(lpSD, m_nScreenLeft, m_nScreenTop, m_nCellW, m_nCellH, lpSheet, frame.m_nSrcX, frame.m_nSrcY, 1);
  }
}
