// The stage's scenery around the game objects: backgrounds with parallax and automatic scrolling,
// the block map's two layers, the shown pictures, and the darkness around player 0's light; the
// release of the shown pictures and message texts when a stage is set up.
#include <algorithm>
#include <cstdint>

#include "base/logs.h"
#include "base/numeric.h"
#include "data/stage_data.h"
#include "dd/dd_blit.h"
#include "dd/dd_geometric_effects.h"
#include "dd/dd_restore.h"
#include "dd/dd_surface.h"
#include "objects/cell_drawing.h"
#include "objects/player.h"
#include "scene/record_drawing.h"
#include "stage/stage_scene.h"
#include "stage/stage_surfaces.h"

namespace {

constexpr int kScreenW = 640;
constexpr int kScreenH = 480;
constexpr int kCell = 32;
constexpr int kBlockRows = 16;
constexpr int kBlockColumns = 21;
constexpr int kFirstBackground = 55;
constexpr int kBackgroundSlots = 8;
constexpr int kMaxPieces = 1000;
constexpr DWORD kNoBackground = 16;
constexpr DWORD kDarkColour = 16;
constexpr DWORD kOpaque = 0;
constexpr DWORD kKeyed = 1;
constexpr int kShotGrid = 63;

bool DisplayOpen() { return static_cast<bool>(g_lpDeviceData) || static_cast<bool>(g_lpDD); }

// The picture of background i, or null when it has none to tile (beyond the eight slots, not
// loaded, or without size).
DDSURFACEDATA* BackgroundSurface(std::size_t i) {
  if (i >= kBackgroundSlots) return nullptr;
  DDSURFACEDATA* lpSD = &g_SystemSurface[kFirstBackground + static_cast<int>(i)];
  if (!lpSD->lpDT && !lpSD->lpDDS) return nullptr;
  if (lpSD->nWidth <= 0 || lpSD->nHeight <= 0) return nullptr;
  return lpSD;
}

// One axis of an auto-scroll offset: moved by the speed, then brought back inside the picture once.
void ScrollOffset(double& dOffset, double dSpeed, int nSize) {
  dOffset -= dSpeed;
  if (dOffset < 0) {
    dOffset += nSize;
  } else if (dOffset >= nSize) {
    dOffset -= nSize;
  }
}

// The source offset of a background along one axis: the auto-scroll offset, or the view position
// scaled by the parallax factor (p0 the view position as the factor path rounds it).
int BackgroundOffset(const cScrollAxis& axis, int bAuto, double dOffset, double dFactor, int p0) {
  if (bAuto) return TruncToInt(axis.m_dPos + dOffset - axis.m_nMargin * kCell);
  return TruncToInt(static_cast<double>(std::int64_t{p0} - std::int64_t{axis.m_nMargin} * kCell) * dFactor);
}

// The start point inside the picture of an offset: non-negative.
int TileStart(int nOffset, int nSize) {
  int n = nOffset % nSize;
  if (n < 0) n += nSize;
  return n;
}

// The screen covered by the picture from the source point (sx, sy); every later piece and row
// starts at source 0.
void TileScreen(DDSURFACEDATA* lpTarget, DDSURFACEDATA* lpSrc, int sx, int sy, DWORD dwFlags) {
  const int w = lpSrc->nWidth;
  const int h = lpSrc->nHeight;
  int y = 0;
  int srcY = sy;
  for (int row = 0; row < kMaxPieces && y < kScreenH; ++row) {
    const int nRowH = h - srcY;
    int x = 0;
    int srcX = sx;
    for (int piece = 0; piece < kMaxPieces && x < kScreenW; ++piece) {
      const int nPieceW = w - srcX;
      DDBlt(lpTarget, x, y, nPieceW, nRowH, lpSrc, srcX, srcY, dwFlags);
      x += nPieceW;
      srcX = 0;
    }
    y += nRowH;
    srcY = 0;
  }
}

}  // namespace

void cStageScene::ScrollBackgrounds() {
  cArray<cBackgroundData>& layers = g_StageData.m_vBackgrounds;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    cBackgroundData& layer = layers[i];
    const DDSURFACEDATA* lpPicture = BackgroundSurface(i);
    if (layer.m_bAutoX) ScrollOffset(layer.m_dOffsetX, layer.m_dSpeedX, lpPicture ? lpPicture->nWidth : 0);
    if (layer.m_bAutoY) ScrollOffset(layer.m_dOffsetY, layer.m_dSpeedY, lpPicture ? lpPicture->nHeight : 0);
  }
}

void cStageScene::DrawBackgrounds(DDSURFACEDATA* lpTarget, int nLayer) {
  const cArray<cBackgroundData>& layers = g_StageData.m_vBackgrounds;
  if (nLayer == 0 &&
      std::none_of(layers.begin(), layers.end(), [](const cBackgroundData& b) { return b.m_bShown != 0; })) {
    DDFillRect(lpTarget, 0, 0, kScreenW, kScreenH, kNoBackground);
    return;
  }
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const cBackgroundData& layer = layers[i];
    if (layer.m_nLayer != nLayer || !layer.m_bShown) continue;
    if (layer.m_bColorFill) {
      DDFillRect(lpTarget, 0, 0, kScreenW, kScreenH, static_cast<DWORD>(layer.m_nColor));
      continue;
    }
    const int x = BackgroundOffset(m_AxisX, layer.m_bAutoX, layer.m_dOffsetX, layer.m_dSpeedX,
                                   TruncToInt(m_AxisX.m_dPos + 0.5));
    const int y = BackgroundOffset(m_AxisY, layer.m_bAutoY, layer.m_dOffsetY, layer.m_dSpeedY,
                                   TruncToInt(m_AxisY.m_dPos));
    DDSURFACEDATA* lpSrc = BackgroundSurface(i);
    if (!lpSrc) continue;
    TileScreen(lpTarget, lpSrc, TileStart(x, lpSrc->nWidth), TileStart(y, lpSrc->nHeight), i == 0 ? kOpaque : kKeyed);
  }
}

void cStageScene::DrawBlocks(DDSURFACEDATA* lpTarget, int nLayer) {
  const int px = TruncToInt(m_AxisX.m_dPos);
  const int py = TruncToInt(m_AxisY.m_dPos);
  const int nCol0 = px / kCell;
  const int nRow0 = py / kCell;
  const int dx = px % kCell;
  const int dy = py % kCell;
  for (int r = 0; r < kBlockRows; ++r) {
    for (int c = 0; c < kBlockColumns; ++c) {
      cBlockCell* pCell = GetBlockCell(nCol0 + c, nRow0 + r);
      if (!pCell || pCell->m_nGraphicNumber == 0 || pCell->m_nFront != nLayer) continue;
      if (!CheckBlockConditions(*pCell) || pCell->m_bHidden) continue;
      CELLSEL cell;
      SelectGraphicCell(cell, CELL_USE_PLAIN, pCell->m_nGraphicKind, pCell->m_nGraphicNumber, pCell->m_nGraphicPattern,
                        nullptr, 0);
      DrawCell(*pCell, lpTarget, c * kCell - dx, r * kCell - dy, BLOCKPICTURE{cell.lpSrc, cell.nSrcX, cell.nSrcY});
    }
  }
}

void cStageScene::DrawPictures(DDSURFACEDATA* lpTarget, BYTE byLayer, int bNoAdvance) {
  auto picture = m_Pictures.begin();
  auto surface = g_PictureSurfaces.begin();
  auto record = g_PictureBitmaps.begin();
  while (picture != m_Pictures.end() && surface != g_PictureSurfaces.end() && record != g_PictureBitmaps.end()) {
    if (picture->m_nLayer == byLayer && picture->Draw(lpTarget, &*surface, bNoAdvance)) {
      DDReleaseSurface(&*surface);
      picture = m_Pictures.erase(picture);
      surface = g_PictureSurfaces.erase(surface);
      record = g_PictureBitmaps.erase(record);
      continue;
    }
    ++picture;
    ++surface;
    ++record;
  }
}

void cStageScene::CreateDarkness() {
  DDReleaseSurface(&m_DarkSurface);
  DDReleaseSurface(&m_LightSurface);
  const cPlayer* pPlayer = Player0();
  if (!DisplayOpen() || !pPlayer || pPlayer->m_Data.m_nSightShape == 0) return;
  CreateDarkness(&m_DarkSurface, &m_LightSurface);
}

void cStageScene::CreateDarkness(DDSURFACEDATA* lpDark, DDSURFACEDATA* lpLight) {
  DDReleaseSurface(lpDark);
  DDReleaseSurface(lpLight);
  const cPlayer* pPlayer = Player0();
  const int r = pPlayer ? std::max(pPlayer->m_nSight, 0) : 0;
  const int nShape = pPlayer ? pPlayer->m_Data.m_nSightShape : 0;
  // Both surfaces keep the transparent colour, so the hole cut into the dark one shows through.
  if (!DDCreateSurface(lpDark, kScreenW * 2 + 2 * r, kScreenH * 2 + 2 * r, 1, 0, 0, 0, 0)) {
    ExitOutOfMemory();
    return;
  }
  DDFill(lpDark, kDarkColour);
  if (r == 0) return;
  const int cx = lpDark->nWidth / 2;
  const int cy = lpDark->nHeight / 2;
  if (nShape == 1 || nShape == 2) {
    if (!DDCreateSurface(lpLight, 2 * r, 2 * r, 1, 0, 0, 0, 0)) {
      ExitOutOfMemory();
      return;
    }
    if (DDIsD3D()) {
      DDFillRectD3D(lpLight, 0, 0, 2 * r, 2 * r, g_lpDeviceData->dwTransparentTexel);
    } else {
      DDFillRect(lpLight, 0, 0, 2 * r, 2 * r, 0);
    }
    DDBltCircle(lpDark, cx, cy, r, r, r, 1, lpLight, r, r, kOpaque);
    return;
  }
  DDFillRect(lpDark, cx - r, cy - r, 2 * r, 2 * r, 0);
}

void cStageScene::ClearPictures() {
  DDReleaseSurfaceList(g_PictureSurfaces);
  g_PictureSurfaces.clear();
  g_PictureBitmaps.clear();
  m_Pictures.clear();
}

void cStageScene::ClearMessageSurfaces() {
  DDReleaseSurfaceList(g_MessageSurfaces);
  g_MessageSurfaces.clear();
  g_MessageBitmaps.clear();
}

void cStageScene::ReleaseShownSurfaces() {
  m_Messages.clear();
  m_Effects.clear();
  m_ScreenColor = SCREENCOLOR{};
  m_Modal.nLast = 0;
  ClearPictures();
  ClearMessageSurfaces();
}

void cStageScene::RebuildLostSurfaces() {
  DDSURFACEDATA* lpGrid = &g_SystemSurface[kShotGrid];
  DDSURFACEDATA* lpMirrored = &g_SystemSurface[kShotGrid + 1];
  if (DDIsContentLost(lpGrid) || DDIsContentLost(lpMirrored)) {
    RebuildHudTiles();
    DDClearContentLost(lpGrid);
    DDClearContentLost(lpMirrored);
  }
  if (DDIsContentLost(&m_DarkSurface) || DDIsContentLost(&m_LightSurface)) CreateDarkness();
}
