#include "flow/flow_run.h"

#include "objects/chara_base.h"
#include "scene/scene.h"
#include "stage/stage_context.h"

CmdExecFunc g_pfnCmdExec[CMD_COUNT] = {};
CmdInitFunc g_pfnCmdInit[CMD_COUNT] = {};

int ExecCommandKind(cCharaBase* pChara, cCmdRun& cmd) {
  if (!cmd.m_lpCommand) return 0;
  const int nKind = cmd.m_lpCommand->m_nKind;
  if (nKind < 0 || nKind >= CMD_COUNT || !g_pfnCmdExec[nKind]) return 0;
  return g_pfnCmdExec[nKind](pChara, &cmd);
}

int cCmdRun::Step() {
  cCharaBase* pChara = nullptr;
  if (g_pStageScene) {
    g_pStageScene->m_pCurCmd = this;
    pChara = g_pStageScene->m_pCurChara;
  }
  ExecCommandKind(pChara, *this);
  --m_nRemain;
  if (m_nRemain > 0) return 0;
  m_nRemain = 0;
  return 1;
}

void cFlowRun::Start() {
  m_bActive = 1;
  m_nCommand = 0;
  m_nFrame = 0;
  m_bWait = 0;
  for (cCmdRun& cmd : m_Commands) cmd.m_bFinished = 0;
  m_bStarted = 1;
  cCharaBase* pChara = g_pStageScene ? g_pStageScene->m_pCurChara : nullptr;
  const int nTrigger = m_lpFlow ? m_lpFlow->m_nTrigger : -1;
  const int nExclusive = m_lpFlow ? m_lpFlow->m_nLetter : 0;
  if (nTrigger == TRIGGER_ALWAYS && nExclusive != 0 && pChara) {
    pChara->m_RunningIds.At(nExclusive) = 1;
    pChara->m_FrameIds.At(nExclusive) = 1;
  }
  if (m_Commands.empty()) return;
  if (nTrigger != TRIGGER_BEFORE_STAGE) return;
  if (g_pStageScene) g_pStageScene->m_pCurFlow = this;
  m_bBreak = 0;
  for (cCmdRun& cmd : m_Commands) {
    if (cmd.m_lpCommand->m_nKind < CMD_FLOW || cmd.m_lpCommand->m_bAlongside == 0) continue;
    cmd.Step();
    if (m_bBreak) break;
    cmd.m_bFinished = 1;
  }
  if (pChara) End(*pChara);
}

void cFlowRun::End(cCharaBase& chara) {
  if (!m_bActive) return;
  m_bActive = 0;
  for (cCmdRun& cmd : m_Commands) cmd.m_nRemain = 0;
  const int nExclusive = m_lpFlow ? m_lpFlow->m_nLetter : 0;
  if (nExclusive != 0) {
    chara.m_EndedIds.At(nExclusive) = 1;
    chara.m_bIdsEnded = 1;
  }
}
