/*
 * Builds a stage in the program's global state, so two fixtures alive at once would overwrite each
 * other's map and constants. The constructor sets both axes, sizes the block map from them and
 * marks its cells; characters and players are then added one by one, with their addresses entered
 * in the scene's team groups. The destructor empties the map and the player list and sets fixed
 * gravity and hit-check values.
 */
#include "stage/stage_fixture.h"

#include "data/stage_data.h"
#include "objects/test_stage.h"

namespace stagetest {

void SetBox(cGameObject& obj, double x, double y, int w, int h) {
  obj.m_dX = x;
  obj.m_dY = y;
  obj.m_nHitW = obj.m_nBaseHitW = w;
  obj.m_nHitH = obj.m_nBaseHitH = h;
  // Edges are inclusive: x = 100 with w = 32 ends at 131.
  obj.m_dRight = x + w - 1;
  obj.m_dBottom = y + h - 1;
  obj.m_nCellW = obj.m_nBaseCellW = 32;
  obj.m_nCellH = obj.m_nBaseCellH = 32;
}

StageFixture::StageFixture(const std::vector<std::string>& grid, int nCellsX, int nCellsY, int nHitCheckLevel,
                           double dGravity) {
  objtest::SetAxis(m_Scene.m_AxisX, nCellsX, 640, 0);
  objtest::SetAxis(m_Scene.m_AxisY, nCellsY, 480, 1);
  g_StageData.m_dGravity = dGravity;
  g_StageData.SetHitCheckLevel(nHitCheckLevel);
  g_BlockMap.clear();
  // The axes must be set before this, as both the size here and the index used by Cell come from
  // them.
  g_BlockMap.resize(static_cast<std::size_t>(m_Scene.m_AxisX.m_nPitch) *
                    static_cast<std::size_t>(m_Scene.m_AxisY.m_nCells));
  for (cBlockCell& cell : g_BlockMap) cell.m_nHitKind = BLOCK_HIT_NONE;
  for (std::size_t r = 0; r < grid.size(); ++r) {
    for (std::size_t c = 0; c < grid[r].size(); ++c) {
      const char ch = grid[r][c];
      Cell(static_cast<int>(c), static_cast<int>(r)).m_nHitKind = ch == '#'   ? BLOCK_HIT_SOLID
                                                                 : ch == 'x' ? BLOCK_HIT_DEADLY
                                                                             : BLOCK_HIT_NONE;
    }
  }
  m_Scene.m_pCallLog = &m_Log;
}

StageFixture::~StageFixture() {
  // The log goes first: m_Log is destroyed before m_Scene, which must not keep its address.
  m_Scene.m_pCallLog = nullptr;
  m_Scene.ClearWorld();
  g_Players.clear();
  g_BlockMap.clear();
  g_StageData.m_dGravity = 0.4;
  g_StageData.SetHitCheckLevel(10);
}

cBlockCell& StageFixture::Cell(int nColumn, int nRow) {
  return g_BlockMap.At(m_Scene.BlockIndex(nColumn, nRow));
}

cChara& StageFixture::AddChara(double x, double y, int w, int h, int nTeam, int nFaction) {
  cChara& chara = g_Charas.emplace_back();
  SetBox(chara, x, y, w, h);
  // Characters count from serial 1; a player has 0.
  chara.m_nSerial = m_nNextSerial++;
  chara.m_nTeam = nTeam;
  chara.m_nFaction = nFaction;
  chara.m_nBlockMode = 1;
  chara.m_bAppeared = 1;
  chara.m_nLife = 2147483647;
  chara.m_nHP = 10;
  chara.m_Data.m_nSizeFactor = 1;
  m_Scene.m_Groups.At(nTeam).push_back(&chara);
  return chara;
}

cPlayer& StageFixture::AddPlayer(double x, double y, int w, int h) {
  cPlayer& player = g_Players.emplace_back();
  SetBox(player, x, y, w, h);
  player.m_nSerial = 0;
  player.m_nTeam = 0;
  player.m_nFaction = 0;
  player.m_nBlockMode = 1;
  player.m_bAppeared = 1;
  player.m_nLife = 2147483647;
  player.m_nHP = 10;
  player.m_Data.m_nSizeFactor = 1;
  m_Scene.m_Groups.At(0).push_back(&player);
  return player;
}

}  // namespace stagetest
