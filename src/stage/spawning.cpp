// Spawning: placements and summons become objects of the character and item lists; a summoned
// block replaces a cell of the block map with its refusal and toggle rules.
#include <algorithm>
#include <cstdint>

#include "base/numeric.h"
#include "data/common_palette.h"
#include "data/edit_shot.h"
#include "stage/stage_scene.h"

namespace {

inline constexpr int kMapMarginPx = 10 * 32;

// The launch block's summon switches.
bool RefusesForPlayers(const cEdShot& params) { return params.m_nSettingF != 0; }
bool RefusesForCharas(const cEdShot& params) { return params.m_nSettingG != 0; }
bool GivesNoScore(const cEdShot& params) { return params.m_nSettingH != 0; }

// The life timer of a summon with a life limit: tenths of a second x 6 x N sub-steps.
int LifeSubSteps(const cEdShot& params) {
  // A tenth of a second is 6 frames: a life of 50 with 4 sub-steps gives 50 * 4 * 6 = 1200. The
  // product is formed in 64 bits and held at the int limit.
  return SaturateToInt(std::int64_t{params.m_nLifeTime} * g_StageData.m_nSubSteps * 6);
}

// The placement offsets of an item definition, in pixels.
int ItemOffsetX(const cItemData& def) { return def.m_nReserved1; }
int ItemOffsetY(const cItemData& def) { return def.m_nReserved2; }

// Moves all four edges together, so the box keeps its size.
void ShiftBy(cGameObject& obj, double dx, double dy) {
  obj.m_dX += dx;
  obj.m_dRight += dx;
  obj.m_dY += dy;
  obj.m_dBottom += dy;
}

const cBlockData& EmptyBlock() { return g_CommonPalette.m_vBlockKinds.At(0); }

void PutBlock(cBlockCell& cell, const cBlockData& block) {
  // Assigns only the cBlockData part, so the cell's own members keep their values. The satisfied
  // flag belongs to the previous block and is reset.
  static_cast<cBlockData&>(cell) = block;
  cell.m_bSatisfied = 0;
}

}  // namespace

// Creates the placed character and its extra members, each with its own offset. A member outside
// the stage is left out and uses up no serial, so the serials in the list have no gaps from it.
void cStageScene::SpawnChara(std::list<cChara>& list, int nCol, int nRow, int& nSerial, const cCharaData& placement,
                             const cItem* pExtra) {
  cCharaData def = placement;
  // The product is a multiple of 32, so | 16 adds 16 and gives the cell's centre: column 2 gives
  // 384, then 400.
  const double dOriginX = ((nCol + 10) * 32) | 16;
  const double dOriginY = ((nRow + 10) * 32) | 16;
  for (int i = 0; i <= def.m_nExtraMembers; ++i) {
    cChara chara;
    chara.Create(nSerial, def, pExtra, dOriginX, dOriginY, static_cast<short>(i));
    chara.PlaceAtCell(nCol, nRow);
    ShiftBy(chara, def.GetOffsetX(i, def.m_nFacing), def.GetOffsetY(i, def.m_nFacing));
    if (!chara.IsInsideStage(1)) continue;
    chara.FitX();
    chara.FitY();
    list.push_back(chara);
    // The list holds a copy, so the screen position is updated there and not on the local object.
    list.back().UpdateScreenPos();
    ++nSerial;
  }
}

void cStageScene::SpawnItem(std::list<cItem>& list, int nCol, int nRow, int& nSerial, const cItemData& placement) {
  cItemData def = placement;
  cItem item;
  item.Create(nSerial, def, 0);
  item.PlaceAtCell(nCol, nRow);
  ShiftBy(item, ItemOffsetX(def), ItemOffsetY(def));
  if (!item.IsInsideStage(1)) return;
  item.ClampX(2);
  item.ClampY(2);
  list.push_back(item);
  list.back().UpdateScreenPos();
  ++nSerial;
}

// Summons a character and its extra members at a pixel position. Each member starts from a fresh
// copy of the definition, with the facing, team and score switch of the summon laid over it.
void cStageScene::SpawnCharaAt(std::list<cChara>& list, double px, double py, int nTeam, int nFacing,
                               const cEdShot& params, const cCharaData& def, int& nSerial) {
  for (int i = 0; i <= def.m_nExtraMembers; ++i) {
    cCharaData copy = def;
    copy.m_nFacing = static_cast<signed char>(nFacing);
    copy.m_nTeam = static_cast<signed char>(nTeam);
    if (GivesNoScore(params)) copy.m_nScore = 0;
    cChara chara;
    chara.Create(nSerial, copy, nullptr, kMapMarginPx + px + 16, kMapMarginPx + py + 16, static_cast<short>(i));
    chara.m_dX = px + chara.m_nGraphicOffsetX;
    chara.m_dY = py + chara.m_nGraphicOffsetY;
    // Right and bottom are inclusive: x 100 and width 32 give a right edge of 131. They must
    // follow from the final left and top, as the offsets below shift all four edges.
    chara.m_dRight = chara.m_dX + chara.m_nHitW - 1;
    chara.m_dBottom = chara.m_dY + chara.m_nHitH - 1;
    ShiftBy(chara, copy.GetOffsetX(i, nFacing), copy.GetOffsetY(i, nFacing));
    if (!chara.IsInsideStage(1)) continue;
    chara.FitX();
    chara.FitY();
    list.push_back(chara);
    cChara& added = list.back();
    added.UpdateScreenPos();
    // The test needs the finished object in place, so it runs after the insertion. It must stay
    // before the group link, which stores a pointer to this list node and would dangle after
    // pop_back.
    if (IsPlaceBlocked(added)) {
      // A summon into a wall or a solid character fails silently; nothing links to it yet.
      list.pop_back();
      continue;
    }
    if (params.m_bLimitedLife) added.m_nLife = LifeSubSteps(params);
    m_Groups.At(added.m_nTeam).push_back(&added);
    ++nSerial;
  }
}

void cStageScene::SpawnItemAt(std::list<cItem>& list, double px, double py, const cEdShot& params,
                              const cItemData& def, int& nSerial) {
  cItemData copy = def;
  cItem item;
  item.Create(nSerial, copy, 0);
  item.m_dX = px + item.m_nGraphicOffsetX + ItemOffsetX(copy);
  item.m_dY = py + item.m_nGraphicOffsetY + ItemOffsetY(copy);
  item.m_dRight = item.m_dX + item.m_nHitW - 1;
  item.m_dBottom = item.m_dY + item.m_nHitH - 1;
  if (!item.IsInsideStage(1)) return;
  item.ClampX(2);
  item.ClampY(2);
  // Set before push_back, because the list stores a copy.
  if (params.m_bLimitedLife) item.m_nLife = LifeSubSteps(params);
  list.push_back(item);
  ++nSerial;
}

void cStageScene::ChangeBlock(double px, double py, const cEdShot& params, const cBlockData& newBlock) {
  // Adding half a cell picks the cell nearest to a top-left position: px 100 gives 116 and column
  // 3, px 112 gives 128 and column 4.
  const int nCol = TruncToInt(px + 16.5) >> 5;
  const int nRow = TruncToInt(py + 16.5) >> 5;
  cBlockCell* pCell = GetBlockCell(nCol, nRow);
  if (!pCell || pCell->m_bFixed) return;
  cBlockCell& cell = *pCell;
  const int nIndex = BlockIndex(nCol, nRow);
  const bool bRefusal = RefusesForPlayers(params) || RefusesForCharas(params);
  // The new block goes in; with a refusal flag the old cell comes back when the place is taken.
  // Returns false when it was refused.
  const auto place = [&]() {
    if (!bRefusal) {
      PutBlock(cell, newBlock);
      // The result is ignored, but the call is still needed: it gives the objects under the new
      // block their crush grace.
      IsCellOccupied(nIndex, nCol, nRow, params);
      return true;
    }
    // The new block has to be in the cell before the test, because IsCellOccupied reads the hit
    // kind from the map. The whole old cell is kept for a refusal.
    const cBlockCell old = cell;
    PutBlock(cell, newBlock);
    if (IsCellOccupied(nIndex, nCol, nRow, params)) {
      cell = old;
      return false;
    }
    return true;
  };
  switch (params.m_nBlockSummonMode) {
    case 0: place(); break;
    case 1: PutBlock(cell, EmptyBlock()); break;
    case 2: {
      // A cell already toggled is left alone while it is on this list, so a second hit does not
      // switch it back.
      if (std::find(m_ToggledCells.begin(), m_ToggledCells.end(), nIndex) != m_ToggledCells.end()) return;
      bool bPlaced = true;
      // A visible block whose conditions hold is removed; otherwise the new block is placed. A
      // refused placement is not recorded, so the cell can be tried again.
      if (cell.m_nGraphicNumber != 0 && CheckBlockConditions(cell)) {
        PutBlock(cell, EmptyBlock());
      } else {
        bPlaced = place();
      }
      if (bPlaced) m_ToggledCells.push_back(nIndex);
      break;
    }
    default: break;
  }
}

int cStageScene::IsCellOccupied(int nCellIndex, int nCol, int nRow, const cEdShot& params) {
  cBlockCell& cell = g_BlockMap.At(nCellIndex);
  DRECT rect;
  rect.left = nCol * 32;
  rect.top = nRow * 32;
  // The 0.1 keeps the far edges off the next cell: column 3 spans 96 to 127.9.
  rect.right = nCol * 32 + 32 - 0.1;
  rect.bottom = nRow * 32 + 32 - 0.1;
  // An object the new block lands on is spared by the crush tests of its next two updates.
  const auto lands = [&](cCharaBase& obj) {
    if (obj.m_bDying || cell.GetHitKind(obj.m_nTeam) == BLOCK_HIT_NONE) return false;
    const DRECT box{obj.m_dX, obj.m_dY, obj.m_dRight, obj.m_dBottom};
    if (!IsRectOverlap(box, rect)) return false;
    obj.m_nCrushGrace = 2;
    return true;
  };
  for (cPlayer& player : g_Players) {
    // The order of the two tests matters: lands has to run first, since it also sets the grace.
    // Without a refusal the loops go on, so each object on the cell gets it.
    if (lands(player) && RefusesForPlayers(params)) return 1;
  }
  cListWalk walk(*this);
  for (cChara& chara : g_Charas) {
    if (chara.m_bErased || !chara.m_bAppeared) continue;
    if (lands(chara) && RefusesForCharas(params)) return 1;
  }
  return 0;
}
