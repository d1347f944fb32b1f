/*
 * Steps a character's running flows and keeps the flags and ids that belong to one update. Flows
 * run in index order, and a result of 1 means the remaining ones were not stepped. The other
 * helpers reset movement flags, drop the stage's current pointers, release ended ids and choose
 * the idle pose.
 */
#include "objects/flow_steps.h"

#include "objects/chara_base.h"
#include "scene/scene.h"
#include "stage/stage_context.h"

int StepRunningFlows(cCharaBase& chara, int bDying, int bStopOnVanish) {
  // The size is read anew on each pass, since a stepped flow can change the list.
  for (std::size_t i = 0; i < chara.m_Flows.size(); ++i) {
    cFlowRun& flow = chara.m_Flows[i];
    if (!flow.m_bActive) continue;
    if (flow.m_Commands.empty()) {
      flow.End(chara);
      continue;
    }
    if (flow.m_bPaused || flow.m_bDisabled) continue;
    const int nTrigger = flow.m_lpFlow ? flow.m_lpFlow->m_nTrigger : -1;
    if (bDying && nTrigger != TRIGGER_DEATH) continue;
    const int bDone = flow.Update();
    // A handler may have changed the flow list: the flow is looked up again by its index.
    if (bDone && i < chara.m_Flows.size()) chara.m_Flows[i].End(chara);
    if (bStopOnVanish && chara.m_bVanish) return 1;
    if (!bDying && nTrigger != TRIGGER_DEATH && chara.m_nHP <= 0) return 1;
  }
  return 0;
}

void ResetUpdateFlags(cCharaBase& chara) {
  chara.m_bMoveDisabled = 0;
  chara.m_bFrictionX = 1;
  chara.m_bFrictionY = 1;
  chara.m_bMoved = 0;
  if (chara.m_nCrushGrace > 0) --chara.m_nCrushGrace;
}

void ClearCurrentObject() {
  if (!g_pStageScene) return;
  g_pStageScene->m_pCurChara = nullptr;
  g_pStageScene->m_pCurFlow = nullptr;
  g_pStageScene->m_pCurCmd = nullptr;
}

void ClearEndedIds(cCharaBase& chara) {
  // The flag spares the scan when nothing ended, so whoever marks an ended id must set it too.
  if (!chara.m_bIdsEnded) return;
  for (int i = 0; i < static_cast<int>(chara.m_EndedIds.size()); ++i) {
    if (!chara.m_EndedIds.At(i)) continue;
    chara.m_EndedIds.At(i) = 0;
    chara.m_RunningIds.At(i) = 0;
  }
  chara.m_bIdsEnded = 0;
}

void ChangeToIdlePose(cCharaBase& chara) {
  if (chara.m_bMoved || chara.m_dAddX != 0 || chara.m_dAddY != 0) return;
  chara.m_Anim.ChangePattern(chara.m_bNoGravity ? 2 : 0, 1);
}
