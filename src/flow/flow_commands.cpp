/*
 * Carries out the commands that steer flows, end or pause the stage, move a character at once,
 * choose its target, switch its states and give items. Each handler reads its numbers through
 * Param, or a movement block for the warp, and acts directly on the character, the current stage
 * scene and the global stage and progress data. Flow operations do not unwind the running flow
 * themselves: they set its break flag, which the flow's own walk tests after the command's step.
 * The stage clear and item results are request codes, where 0 means no request.
 */
#include "flow/flow_commands.h"

#include <algorithm>
#include <cstdint>

#include "base/checked_array.h"
#include "base/numeric.h"
#include "data/command.h"
#include "data/common_palette.h"
#include "data/progress_data.h"
#include "data/stage_data.h"
#include "data/world_map.h"
#include "flow/flow_run.h"
#include "flow/move_commands.h"
#include "objects/chara_base.h"
#include "objects/player.h"
#include "stage/stage_scene.h"
#include "stage/stage_world.h"

namespace {

// A parameter past the end of a short list reads as 0, which is often a real choice: a flow
// operation without parameters starts the current flow again. i must not be negative, since only
// the upper end is tested.
int Param(const cCommandData& command, int i) {
  return i < static_cast<int>(command.m_Params.size()) ? command.m_Params[static_cast<std::size_t>(i)] : 0;
}

// ---- Flow operation.

enum : int { FLOWS_THIS = 0, FLOWS_OTHERS = 1, FLOWS_BY_ID = 2 };
enum : int { FLOWOP_START = 0, FLOWOP_END, FLOWOP_PAUSE, FLOWOP_RESUME, FLOWOP_REMOVE, FLOWOP_DISABLE };

// Applies one operation to a flow and to the animations that carry its key. m_bBreak makes a walk
// in progress over this flow's commands stop after the current step.
void OperateFlow(cCharaBase& chara, cFlowRun& flow, int nOperation) {
  const int k = flow.m_nKey;
  switch (nOperation) {
    case FLOWOP_START:
      // End comes first because Start does not touch the commands' remaining times; End zeroes
      // them on an active flow, so Update resets each command when it reaches it.
      flow.End(chara);
      chara.RemoveFlowAnimes(k);
      flow.Start();
      // Set after Start, which clears the flag itself when it runs the instant commands of a
      // before-stage flow.
      flow.m_bBreak = 1;
      break;
    case FLOWOP_END:
      flow.End(chara);
      chara.RemoveFlowAnimes(k);
      flow.m_bBreak = 1;
      break;
    case FLOWOP_PAUSE:
      flow.Pause();
      chara.PauseFlowAnimes(k);
      flow.m_bBreak = 1;
      break;
    case FLOWOP_RESUME:
      // The one operation that leaves m_bBreak alone, so a walk in progress carries on.
      flow.Resume();
      chara.ResumeFlowAnimes(k);
      break;
    case FLOWOP_REMOVE:
      // Removal is only marked here. The flow stays in the list, so the references held by the
      // caller's loop and by a running Update remain valid.
      chara.m_bRemoveFlows = 1;
      flow.m_bRemove = 1;
      flow.m_bBreak = 1;
      break;
    case FLOWOP_DISABLE:
      // After this, Start returns at once for the flow, so a later start operation cannot bring it
      // back.
      flow.Disable(chara);
      chara.RemoveFlowAnimes(k);
      flow.m_bBreak = 1;
      break;
    default:
      break;
  }
}

// ---- Warp.

void ShiftX(cCharaBase& chara, double dx) {
  chara.m_dX += dx;
  chara.FitX();
}

void ShiftY(cCharaBase& chara, double dy) {
  chara.m_dY += dy;
  chara.FitY();
}

// Moves by d in a resolved direction code (the diagonals by d / sqrt 2 on each axis); other
// codes do nothing.
void ShiftByCode(cCharaBase& chara, int nCode, double d) {
  // Keeps the length of a diagonal move equal to d: for d = 32 each axis moves about 22.6.
  const double dk = d * kInvSqrt2;
  switch (nCode) {
    case 2: ShiftX(chara, -d); break;
    case 3: ShiftX(chara, d); break;
    case 6: ShiftY(chara, -d); break;
    case 7: ShiftY(chara, d); break;
    case 8: ShiftX(chara, -dk); ShiftY(chara, -dk); break;
    case 9: ShiftX(chara, -dk); ShiftY(chara, dk); break;
    case 10: ShiftX(chara, dk); ShiftY(chara, -dk); break;
    case 11: ShiftX(chara, dk); ShiftY(chara, dk); break;
    default: break;
  }
}

// The sign of each axis for a direction code; 0 when the code is not one of 2, 3, 6 .. 11.
int DirectionSigns(int nCode, int& sx, int& sy) {
  // Row = direction code, columns = x and y sign, matching the cases of ShiftByCode. Rows 0, 1, 4
  // and 5 are zero and so count as no direction.
  static const int kSigns[12][2] = {{0, 0},  {0, 0}, {-1, 0},  {1, 0},  {0, 0},  {0, 0},
                                    {0, -1}, {0, 1}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
  if (nCode < 0 || nCode > 11) return 0;
  sx = kSigns[nCode][0];
  sy = kSigns[nCode][1];
  return sx != 0 || sy != 0;
}

// m_dX less the graphic offset is the left edge of the cell; half the cell width is added in whole
// dots, so a width of 33 adds 16.
double GraphicCentreX(const cCharaBase& c) { return c.m_dX - c.m_nGraphicOffsetX + (c.m_nCellW >> 1); }
double GraphicCentreY(const cCharaBase& c) { return c.m_dY - c.m_nGraphicOffsetY + (c.m_nCellH >> 1); }

// Beside the target: the character's graphic centre on the target's, then d along the code
// resolved against the target (both axes set; the diagonals d / sqrt 2 on each).
void PlaceBesideTarget(cCharaBase& chara, const cCharaBase& target, int nDirection, double d) {
  const int nCode = ResolveDirection(&target, nDirection);
  int sx = 0, sy = 0;
  // A code without a direction leaves the character where it is, not on the target's centre.
  if (!DirectionSigns(nCode, sx, sy)) return;
  const double dStep = (sx != 0 && sy != 0) ? d * kInvSqrt2 : d;
  // GraphicCentreX solved for m_dX. With a target at 100 (offset 16, cell 32) the centre is 100; a
  // character with offset 32 and cell 64 then gets 100 - 32 + 32 = 100, and a step of 48 to the
  // right makes it 148.
  chara.m_dX = GraphicCentreX(target) - (chara.m_nCellW >> 1) + chara.m_nGraphicOffsetX + sx * dStep;
  chara.FitX();
  chara.m_dY = GraphicCentreY(target) - (chara.m_nCellH >> 1) + chara.m_nGraphicOffsetY + sy * dStep;
  chara.FitY();
}

enum : int { WARP_BY_DIRECTION = 0, WARP_FROM_TARGET = 1, WARP_TO_POINT = 2 };
enum : int { POINT_RELATIVE = 0, POINT_CELL = 1, POINT_SCREEN = 2 };

void WarpToPoint(cCharaBase& chara, const cEdMove& move) {
  // Blocks are 32 dots wide: block 3 and dot 5 give 101.
  int ox = move.m_nGoalBlockX * 32 + move.m_nGoalDotX;
  int oy = move.m_nGoalBlockY * 32 + move.m_nGoalDotY;
  // Mirroring changes ox and oy only, so it affects the relative and screen modes; the cell mode
  // reads the goal fields directly.
  if (chara.m_nFacing && move.m_bMirrorX) ox = -ox;
  if (chara.m_nFacing && move.m_bMirrorY) oy = -oy;
  const cStageContext& stage = *g_pStageScene;
  switch (move.m_nCoordMode) {
    case POINT_RELATIVE:
      ShiftX(chara, ox);
      ShiftY(chara, oy);
      break;
    case POINT_CELL:
      chara.PlaceAtCellX(move.m_nGoalBlockX);
      chara.PlaceAtCellY(move.m_nGoalBlockY);
      ShiftX(chara, move.m_nGoalDotX);
      ShiftY(chara, move.m_nGoalDotY);
      break;
    case POINT_SCREEN:
      // Adding the axis position turns a screen point into a stage position; with ox = 0 the left
      // edge of the graphic lands on that position.
      chara.m_dX = chara.m_nGraphicOffsetX + stage.m_AxisX.m_dPos + ox;
      chara.FitX();
      chara.m_dY = chara.m_nGraphicOffsetY + stage.m_AxisY.m_dPos + oy;
      chara.FitY();
      break;
    default:
      break;
  }
}

// ---- Target.

enum : int { TARGET_PLAYER = 0, TARGET_SELF = 1, TARGET_NEAREST = 2, TARGET_BY_ID = 3 };

cArray<cCharaBase*> AsArray(const OBJLIST& list) { return cArray<cCharaBase*>(list.begin(), list.end()); }

// Filled by position in SearchTarget, and every field is an int, so reordering the fields would
// compile and silently swap conditions.
struct TargetFilter {
  int nMode, bByCid, nCid, bNotSerial, bNotInvincible1, bNotInvincible2, bNotSolid, nSerial;
};

cCharaBase* Nearest(const cCharaBase& chara, const cArray<cCharaBase*>& list, const TargetFilter& f) {
  return FindTarget(chara.CenterX(), chara.CenterY(), list, f.nMode, f.bByCid, f.nCid, f.bNotSerial,
                    f.bNotInvincible1, f.bNotInvincible2, f.bNotSolid, f.nSerial);
}

cCharaBase* First(const cArray<cCharaBase*>& list, const TargetFilter& f) {
  return FindObject(list, f.bByCid, f.nCid, f.bNotSerial, f.bNotInvincible1, f.bNotInvincible2, f.bNotSolid,
                    f.nSerial);
}

// Parameter 2 = 0 searches the single group named by parameter 1; any other value searches the
// team groups. Null means that nothing was found, and CmdSetTarget then leaves the character
// without a target.
cCharaBase* SearchTarget(cCharaBase& chara, const cCommandData& command, int nMode) {
  cStageScene* pScene = StageScene();
  if (!pScene) return nullptr;
  const TargetFilter f{Param(command, 3), Param(command, 8), Param(command, 9), Param(command, 4),
                       Param(command, 5), Param(command, 6), Param(command, 7), chara.m_nSerial};
  cArray<OBJLIST>& groups = pScene->m_Groups;
  if (Param(command, 2) == 0) {
    if (groups.empty()) return nullptr;
    const cArray<cCharaBase*> list = AsArray(groups.At(Param(command, 1)));
    return nMode == TARGET_NEAREST ? Nearest(chara, list, f) : First(list, f);
  }
  // Holds at most one candidate per team, the nearest of its group; the last call picks the
  // nearest among them.
  cArray<cCharaBase*> winners;
  for (int g = 0; g < kTeamCount && g < static_cast<int>(groups.size()); ++g) {
    const OBJLIST& group = groups[static_cast<std::size_t>(g)];
    if (group.empty()) continue;
    const cArray<cCharaBase*> list = AsArray(group);
    if (nMode == TARGET_BY_ID) {
      // By id the search ends at the first match, so a lower group number wins over a higher one,
      // whatever the distance.
      if (cCharaBase* p = First(list, f)) return p;
      continue;
    }
    if (cCharaBase* p = Nearest(chara, list, f)) winners.push_back(p);
  }
  if (nMode == TARGET_BY_ID) return nullptr;
  return Nearest(chara, winners, f);
}

// ---- Get item.

// An entry through the checked array's report; null when the list is empty.
const cItemData* ItemEntry(const cArray<cItemData>& list, int nIndex) {
  // The returned pointer refers into the list itself. A bad index is reported and falls back to
  // the first entry: index 7 in a list of 3 gives entry 0.
  if (nIndex >= 0 && static_cast<std::size_t>(nIndex) < list.size()) return &list[static_cast<std::size_t>(nIndex)];
  ReportContainerFault('V', nIndex, static_cast<int>(list.size()), static_cast<int>(sizeof(cItemData)));
  return list.empty() ? nullptr : &list.front();
}

}  // namespace

int CmdFlowOperation(cCharaBase* pChara, cCmdRun* pCmd) {
  if (!pChara || !pCmd || !pCmd->m_lpCommand || !g_pStageScene) return 0;
  const cCommandData& command = *pCmd->m_lpCommand;
  const int nOperation = Param(command, 0);
  const int nWhich = Param(command, 1);
  const int nId = Param(command, 2);
  cFlowRun* pCurrent = g_pStageScene->m_pCurFlow;
  if (nWhich == FLOWS_THIS) {
    if (pCurrent) OperateFlow(*pChara, *pCurrent, nOperation);
    return 0;
  }
  // Without this test an unknown selector would pass both filters in the loop and operate on every
  // flow.
  if (nWhich != FLOWS_OTHERS && nWhich != FLOWS_BY_ID) return 0;
  // By index: an operation may start a flow whose commands change the flow list.
  for (std::size_t i = 0; i < pChara->m_Flows.size(); ++i) {
    cFlowRun& flow = pChara->m_Flows[i];
    if (nWhich == FLOWS_OTHERS && &flow == pCurrent) continue;
    // An id of 0 marks a flow that cannot be addressed, so a command with id 0 touches none. The
    // running flow is not left out here: it is operated on too if its id matches.
    if (nWhich == FLOWS_BY_ID && (!flow.m_lpFlow || flow.m_lpFlow->m_nID == 0 || flow.m_lpFlow->m_nID != nId)) {
      continue;
    }
    OperateFlow(*pChara, flow, nOperation);
  }
  return 0;
}

int CmdStageClear(cCharaBase*, const cCommandData& command) {
  if (cStageScene* pScene = StageScene()) {
    switch (Param(command, 0)) {
      // Widened before the addition, so stage 2147483647 stays at that number instead of
      // overflowing.
      case 0: pScene->m_nNextStage = SaturateToInt(std::int64_t{g_LiveProgress.m_nStageNo} + 1); break;
      case 1: pScene->m_nNextStage = Param(command, 1); break;
      case 2: pScene->m_nNextStage = 0; break;
      default: break;
    }
  }
  if (Param(command, 2) != 0) {
    // Lowered to the last cell of the map, and never below cell 0.
    int x = Param(command, 3);
    int y = Param(command, 4);
    // The upper limit comes before the lower one: on a map of width 0, x = 5 becomes -1 here and
    // max then lifts it to 0.
    if (x >= g_WorldMap.m_nWidth) x = g_WorldMap.m_nWidth - 1;
    if (y >= g_WorldMap.m_nHeight) y = g_WorldMap.m_nHeight - 1;
    g_LiveProgress.m_nMapX = std::max(x, 0);
    g_LiveProgress.m_nMapY = std::max(y, 0);
    g_LiveProgress.m_nMapFacing = 0;
  }
  return 1;
}

int CmdGameWait(cCharaBase*, const cCommandData& command) {
  cStageScene* pScene = StageScene();
  if (!pScene) return 0;
  // One unit is six frames, so 10 waits 60; the product is taken in 64 bits and saturated.
  const int nFrames = SaturateToInt(std::int64_t{Param(command, 0)} * 6);
  cMessage& timer = pScene->m_Messages.emplace_back();
  timer.m_nKind = MESSAGE_TIMER;
  timer.m_nDisplayMode = MESSAGE_TIMED;
  timer.m_nTime = nFrames;
  timer.m_bWait = 1;
  // Kept only for comparing addresses. The loop may erase the timer, so it must not be
  // dereferenced afterwards; list nodes do not move when other messages come and go.
  const cMessage* pTimer = &timer;
  pScene->m_Modal = MODALREQUEST{0, 0, 0, nFrames, 0};
  pScene->RunModalLoop();
  // Its own timer, if the loop left it; the other messages stay.
  std::list<cMessage>& messages = pScene->m_Messages;
  const auto it = std::find_if(messages.begin(), messages.end(), [&](const cMessage& m) { return &m == pTimer; });
  if (it != messages.end()) messages.erase(it);
  return 0;
}

int CmdWarp(cCharaBase* pChara, const cCommandData& command) {
  if (!pChara || !command.m_pMove || !g_pStageScene) return 0;
  cCharaBase& chara = *pChara;
  const cEdMove& move = *command.m_pMove;
  const double savedX = chara.m_dX, savedY = chara.m_dY, savedRight = chara.m_dRight, savedBottom = chara.m_dBottom;
  // Half blocks, base + step x unit index.
  const std::int64_t nDistance =
      std::int64_t{move.m_nDistance} + std::int64_t{move.m_nDistanceStep} * chara.m_nUnitIndex;
  // A half block is 16 dots: distance 2, step 1 and unit index 3 give 5 half blocks, or 80 dots.
  const double d = static_cast<double>(nDistance) * 16;
  switch (move.m_nGoalMode) {
    case WARP_BY_DIRECTION:
      ShiftByCode(chara, ResolveDirection(&chara, move.m_nDirection), d);
      break;
    case WARP_FROM_TARGET:
      if (!chara.m_pTarget) return 0;
      PlaceBesideTarget(chara, *chara.m_pTarget, move.m_nDirection, d);
      break;
    case WARP_TO_POINT:
      WarpToPoint(chara, move);
      break;
    default:
      break;
  }
  chara.UpdateScreenPos();
  cStageScene* pScene = StageScene();
  // The move is made first and tested where it ended. If the spot is outside the stage or blocked,
  // position and edges are put back and the screen position is computed again, so nothing keeps
  // the refused place.
  if (!chara.IsInsideStage(0) || (pScene && pScene->IsPlaceBlocked(chara))) {
    chara.m_dX = savedX;
    chara.m_dY = savedY;
    chara.m_dRight = savedRight;
    chara.m_dBottom = savedBottom;
    chara.FitY();
    chara.FitX();
    chara.UpdateScreenPos();
  } else if (!chara.m_bNoGravity) {
    // Only an accepted warp stops the vertical speed, and only for a character under gravity; a
    // refused one leaves the speed as it was.
    chara.m_dVY = 0;
  }
  return 0;
}

int CmdSetTarget(cCharaBase* pChara, const cCommandData& command) {
  if (!pChara) return 0;
  cCharaBase& chara = *pChara;
  // m_pTarget and the target's m_Followers must agree, so the old link is cut before the target
  // changes. An unknown mode keeps the old target, and the link is made again below.
  if (chara.m_pTarget) Remove(chara.m_pTarget->m_Followers, &chara);
  switch (const int nMode = Param(command, 0)) {
    case TARGET_PLAYER: chara.m_pTarget = Player0(); break;
    case TARGET_SELF: chara.m_pTarget = &chara; break;
    case TARGET_NEAREST:
    case TARGET_BY_ID: chara.m_pTarget = SearchTarget(chara, command, nMode); break;
    default: break;
  }
  if (chara.m_pTarget && !Contains(chara.m_pTarget->m_Followers, &chara)) {
    chara.m_pTarget->m_Followers.push_back(&chara);
  }
  return 0;
}

int CmdStatusOperation2(cCharaBase* pChara, const cCommandData& command) {
  enum : int { SUBJECT_SELF = 0, SUBJECT_TARGET = 1, SUBJECT_SYSTEM = 2 };
  const int nSubject = Param(command, 0);
  const int nState = Param(command, 1);
  const int nValue = Param(command, 2);
  // Handled before the character is checked, since the scroll settings need a stage but no
  // character.
  if (nSubject == SUBJECT_SYSTEM) {
    if (!g_pStageScene) return 0;
    if (nState == 0) {
      g_StageData.m_nScrollModeX = nValue;
      g_pStageScene->m_AxisX.SetSpeed(nValue, g_StageData.m_nAutoScrollX);
    } else if (nState == 1) {
      g_StageData.m_nScrollModeY = nValue;
      g_pStageScene->m_AxisY.SetSpeed(nValue, g_StageData.m_nAutoScrollY);
    }
    return 0;
  }
  if (!pChara || (nSubject != SUBJECT_SELF && nSubject != SUBJECT_TARGET)) return 0;
  cCharaBase* pSubject = nSubject == SUBJECT_SELF ? pChara : pChara->m_pTarget;
  if (!pSubject) return 0;
  cCharaBase& subject = *pSubject;
  const bool bPlayerSide = subject.m_nFaction == 0;
  // Keeps the low eight bits as a signed value: 200 becomes -56.
  const auto byte = static_cast<signed char>(nValue);
  switch (nState) {
    case 0:  // "消滅"
      if (bPlayerSide) {
        subject.m_nHP = 0;
      } else {
        subject.m_bVanish = 1;
      }
      // Asks the stage for an HP check when the command removed someone other than the character
      // running it.
      if (pSubject != pChara && g_pStageScene) g_pStageScene->m_bCheckHp = 1;
      break;
    case 1: subject.m_Data.m_bTransparent = byte; break;
    case 2: subject.m_Data.m_bFixedFacing = byte; break;
    case 3:  // "飛行": player 0 for any player-side subject
      if (bPlayerSide) {
        if (cPlayer* pPlayer = Player0()) pPlayer->SetMoveType(nValue, 1);
      }
      break;
    case 4: subject.m_Data.m_nInvincible = byte; break;
    case 5:  // "巨大化"
      // The old factor is passed along with the new one, so this call must come before the field
      // is overwritten.
      subject.SetSizeFactor(byte, subject.m_Data.m_nSizeFactor);
      subject.m_Data.m_nSizeFactor = byte;
      if (bPlayerSide) {
        if (cPlayer* pPlayer = Player0()) pPlayer->BuildBoxOverlays();
      }
      break;
    case 6:
      subject.m_Data.m_bSyncAutoScroll = byte;
      // Unlike the signed copy above, this one stays within 0 to 255: a value of 255 is stored as
      // -1 there and as 255 here.
      subject.m_bScrollSync = nValue & 0xFF;
      break;
    default:
      break;
  }
  return 0;
}

// Player 0 receives the item, whichever character runs the command. List 0 is the common palette
// and list 1 the stage's own; other numbers do nothing.
int CmdGetItem(cCharaBase*, const cCommandData& command) {
  const int nList = Param(command, 0);
  if (nList != 0 && nList != 1) return 0;
  const cItemData* pItem =
      ItemEntry(nList == 0 ? g_CommonPalette.m_vItemKinds : g_StageData.m_vItemKinds, Param(command, 1));
  cPlayer* pPlayer = Player0();
  if (!pItem || !pPlayer) return 0;
  // An item already being given is not entered again (RunItemCommands keeps that guard).
  const int nResult = pPlayer->RunItemCommands(pItem->m_Commands);
  // A result of 0 leaves a request already made (a stage clear of an earlier command) in place.
  if (nResult != 0 && g_pStageScene) g_pStageScene->m_nRequest = nResult;
  return nResult;
}
