#include "flow/flow_run.h"

#include <algorithm>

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

namespace {

// A message shown until the advance key is pressed (display mode 0): the flow's next message
// continues it.
bool IsWaitMessage(const cCommandData& command) {
  return command.m_nKind == CMD_MESSAGE && command.m_Params.size() > 6 && command.m_Params[6] == 0;
}

}  // namespace

void cCmdRun::Reset() {
  m_nRemain = m_nDuration;
  m_bFinished = 0;
  m_nStep = 0;
  m_bBegun = 0;
  m_dPhaseX = 0;
  m_dPhaseY = 0;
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

int cFlowRun::Update() {
  if (g_pStageScene) g_pStageScene->m_pCurFlow = this;
  m_bBreak = 0;
  const int nLast = static_cast<int>(m_Commands.size()) - 1;
  if (nLast < 0) return 1;
  // The current index may pass the last command (a last alongside command still running): the
  // walk stops at the list's end.
  for (int i = 0; m_nCommand >= 0 && i <= std::min(m_nCommand, nLast); ++i) {
    cCmdRun& cmd = m_Commands.At(i);
    if (cmd.m_bFinished) continue;
    const cCommandData& command = *cmd.m_lpCommand;
    if (cmd.m_nRemain == 0) {
      cmd.Reset();
      if (!IsWaitMessage(command) && command.m_bAlongside == 0) m_bWait = 0;
    }
    if (command.m_bAlongside == 1) {
      if (cmd.Step()) {
        cmd.m_bFinished = 1;
        if (i == nLast) return 1;
      }
      if (i == m_nCommand) ++m_nCommand;
      if (m_bBreak) return 0;
      continue;
    }
    if (cmd.Step()) {
      cmd.m_bFinished = 1;
      if (IsWaitMessage(command)) m_bWait = 1;
      if (i == nLast) return 1;
      ++m_nCommand;
      break;
    }
    if (m_bBreak) return 0;
  }
  if (m_Commands.At(nLast).m_bFinished) return 1;
  ++m_nFrame;
  return 0;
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
