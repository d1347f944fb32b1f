// The player's steps of a sub-step: its horizontal and vertical moves with the speed-change floor,
// its update over the running flows and the pending flow changes, the jump state machine that the
// jump command drives, and the debug overlays of its boxes.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/numeric.h"
#include "flow/flow_run.h"
#include "objects/flow_steps.h"
#include "objects/item_commands.h"
#include "objects/key_conditions.h"
#include "objects/player.h"
#include "scene/scene.h"
#include "sound/sound_requests.h"
#include "stage/stage_scene.h"

namespace {

enum : int { JUMP_MODE_HOLD = 0, JUMP_MODE_KEY = 1, JUMP_MODE_SPEED = 2 };

// A command parameter; 0 when the list is shorter.
int CmdParam(const cCmdRun& cmd, int i) {
  if (!cmd.m_lpCommand) return 0;
  const cArray<int>& params = cmd.m_lpCommand->m_Params;
  return i < static_cast<int>(params.size()) ? params[static_cast<std::size_t>(i)] : 0;
}

// The last sub-step of the frame; never without a stage-play scene.
bool IsLastSubStep() {
  const cStageScene* pScene = StageScene();
  return pScene && pScene->m_nSubStep == g_StageData.m_nSubSteps;
}

}  // namespace

int cPlayer::MoveX() {
  if (m_dKnockX != 0) {
    m_dVX = m_dKnockX;
  } else if (m_dAddX != 0) {
    ApplyFriction(m_dAddX, m_bFrictionX);
    if (m_nFloorEffectTime != 0 && m_nFloorEffect == 3) {
      // The speed-change floor pushes the added speed away from 0 (toward it below 100 %); it
      // stops at 0 instead of changing sign.
      const double dStep = PerSecToPerFrame(m_dFloorSpeedBase) * (m_dFloorEffectValue - 1);
      if (m_dAddX > 0) {
        m_dAddX += dStep;
        if (m_dAddX < 0) m_dAddX = 0;
      } else {
        m_dAddX -= dStep;
        if (m_dAddX > 0) m_dAddX = 0;
      }
    }
    m_dVX += m_dAddX;
  }
  const double dMax = g_StageData.m_dSpeedLimitStep;
  if (m_dVX > dMax) m_dVX = dMax;
  if (m_dVX < -dMax) m_dVX = -dMax;
  m_dX += m_dVX;
  FitX();
  return 0;
}

int cPlayer::MoveY() {
  ApplyKnockbackY();
  if (m_bNoGravity && m_dKnockY == 0) {
    ApplyFriction(m_dAddY, m_bFrictionY);
    m_dVY += m_dAddY;
  }
  const int nCode = MoveYCapped(m_bNoGravity ? 0 : 2);
  FitY();
  if (!m_bNoGravity && (nCode == CLAMP_BELOW_STAGE || nCode == CLAMP_MAP_BOTTOM)) return 7;
  return nCode;
}

int cPlayer::Update(int bDying) {
  cStageContext& stage = *g_pStageScene;
  stage.m_pCurChara = this;
  stage.m_bCheckHp = 0;
  if (stage.m_bScrollRiding) {
    if (m_bNoGravity) {
      m_dVX = stage.m_AxisX.ScrollingSpeed();
      m_dVY = stage.m_AxisY.ScrollingSpeed();
    } else {
      m_dVX = 0;
    }
  } else if (m_bScrollSync) {
    m_dVX = stage.m_AxisX.ScrollingSpeed();
    if (m_bNoGravity) m_dVY = stage.m_AxisY.ScrollingSpeed();
  } else {
    m_dVX = 0;
    if (m_bNoGravity) m_dVY = 0;
  }
  ResetUpdateFlags(*this);
  m_bJumpHandled = 0;
  UpdateFlowAnimes();
  if (StepRunningFlows(*this, bDying, 0)) return 1;
  ClearCurrentObject();
  // Taken out first: applying a change never queues, and the list is empty afterwards.
  std::vector<cCommandData> pending;
  pending.swap(m_PendingFlowChanges);
  for (const cCommandData& command : pending) ItemCmdChangeFlow(*this, command, 1);
  RemoveMarkedFlows();
  ClearEndedIds(*this);
  ChangeToIdlePose(*this);
  if (!m_bJumpHandled) {
    m_nRiseSteps = 0;
    m_bJumpReady = 1;
    m_bJumpLock = 0;
  }
  return m_nHP <= 0;
}

int cPlayer::StartJump(cCmdRun& cmd) {
  if (m_bNoGravity || m_bJumpHandled) return 0;
  const int nMode = CmdParam(cmd, 0);
  const cFlowRun* pFlow = g_pStageScene ? g_pStageScene->m_pCurFlow : nullptr;
  const bool bKeyConds = pFlow && !pFlow->m_KeyConds.empty();
  // 1 for the hold mode and for a flow without key conditions.
  int bHeld = 1;
  if (nMode == JUMP_MODE_KEY || nMode == JUMP_MODE_SPEED) {
    if (bKeyConds) {
      const cKeyCondData* pCond = pFlow->m_KeyConds.back();
      bHeld = m_pInput && pCond && TestKeyCondNow(*m_pInput, *pCond);
    }
    if (nMode == JUMP_MODE_SPEED) {
      const double s = std::fabs(m_dAddX);
      const double t1 = CmdParam(cmd, 1) / (10 * g_StageData.m_dSubSteps);
      const double t3 = CmdParam(cmd, 3) / (10 * g_StageData.m_dSubSteps);
      const int nHigh = CmdParam(cmd, 2), nLow = CmdParam(cmd, 4);
      int nHeight = nLow;
      if (s >= t1) {
        nHeight = nHigh;
      } else if (s > t3) {
        nHeight = TruncToInt((nHigh - nLow) * (s / t1) + nLow);
      }
      cmd.m_dSpeed = JumpSpeedFromHeight(nHeight * 16);
    }
  }
  const int bRides = m_bOnChara;
  if (!bHeld || m_bNoJump) {
    // Released inside the rise window: the jump is cut once.
    if (0 < m_nRiseSteps && m_nRiseSteps < cmd.m_nDuration && !m_bJumpStarted && !m_bJumpLock && !m_bNoJump &&
        !m_bKnock) {
      m_bOnChara = 0;
      if (m_dVY < 0) m_dVY *= kPoint3;
      m_bJumpStarted = 1;
    }
    m_nRiseSteps = 0;
    m_bJumpReady = 1;
    m_bJumpLock = 0;
  } else {
    ++m_nRiseSteps;
    if (m_nRiseSteps == cmd.m_nDuration && (!m_bJumpStarted || bRides) && m_bJumpReady && !m_bJumpLock &&
        (m_dVY < 0 || bRides)) {
      m_bJumpStarted = 1;
      m_bJumpReady = 0;
    } else if (!m_bFalling && m_nRiseSteps <= g_StageData.m_nSubSteps && (!m_bJumpStarted || bRides) &&
               m_bJumpReady && !m_bJumpLock && !m_bKnock && !cmd.m_bBegun) {
      m_bJumping = 1;
      // A rider leaves its ride only on the last sub-step of the frame.
      const bool bJump = !bRides || IsLastSubStep();
      if (bJump) {
        if (bRides) {
          m_bOnChara = 0;
          m_dVY = cmd.m_dSpeed * kFloat102;
        } else {
          m_dVY = cmd.m_dSpeed;
        }
        cmd.m_bBegun = 1;
        if (cmd.m_lpCommand) RequestUserSE(cmd.m_lpCommand->m_nSound);
      }
    }
  }
  if (IsOnGround() && m_dVY >= 0 && (!bKeyConds || !bHeld)) {
    if (bKeyConds) {
      cmd.m_nRemain = 0;
    } else {
      cmd.m_bBegun = 0;
    }
    m_nRiseSteps = 0;
    m_bJumpReady = 1;
    m_bJumpLock = 0;
    m_bKnock = 0;
  }
  m_bJumpHandled = 1;
  return 0;
}

void cPlayer::BuildBoxOverlays() {
  const cStageData& stage = g_StageData;
  m_BoxOverlays.clear();
  m_BoxOverlays.push_back({0, stage.m_nShowCell, stage.m_nCellColor, 0, 0, m_nHitW, m_nHitH, 0});
  m_BoxOverlays.push_back({2, stage.m_nShowPickup, stage.m_nPickupColor, 0, 0, m_PickupBox.nWidth,
                           m_PickupBox.nHeight, 0});
  m_BoxOverlays.push_back({1, stage.m_nShowHit, stage.m_nHitColor, 0, 0, m_HitBox.nWidth, m_HitBox.nHeight, 0});
  m_BoxOverlays.push_back(
      {3, stage.m_nShowAttack, stage.m_nAttackColor, 0, 0, m_ShotBox.nWidth, m_ShotBox.nHeight, 0});
  std::stable_sort(m_BoxOverlays.begin(), m_BoxOverlays.end(),
                   [](const BOXOVERLAY& a, const BOXOVERLAY& b) { return a.nKind < b.nKind; });
}
