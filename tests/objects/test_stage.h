// A stage for object tests, built in a few lines: both scroll axes from a stage size in cells, a
// block map from a text grid ('#' solid, 'x' deadly, anything else empty; row 0, column 0 is the
// map's top-left cell, margins included), scripted stage services that log their calls, and the
// collision constants of a hit-check level. It is g_pStageScene while it lives.
#pragma once
#include <string>
#include <vector>

#include "data/block_data.h"
#include "stage/stage_context.h"

namespace objtest {

// A scroll axis over a stage of nStageCells cells (the map adds 10 on every side), at its start.
void SetAxis(cScrollAxis& axis, int nStageCells, int nView, int bVertical);

class TestStage : public cStageContext {
 public:
  // A stage of nCellsX x nCellsY cells (the map adds 10 on every side), scrolled to its start.
  explicit TestStage(const std::vector<std::string>& grid = {}, int nCellsX = 40, int nCellsY = 30,
                     int nHitCheckLevel = 1, double dGravity = 0.4);
  ~TestStage() override;

  cBlockCell* GetBlockCell(int nColumn, int nRow) override;
  int CheckFlowConditions(cFlowRun& flow, cCharaBase& chara) override;
  int ApplyItem(cItem* pItem, cCharaBase* pPlayer) override;
  void AddHitEffect(int nEffect, const DRECT& a, const DRECT& b, int nScale) override;
  cArray<cCharaBase*> Players() override { return m_Players; }
  cArray<cCharaBase*> Charas() override { return m_Charas; }

  // Auto-scroll of an axis at a speed per sub-step.
  static void SetAutoScroll(cScrollAxis& axis, double dSpeed);

  std::vector<std::string> m_Calls;  // one line per service call (flow conditions: with the trigger)
  int m_nFlowConditionResult = 1;
  int m_nApplyItemResult = 0;
  cArray<cCharaBase*> m_Players;
  cArray<cCharaBase*> m_Charas;

 private:
  std::vector<std::vector<cBlockCell>> m_Grid;
  cStageContext* m_pPrevious = nullptr;
};

}  // namespace objtest
