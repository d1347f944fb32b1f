#include "flow/flow_run.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/logs.h"
#include "base/numeric.h"
#include "objects/chara_base.h"
#include "scene/scene.h"
#include "stage/stage_context.h"

// ---- The guarded dispatch.

namespace {

// The (set, kind) pairs reported so far, by (set + 128) x 256 + kind + 128.
std::bitset<256 * 256>& ReportedCommands() {
  static std::bitset<256 * 256> s_Reported;
  return s_Reported;
}

void ReportBadCommand(int nSet, int nKind) {
  const std::size_t nKey = static_cast<std::size_t>((nSet + 128) * 256 + nKind + 128);
  if (ReportedCommands().test(nKey)) return;
  ReportedCommands().set(nKey);
  WriteLog("err Cmd ( %d , %d )", nSet, nKind);
}

// The full-set kinds that read a movement block or a launch block.
bool NeedsMove(int nFullKind) { return (nFullKind >= CMD_MOVE_LINE && nFullKind <= CMD_MOVE_AVOID) || nFullKind == CMD_WARP; }
bool NeedsShot(int nFullKind) { return nFullKind >= CMD_SHOT && nFullKind <= CMD_SUMMON_ITEM; }

}  // namespace

int CommandSlot(const cCommandData& command, int bItemList) {
  const int nSet = command.m_nSet;
  const int nKind = command.m_nKind;
  const int nCount = bItemList ? static_cast<int>(ITEMCMD_COUNT) : static_cast<int>(CMD_COUNT);
  if ((nSet != 0) != (bItemList != 0) || nKind < 0 || nKind >= nCount) {
    ReportBadCommand(nSet, nKind);
    return -1;
  }
  const int nFullKind = bItemList ? FullCommandKind(nSet, nKind) : nKind;
  if (NeedsMove(nFullKind) && !command.m_pMove) return -1;
  if (NeedsShot(nFullKind) && !command.m_pShot) return -1;
  return nKind;
}

void ForgetCommandReports() { ReportedCommands().reset(); }

int ExecCommandKind(cCharaBase* pChara, cCmdRun& cmd) {
  if (!cmd.m_lpCommand) return 0;
  const int nSlot = CommandSlot(*cmd.m_lpCommand, 0);
  if (nSlot < 0 || !g_pfnCmdExec[nSlot]) return 0;
  return g_pfnCmdExec[nSlot](pChara, &cmd);
}

void InitCommandKind(cCmdRun& cmd, cCharaBase* pChara, int nFacing) {
  if (!cmd.m_lpCommand) return;
  const int nSlot = CommandSlot(*cmd.m_lpCommand, 0);
  if (nSlot >= 0 && g_pfnCmdInit[nSlot]) g_pfnCmdInit[nSlot](&cmd, pChara, nFacing);
}

namespace {

// A message shown until the advance key is pressed (display mode 0): the flow's next message
// continues it.
bool IsWaitMessage(const cCommandData& command) {
  return command.m_nKind == CMD_MESSAGE && command.m_Params.size() > 6 && command.m_Params[6] == 0;
}

// The trigger-18 flows whose instant commands are running, innermost last.
std::vector<const cFlowRun*>& BeforeStageRuns() {
  static std::vector<const cFlowRun*> s_Runs;
  return s_Runs;
}

}  // namespace

// ---- Command states.

void cCmdRun::Reset() {
  m_nRemain = m_nDuration;
  m_bFinished = 0;
  m_nStep = 0;
  m_bBegun = 0;
  m_dPhaseX = 0;
  m_dPhaseY = 0;
  m_bCodeBoxShown = 0;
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

void cCmdRun::ApplyDistance(const cCommandData& command, short nUnitIndex) {
  const cEdMove& move = command.Move();
  std::int64_t nDistance = move.m_nDistance;
  if (move.m_nDistanceStep != 0) nDistance += static_cast<std::int64_t>(move.m_nDistanceStep) * nUnitIndex;
  if (move.m_nDistanceUnit != 1) nDistance *= 16;
  const double dDistance = static_cast<double>(nDistance);
  switch (move.m_nTimeSpeedMode) {
    case 1:
      // Time given: no time, no movement.
      m_dSpeed = m_nDuration != 0 ? dDistance / m_nDuration : 0;
      break;
    case 2: {
      // Speed given: no speed, no time; a duration beyond the int range saturates.
      const double dDuration = m_dSpeed != 0 ? dDistance / m_dSpeed : 0;
      if (std::isnan(dDuration))
        m_nDuration = 0;
      else if (dDuration >= 2147483647.0)
        m_nDuration = 2147483647;
      else if (dDuration <= -2147483648.0)
        m_nDuration = -2147483647 - 1;
      else
        m_nDuration = TruncToInt(dDuration);
      break;
    }
    default:
      break;
  }
}

// ---- Running flows.

void cFlowRun::Start() {
  // A flow stopped for ever is never started again.
  if (m_bDisabled) return;
  m_bActive = 1;
  m_nCommand = 0;
  m_nFrame = 0;
  m_bWait = 0;
  for (cCmdRun& cmd : m_Commands) {
    cmd.m_bFinished = 0;
    cmd.m_bCodeBoxShown = 0;
  }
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
  // Started again from inside its own run (itself or through another such flow): the outer run
  // goes on and ends it.
  std::vector<const cFlowRun*>& runs = BeforeStageRuns();
  if (std::find(runs.begin(), runs.end(), this) != runs.end()) return;
  cFlowRun* pOuterFlow = g_pStageScene ? g_pStageScene->m_pCurFlow : nullptr;
  cCmdRun* pOuterCmd = g_pStageScene ? g_pStageScene->m_pCurCmd : nullptr;
  runs.push_back(this);
  if (g_pStageScene) g_pStageScene->m_pCurFlow = this;
  m_bBreak = 0;
  for (cCmdRun& cmd : m_Commands) {
    if (cmd.m_lpCommand->m_nKind < CMD_FLOW || cmd.m_lpCommand->m_bAlongside == 0) continue;
    cmd.Step();
    if (m_bBreak) break;
    cmd.m_bFinished = 1;
  }
  runs.pop_back();
  if (pChara) End(*pChara);
  if (g_pStageScene) {
    g_pStageScene->m_pCurFlow = pOuterFlow;
    g_pStageScene->m_pCurCmd = pOuterCmd;
  }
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
    if (command.m_bAlongside != 0) {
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

namespace {

// Every command back to not started; the exclusive number marked ended on the character.
void StopCommands(cFlowRun& flow, cCharaBase& chara) {
  for (cCmdRun& cmd : flow.m_Commands) cmd.m_nRemain = 0;
  const int nExclusive = flow.m_lpFlow ? flow.m_lpFlow->m_nLetter : 0;
  if (nExclusive != 0) {
    chara.m_EndedIds.At(nExclusive) = 1;
    chara.m_bIdsEnded = 1;
  }
}

}  // namespace

void cFlowRun::End(cCharaBase& chara) {
  if (!m_bActive) return;
  m_bActive = 0;
  StopCommands(*this, chara);
}

void cFlowRun::Disable(cCharaBase& chara) {
  m_bDisabled = 1;
  if (m_bActive) StopCommands(*this, chara);
}
