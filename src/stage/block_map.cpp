// The block map and the block tests of the stage: the map built from the stage record, the probes
// that pick one cell along an edge of an object, the side, ceiling and floor tests with their
// after-push forms, the screen walls of the player and the place test of a summon.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "base/numeric.h"
#include "objects/chara_base.h"
#include "stage/stage_scene.h"

namespace {

// The size factor a probe takes: the character definition's, below 1 counted as 1 (a probe at 0
// would divide by zero and one below 0 would take no sample); other objects are of size 1.
int ProbeSizeFactor(const cGameObject& obj) {
  const auto* pChara = dynamic_cast<const cCharaBase*>(&obj);
  const int nFactor = pChara ? pChara->m_Data.m_nSizeFactor : 1;
  return nFactor < 1 ? 1 : nFactor;
}

// The kind of a map cell for a team, compared as a signed byte.
int CellKind(int nIndex, int nTeam) { return static_cast<signed char>(g_BlockMap.At(nIndex).GetHitKind(nTeam)); }

// The mode matters here for objects without gravity: mode 0 skips the block tests, mode 1 makes
// the combined tests begin with right and floor, and mode 2 dies on a block that would stop the
// object.
bool PassesBlocks(const cGameObject& obj) { return obj.m_bNoGravity && obj.m_nBlockMode == 0; }
bool DiesOnBlocks(const cGameObject& obj) { return obj.m_bNoGravity && obj.m_nBlockMode == 2; }
bool Stops(int nKind, const cGameObject& obj) {
  return nKind == BLOCK_HIT_SOLID || (nKind == BLOCK_HIT_DEADLY && obj.m_nFaction == 1);
}
bool Kills(int nKind, const cGameObject& obj) { return nKind == BLOCK_HIT_DEADLY && obj.m_nFaction != 1; }

// A map index in 64 bits; one outside the int range is -1 (the checked map reports it).
int MapIndex(int nShift, long long nCol, long long nRow) {
  // The shift stands for the row length as a power of two: with shift 5, column 3 of row 2 is 3 +
  // 2 * 32 = 67.
  const long long nIndex = nCol + nRow * (1LL << nShift);
  return nIndex < INT_MIN || nIndex > INT_MAX ? -1 : static_cast<int>(nIndex);
}

}  // namespace

void cStageScene::BuildBlockMap(const cStageData& stage) {
  const int nRows = m_AxisY.m_nCells;
  g_BlockMap.clear();
  g_BlockMap.resize(static_cast<std::size_t>(m_AxisX.m_nPitch) * static_cast<std::size_t>(nRows));
  for (cBlockCell& cell : g_BlockMap) {
    cell.m_nGraphicNumber = 0;
    cell.m_nHitKind = BLOCK_HIT_NONE;
    cell.m_bFixed = 0;
  }
  // A placement outside the map is left out: cell 0 stays the empty cell the probes fall back on.
  for (const cBlockData& block : stage.m_vBlocks) {
    // Stage coordinates are moved 10 cells in from the left and the top of the map, so a placement
    // at -10 still has a cell. With shift 5 a block at 0, 0 lands on 10 + 10 * 32 = 330.
    const int nCell = MapIndex(m_AxisX.m_nShift, block.m_nX + 10, block.m_nY + 10);
    if (nCell < 0 || static_cast<std::size_t>(nCell) >= g_BlockMap.size()) continue;
    // The assignment goes through the base reference and so overwrites the cBlockData part alone.
    // When two placements share a cell, the later one in m_vBlocks wins.
    static_cast<cBlockData&>(g_BlockMap[static_cast<std::size_t>(nCell)]) = block;
  }
}

// Probes.

namespace {

// The sample with the highest kind; among equal kinds the one nearest the middle (a strictly
// smaller distance replaces an earlier one, so equal distances keep the first).
struct cStrongestNearMiddle {
  // m_bAny lets the first sample in whatever its kind, since a kind read as a signed byte can be
  // negative. Of three samples of one kind at distances 31, 0 and 31 the second one stays.
  void Offer(int nIndex, int nKind, long long nDist) {
    if (!m_bAny || nKind > m_nKind || (nKind == m_nKind && nDist < m_nDist)) {
      m_bAny = true;
      m_nIndex = nIndex;
      m_nKind = nKind;
      m_nDist = nDist;
    }
  }
  bool m_bAny = false;
  int m_nIndex = 0;
  int m_nKind = 0;
  long long m_nDist = 0;
};

}  // namespace

// Samples the edge size factor + 1 times from its start, at steps of the base hit size less one,
// and returns the cell with the numerically highest kind. A vertical edge keeps the first of equal
// kinds, a horizontal one the nearest to the middle. With factor 2 and a base width of 32, an edge
// from x 100 to 163 is sampled at 100, 131 and 162, in columns 3, 4 and 5.
int cStageScene::ProbeBlockEdge(const cGameObject& obj, int x1, int y1, int x2, int y2) {
  const int n = ProbeSizeFactor(obj) + 1;
  if (x1 == x2) {
    const long long nCol = x1 >> 5;
    int nBest = 0, nBestKind = 0;
    for (int k = 0; k < n; ++k) {
      const long long y = y1 + static_cast<long long>(k) * (obj.m_nBaseHitH - 1);
      const int nIndex = MapIndex(m_AxisX.m_nShift, nCol, y >> 5);
      const int nKind = CellKind(nIndex, obj.m_nTeam);
      if (k == 0 || nKind > nBestKind) {
        nBest = nIndex;
        nBestKind = nKind;
      }
    }
    return nBest;
  }
  // A slanted edge is not sampled and gives cell 0, the empty cell.
  if (y1 != y2) return 0;
  const long long nRow = y1 >> 5;
  const long long nMid = (static_cast<long long>(x1) + x2) >> 1;
  cStrongestNearMiddle best;
  for (int k = 0; k < n; ++k) {
    const long long x = x1 + static_cast<long long>(k) * (obj.m_nBaseHitW - 1);
    const int nIndex = MapIndex(m_AxisX.m_nShift, x >> 5, nRow);
    best.Offer(nIndex, CellKind(nIndex, obj.m_nTeam), std::llabs(x - nMid));
  }
  return best.m_nIndex;
}

// Picks the floor cell over the current hit width, where ProbeBlockEdge steps by the base width.
// The count is odd, so one sample falls near the centre: factors 1 and 2 take 3 samples, 3 and 4
// take 5. The divisor is therefore at least 2.
int cStageScene::ProbeBlockSpan(const cGameObject& obj) {
  const int nFactor = ProbeSizeFactor(obj);
  const int nCount = (nFactor & 1) ? nFactor + 2 : nFactor + 1;
  const int nStep = obj.m_nHitW / (nCount - 1);
  const long long nLeft = TruncToInt(obj.m_dX);
  const long long nRight = TruncToInt(obj.m_dRight);
  const long long nRow = TruncToInt(obj.m_dBottom) >> 5;
  const long long nMid = (nLeft + nRight) >> 1;
  cStrongestNearMiddle best;
  for (int k = 0; k < nCount; ++k) {
    // The last sample is the right edge itself, because the truncated step can stop short: a width
    // of 63 with 5 samples steps by 15, and four steps reach 60.
    const long long x = k == nCount - 1 ? nRight : nLeft + static_cast<long long>(k) * nStep;
    const int nIndex = MapIndex(m_AxisX.m_nShift, x >> 5, nRow);
    best.Offer(nIndex, CellKind(nIndex, obj.m_nTeam), std::llabs(x - nMid));
  }
  return best.m_nIndex;
}

int cStageScene::ProbeBlockCorners(int nColLeft, int nRowTop, int nColRight, int nRowBottom, int nTeam) {
  const int nShift = m_AxisX.m_nShift;
  const int corners[4] = {MapIndex(nShift, nColLeft, nRowTop), MapIndex(nShift, nColRight, nRowTop),
                          MapIndex(nShift, nColLeft, nRowBottom), MapIndex(nShift, nColRight, nRowBottom)};
  int nBest = corners[0];
  int nBestKind = CellKind(nBest, nTeam);
  for (int i = 1; i < 4; ++i) {
    const int nKind = CellKind(corners[i], nTeam);
    if (nKind > nBestKind) {
      nBest = corners[i];
      nBestKind = nKind;
    }
  }
  return nBest;
}

// The objects core lands the object and bumps its head itself; the log records the triggers they
// fire.
namespace {
void LandOnBlockLogged(cStageScene& scene, cCharaBase& obj) {
  obj.LandOnBlock();
  scene.LogCall("trigger", obj.m_nSerial, TRIGGER_TOUCH_BLOCK);
  scene.LogCall("trigger", obj.m_nSerial, TRIGGER_TOUCH_BLOCK_VERTICAL);
  scene.LogCall("trigger", obj.m_nSerial, TRIGGER_LAND);
}
void HitCeilingLogged(cStageScene& scene, cCharaBase& obj) {
  obj.HitCeiling();
  scene.LogCall("trigger", obj.m_nSerial, TRIGGER_TOUCH_BLOCK);
  scene.LogCall("trigger", obj.m_nSerial, TRIGGER_TOUCH_BLOCK_VERTICAL);
  scene.LogCall("trigger", obj.m_nSerial, TRIGGER_TOUCH_CEILING);
}
}  // namespace

// Side tests.

int cStageScene::TestBlockLeft(cCharaBase& obj) {
  if (PassesBlocks(obj)) return 0;
  const int x = TruncToInt(obj.m_dX);
  const int nKind = CellKind(ProbeBlockEdge(obj, x, TruncToInt(obj.m_dY), x, TruncToInt(obj.m_dBottom)), obj.m_nTeam);
  // A 2 tells the caller that the object dies, and is returned before its position or a hit flag
  // changes. A 0 means that it lives, pushed or not.
  if (Kills(nKind, obj)) return 2;
  if (!Stops(nKind, obj)) return 0;
  if (DiesOnBlocks(obj)) return 2;
  obj.m_bHitLeft = 1;
  // Pushes the object right to the start of the next cell: x = 100 is 4 into its cell, so 28 is
  // added and the edge comes to 128.
  obj.m_dX += 32 - (x & 31);
  obj.m_dAddX = 0;
  obj.FitX();
  obj.m_nLastBlockSide = 0;
  FireTrigger(obj, 9);
  FireTrigger(obj, 10);
  FireTrigger(obj, 11);
  return 0;
}

int cStageScene::TestBlockRight(cCharaBase& obj) {
  if (PassesBlocks(obj)) return 0;
  const int nRight = TruncToInt(obj.m_dRight);
  const int nKind =
      CellKind(ProbeBlockEdge(obj, nRight, TruncToInt(obj.m_dY), nRight, TruncToInt(obj.m_dBottom)), obj.m_nTeam);
  if (Kills(nKind, obj)) return 2;
  if (!Stops(nKind, obj)) return 0;
  if (DiesOnBlocks(obj)) return 2;
  obj.m_bHitRight = 1;
  obj.m_dAddX = 0;
  // Pushes the object left until its right edge is on the last pixel of the cell before: 164 is 4
  // into its cell, so 5 is subtracted and the edge comes to 159.
  obj.m_dX -= (nRight & 31) + 1;
  obj.FitX();
  obj.m_nLastBlockSide = 1;
  FireTrigger(obj, 9);
  FireTrigger(obj, 10);
  FireTrigger(obj, 12);
  return 0;
}

int cStageScene::TestBlocksX(cCharaBase& obj) {
  // The side the object moves towards is tested first, and the second test works from the position
  // the first one has corrected. Standing still is handled like moving left; a death in the first
  // test skips the second.
  if ((obj.m_bNoGravity && obj.m_nBlockMode == 1) || obj.m_dVX > 0) {
    const int nResult = TestBlockRight(obj);
    return nResult != 0 ? nResult : TestBlockLeft(obj);
  }
  const int nResult = TestBlockLeft(obj);
  return nResult != 0 ? nResult : TestBlockRight(obj);
}

int cStageScene::TestBlocksXAfterPush(cCharaBase& obj) {
  const int nResult = TestBlockRight(obj);
  return nResult != 0 ? nResult : TestBlockLeft(obj);
}

int cStageScene::TestBlockCeiling(cCharaBase& obj) {
  if (PassesBlocks(obj)) return 0;
  const int y = TruncToInt(obj.m_dY);
  const int nKind = CellKind(ProbeBlockEdge(obj, TruncToInt(obj.m_dX), y, TruncToInt(obj.m_dRight), y), obj.m_nTeam);
  if (Kills(nKind, obj)) return 2;
  if (!Stops(nKind, obj)) return 0;
  if (DiesOnBlocks(obj)) return 2;
  HitCeilingLogged(*this, obj);
  return 0;
}

int cStageScene::TestBlockFloor(cCharaBase& obj) {
  if (PassesBlocks(obj)) return 0;
  const int nBottom = TruncToInt(obj.m_dBottom);
  const int nIndex = ProbeBlockEdge(obj, TruncToInt(obj.m_dX), nBottom, TruncToInt(obj.m_dRight), nBottom);
  const int nKind = CellKind(nIndex, obj.m_nTeam);
  obj.m_pFloorCell = &g_BlockMap.At(nIndex);
  if (nKind == BLOCK_HIT_NONE) {
    obj.m_pFloorCell = nullptr;
    ++obj.m_nAirSteps;
    // The test for equality makes the change to falling happen at one count and not again on later
    // steps in the air.
    if (obj.m_nAirSteps == g_StageData.m_nSubSteps8) {
      if (obj.m_nFaction == 0) {
        if (!obj.m_bOnChara) {
          if (cPlayer* pPlayer = Player0()) pPlayer->m_bJumpReady = 1;
          obj.m_bFalling = 1;
        }
      } else {
        obj.m_bFalling = 1;
      }
    }
    return 0;
  }
  if (nKind == BLOCK_HIT_SOLID) {
    if (DiesOnBlocks(obj)) return 2;
    // The kind that decides the landing comes from the edge probe. For faction 0 the floor cell is
    // then chosen again over the current width, so the two can be different cells.
    if (obj.m_nFaction == 0) obj.m_pFloorCell = &g_BlockMap.At(ProbeBlockSpan(obj));
    obj.m_pLastFloorCell = obj.m_pFloorCell;
    LandOnBlockLogged(*this, obj);
    return 0;
  }
  if (nKind == BLOCK_HIT_DEADLY) {
    // Recorded before the death is returned, so the deadly cell can still be found afterwards.
    obj.m_pLastFloorCell = obj.m_pFloorCell;
    if (obj.m_nFaction != 1 || DiesOnBlocks(obj)) return 2;
    LandOnBlockLogged(*this, obj);
    return 0;
  }
  // Another kind neither lands the object nor counts as air, and m_pFloorCell stays on that cell.
  return 0;
}

int cStageScene::TestBlocksY(cCharaBase& obj) {
  // Cleared first because the floor test may not get that far: after a death at the ceiling, or
  // for an object that passes blocks, the floor of an earlier step would otherwise remain.
  obj.m_pFloorCell = nullptr;
  if ((obj.m_bNoGravity && obj.m_nBlockMode == 1) || obj.m_dVY > 0) {
    const int nResult = TestBlockFloor(obj);
    return nResult != 0 ? nResult : TestBlockCeiling(obj);
  }
  const int nResult = TestBlockCeiling(obj);
  return nResult != 0 ? nResult : TestBlockFloor(obj);
}

// Unlike TestBlocksY this begins with the floor whatever the velocity, leaves m_pFloorCell as it
// was when nothing is below, and counts no air step, so a push does not bring the fall nearer.
int cStageScene::TestBlocksYAfterPush(cCharaBase& obj) {
  if (PassesBlocks(obj)) return 0;
  const int nBottom = TruncToInt(obj.m_dBottom);
  const int nIndex = ProbeBlockEdge(obj, TruncToInt(obj.m_dX), nBottom, TruncToInt(obj.m_dRight), nBottom);
  const int nKind = CellKind(nIndex, obj.m_nTeam);
  if (nKind == BLOCK_HIT_SOLID || nKind == BLOCK_HIT_DEADLY) {
    obj.m_pFloorCell = &g_BlockMap.At(obj.m_nFaction == 0 ? ProbeBlockSpan(obj) : nIndex);
    obj.m_pLastFloorCell = obj.m_pFloorCell;
    if (nKind == BLOCK_HIT_SOLID ? DiesOnBlocks(obj) : (obj.m_nFaction != 1 || DiesOnBlocks(obj))) return 2;
    LandOnBlockLogged(*this, obj);
  }
  return TestBlockCeiling(obj);
}

// Screen walls.

void cStageScene::KeepInScreenX(cPlayer& player) {
  player.UpdateScreenPos();
  if (m_AxisX.m_bAuto == 0 && !player.m_bNoGravity) return;
  if (player.m_nScreenLeft + player.m_nGraphicOffsetX < 0) {
    player.m_bHitLeft = 1;
    player.m_dX = m_AxisX.m_dPos;
    player.FitX();
  } else if (player.m_nScreenRight - player.m_nGraphicOffsetX + 1 >= 640) {
    player.m_bHitRight = 1;
    player.m_dX = m_AxisX.m_dPos + 640 - player.m_nHitW - 1;
    player.FitX();
  }
}

int cStageScene::KeepInScreenY(cPlayer& player) {
  player.UpdateScreenPos();
  if (m_AxisY.m_bAuto == 0 && !player.m_bNoGravity) return 0;
  if (player.m_nScreenTop + player.m_nGraphicOffsetY < 0) {
    player.m_bHitTop = 1;
    player.m_dY = m_AxisY.m_dPos;
    player.FitY();
    return 0;
  }
  if (player.m_nScreenBottom - player.m_nGraphicOffsetY + 1 >= 480) {
    player.m_bHitBottom = 1;
    player.m_dY = m_AxisY.m_dPos + 480 - player.m_nHitH - 1;
    player.FitY();
    // The bottom edge clamps the player as the top does, but with gravity it also returns 2, the
    // result for a death.
    return player.m_bNoGravity ? 0 : 2;
  }
  return 0;
}

// Place test.

int cStageScene::IsPlaceBlocked(cCharaBase& obj) {
  if (PassesBlocks(obj)) return 0;
  const int nIndex =
      ProbeBlockCorners(obj.m_nCellLeft, obj.m_nCellTop, obj.m_nCellRight, obj.m_nCellBottom, obj.m_nTeam);
  // Any kind other than none blocks the place, even one the movement tests let through. The
  // object's cell fields must already match its position, since they are not refreshed here.
  if (CellKind(nIndex, obj.m_nTeam) != BLOCK_HIT_NONE) return 1;
  if (FindOverlappingSolid(obj, g_Charas)) return 1;
  return 0;
}
