/*
 * Builds a small stage that stands in as g_pStageScene for object tests. The constructor lays out
 * both scroll axes, turns the text grid into block cells and sets the global gravity and hit-check
 * level; the destructor puts the earlier stage back. Service calls are written to m_Calls and
 * answered with results the test can set.
 */
#include "test_stage.h"

#include <string>

#include "flow/flow_run.h"
#include "objects/game_object.h"
#include "scene/scene.h"

namespace objtest {

namespace {

std::string Box(const DRECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

}  // namespace

void SetAxis(cScrollAxis& axis, int nStageCells, int nView, int bVertical) {
  axis = cScrollAxis{};
  axis.m_bVertical = bVertical;
  axis.m_nView = nView;
  axis.m_nMargin = 10;
  axis.m_nMarginPx = 320;
  axis.m_nCells = nStageCells + 20;
  axis.m_nEndPx = (nStageCells + 10) * 32;
  axis.m_nOuter = axis.m_nCells * 32;
  axis.m_nMin = axis.m_nMarginPx;
  axis.m_nMax = axis.m_nEndPx;
  axis.m_dPos = axis.m_nMarginPx;
  // The horizontal pitch is the cell count rounded up to a power of two, with its exponent as the
  // shift: 40 stage cells make 60 map cells, so pitch 64 and shift 6. The vertical axis keeps its
  // plain count.
  int nPitch = 1, nShift = 0;
  while (nPitch < axis.m_nCells) {
    nPitch <<= 1;
    ++nShift;
  }
  axis.m_nPitch = bVertical ? axis.m_nCells : nPitch;
  axis.m_nShift = bVertical ? 0 : nShift;
}

TestStage::TestStage(const std::vector<std::string>& grid, int nCellsX, int nCellsY, int nHitCheckLevel,
                     double dGravity) {
  SetAxis(m_AxisX, nCellsX, 640, 0);
  SetAxis(m_AxisY, nCellsY, 480, 1);
  for (const std::string& row : grid) {
    std::vector<cBlockCell>& cells = m_Grid.emplace_back(row.size());
    for (std::size_t c = 0; c < row.size(); ++c) {
      cells[c].m_nHitKind = row[c] == '#'   ? BLOCK_HIT_SOLID
                            : row[c] == 'x' ? BLOCK_HIT_DEADLY
                                            : BLOCK_HIT_NONE;
    }
  }
  g_StageData.m_dGravity = dGravity;
  g_StageData.SetHitCheckLevel(nHitCheckLevel);
  // Stages can nest, provided the inner one is destroyed first.
  m_pPrevious = g_pStageScene;
  g_pStageScene = this;
}

TestStage::~TestStage() {
  g_pStageScene = m_pPrevious;
  // Gravity and level go to these fixed values, whatever they were before the stage was built.
  g_StageData.m_dGravity = 0.4;
  g_StageData.SetHitCheckLevel(10);
}

void TestStage::SetAutoScroll(cScrollAxis& axis, double dSpeed) {
  axis.m_dSpeed = dSpeed;
  axis.m_bAuto = dSpeed != 0;
}

cBlockCell* TestStage::GetBlockCell(int nColumn, int nRow) {
  if (nRow < 0 || nColumn < 0 || static_cast<std::size_t>(nRow) >= m_Grid.size()) return nullptr;
  std::vector<cBlockCell>& row = m_Grid[static_cast<std::size_t>(nRow)];
  // Rows may differ in length, so the column is checked against its own row.
  if (static_cast<std::size_t>(nColumn) >= row.size()) return nullptr;
  return &row[static_cast<std::size_t>(nColumn)];
}

int TestStage::CheckFlowConditions(cFlowRun& flow, cCharaBase& /*chara*/) {
  m_Calls.push_back("CheckFlowConditions " + std::to_string(flow.m_lpFlow ? flow.m_lpFlow->m_nTrigger : -1));
  return m_nFlowConditionResult;
}

int TestStage::ApplyItem(cItem* /*pItem*/, cCharaBase* /*pPlayer*/) {
  m_Calls.push_back("ApplyItem");
  return m_nApplyItemResult;
}

void TestStage::AddHitEffect(int nEffect, const DRECT& a, const DRECT& b, int nScale) {
  m_Calls.push_back("AddHitEffect " + std::to_string(nEffect) + " " + Box(a) + " " + Box(b) + " " +
                    std::to_string(nScale));
}

}  // namespace objtest
