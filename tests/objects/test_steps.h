// Helpers of the character and player step tests: the command handler tables swapped for test
// handlers (restored afterwards), a stage-play scene over the axes of a TestStage, and a character
// set up with running flows.
#pragma once
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "flow/flow_run.h"
#include "objects/chara_base.h"
#include "objects/item_commands.h"
#include "scene/scene.h"
#include "stage/stage_scene.h"
#include "test_chara.h"
#include "test_stage.h"

namespace objtest {

// Saves the handler tables, clears the command tables and puts them all back at the end.
class HandlerTables {
 public:
  HandlerTables() {
    for (int i = 0; i < CMD_COUNT; ++i) m_Cmd[i] = std::exchange(g_pfnCmdExec[i], nullptr);
    for (int i = 0; i < CMD_COUNT; ++i) m_Init[i] = std::exchange(g_pfnCmdInit[i], nullptr);
    for (int i = 0; i < ITEMCMD_COUNT; ++i) m_Item[i] = g_pfnItemCmd[i];
  }
  ~HandlerTables() {
    for (int i = 0; i < CMD_COUNT; ++i) g_pfnCmdExec[i] = m_Cmd[i];
    for (int i = 0; i < CMD_COUNT; ++i) g_pfnCmdInit[i] = m_Init[i];
    for (int i = 0; i < ITEMCMD_COUNT; ++i) g_pfnItemCmd[i] = m_Item[i];
  }
  HandlerTables(const HandlerTables&) = delete;
  HandlerTables& operator=(const HandlerTables&) = delete;

 private:
  std::array<CmdExecFunc, CMD_COUNT> m_Cmd{};
  std::array<CmdInitFunc, CMD_COUNT> m_Init{};
  std::array<ItemCmdFunc, ITEMCMD_COUNT> m_Item{};
};

// A stage-play scene (g_pStageScene while it lives) with the axes, gravity and hit-check level of
// a TestStage.
struct SceneStage {
  explicit SceneStage(int nHitCheckLevel = 1) : stage({}, 40, 30, nHitCheckLevel) {
    scene.m_AxisX = stage.m_AxisX;
    scene.m_AxisY = stage.m_AxisY;
  }
  TestStage stage;
  cStageScene scene;
};

// A flow of one command of a kind, with a flow ID.
inline cFlowData FlowOf(int nTrigger, int nKind, int nId = 0) {
  cFlowData flow = MakeFlow(nTrigger, {nKind});
  flow.m_nID = static_cast<signed char>(nId);
  return flow;
}

// A 16 x 24 box at (x, y) with gravity (move type 0) or flying (1), HP 10, and running flows of
// the definitions, started.
inline void SetUpChara(cCharaBase& chara, const std::vector<cFlowData>& flows, int nMoveType = 0, double x = 400,
                       double y = 400) {
  cCharaData data;
  for (const cFlowData& flow : flows) data.m_Flows.push_back(flow);
  chara.cGameObject::Init(2, 1, 0, 1, 1, nullptr, 0, 0, 0, 16, 24, 32, 32, 1, nMoveType, 0);
  chara.Init(&data, 0, 0, 0);
  chara.SetFlows(chara.m_Data.m_Flows, 1, 0, 0);
  g_pStageScene->m_pCurChara = &chara;  // a numbered flow marks its number on the current character
  for (cFlowRun& run : chara.m_Flows) run.Start();
  g_pStageScene->m_pCurChara = nullptr;
  chara.m_nHP = 10;
  chara.m_dX = x;
  chara.m_dY = y;
  chara.m_dRight = x + 15;
  chara.m_dBottom = y + 23;
}

// The flow IDs of a character's running flows, in order ("" when none).
inline std::string FlowIds(const cCharaBase& chara) {
  std::string out;
  for (const cFlowRun& run : chara.m_Flows) {
    if (!out.empty()) out += ' ';
    out += std::to_string(run.m_lpFlow->m_nID);
  }
  return out;
}

}  // namespace objtest
