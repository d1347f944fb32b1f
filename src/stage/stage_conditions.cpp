// Conditions and the small services of the play frame: presence and on-screen bookkeeping, the
// floors under the player, item blocks, the time limit, the play time, the pause key and the
// stage's music request.
#include <cstdint>

#include "base/key_input.h"
#include "base/main_window.h"
#include "base/numeric.h"
#include "base/frame_timer.h"
#include "base/user_messages.h"
#include "data/condition.h"
#include "data/progress_data.h"
#include "flow/status_commands.h"
#include "platform/core/messages.h"
#include "platform/input/keyboard.h"
#include "stage/stage_queries.h"
#include "stage/stage_scene.h"

namespace {

// In hundredths of a second at 60 frames a second: 599999 is 99 minutes and 59.99 seconds.
inline constexpr int kPlayTimeMax = 599999;
inline constexpr int kTimeLimitMax = 999;

int SubSteps() { return g_StageData.m_nSubSteps; }

// A variable read through the checked array; an empty table reports and reads 0.
int ReadVar(const cArray<int>& vars, int nIndex) {
  if (vars.empty()) {
    ReportContainerFault('V', nIndex, 0, static_cast<int>(sizeof(int)));
    return 0;
  }
  return vars.At(nIndex);
}

// The owner rule: an empty list holds; a satisfied-once owner whose flag is set holds; else the
// list by its mode, setting the flag when it holds.
template <class TFlag>
int CheckOwner(cStageScene& scene, const cConditionList& list, int nMode, int bOnce, TFlag& met,
               cCharaBase* pSubject) {
  if (list.empty()) return 1;
  if (bOnce && met) return 1;
  const int r = scene.CheckConditions(list, nMode, pSubject);
  // The flag is set even for owners without the once rule, but it is only looked at when bOnce is
  // on. An empty list returns earlier and leaves the flag alone.
  if (r) met = 1;
  return r;
}

}  // namespace

// Conditions.

int cStageScene::CheckConditions(const cArray<cCondition>& list, int nMode, cCharaBase* pSubject) {
  return CheckConditionList(list, nMode, [&](const cCondition& c) { return CheckCondition(c, pSubject) != 0; });
}

int cStageScene::CheckCondition(const cCondition& cond, cCharaBase* pSubject) {
  switch (cond.m_nKind) {
    case COND_COMMON_VAR:
      return CompareCondition(cond.m_nCompare, ReadVar(g_LiveProgress.m_Variable, cond.m_nIndex), cond.m_nValue);
    case COND_STAGE_VAR:
      return CompareCondition(cond.m_nCompare, ReadVar(m_StageVars, cond.m_nIndex), cond.m_nValue);
    case COND_CHARA_VAR:
      // Conditions about a character fail when there is no subject, as happens for blocks and
      // items when no player exists.
      if (!pSubject) return 0;
      return CompareCondition(cond.m_nCompare, ReadVar(pSubject->m_Vars, cond.m_nIndex), cond.m_nValue);
    case COND_STATUS:
      // The status condition stores its right-hand value into the record; the lists it is called
      // on live in modifiable definitions.
      return TestStatusCondition(const_cast<cCondition&>(cond), pSubject);
    case COND_STATUS2:
      return pSubject ? pSubject->TestStatusCondition2(cond) : 0;
    case COND_STATUS3:
      return pSubject ? pSubject->TestStatusCondition3(cond) : 0;
    case COND_DISTANCE:
      return pSubject ? pSubject->TestDistanceCondition(cond) : 0;
    // An unknown kind of condition counts as not met.
    default:
      return 0;
  }
}

int cStageScene::CheckBlockConditions(cBlockCell& cell) {
  // Blocks and items are tested with player 0 as the subject, while characters and flows are
  // tested with their own character.
  return CheckOwner(*this, cell.m_Conditions, cell.m_nCondMode, cell.m_bCondOnce, cell.m_bSatisfied, Player0());
}

int cStageScene::CheckCharaConditions(cChara& chara) {
  const cCharaData& def = chara.m_Data;
  return CheckOwner(*this, def.m_Conditions, def.m_nCondMode, def.m_bCondOnce, chara.m_bConditionsMet, &chara);
}

int cStageScene::CheckItemConditions(cItem& item) {
  const cItemData& def = item.m_Data;
  return CheckOwner(*this, def.m_Conditions, def.m_nCondMode, def.m_bCondOnce, item.m_bConditionsMet, Player0());
}

int cStageScene::CheckFlowConditions(cFlowRun& flow, cCharaBase& chara) {
  // A running flow without flow data has no conditions to fail, so it may go on.
  if (!flow.m_lpFlow) return 1;
  const cFlowData& def = *flow.m_lpFlow;
  return CheckOwner(*this, def.m_Conditions, def.m_nCondMode, def.m_bCondOnce, flow.m_bSatisfied, &chara);
}

// Lets code that knows only the query interface ask the current scene. Without a scene no block
// condition holds.
bool cStageSceneQueries::CheckBlockConditions(cBlockCell& cell) {
  cStageScene* pScene = StageScene();
  return pScene && pScene->CheckBlockConditions(cell) != 0;
}

cStageSceneQueries& StageSceneQueries() {
  static cStageSceneQueries queries;
  return queries;
}

// Presence in every sub-step.

void cStageScene::UpdateActiveCharas() {
  // Player 0 is marked present and on screen without any test, so the drawing and the floor code
  // need not depend on its position.
  if (cPlayer* pPlayer = Player0()) {
    pPlayer->m_bAppeared = 1;
    pPlayer->m_bOnScreen = 1;
  }
  // Two passes share this work area. The first clears it and hands it to every present character,
  // the second asks CheckAppear with the finished result. In a single loop the answer would depend
  // on list order.
  m_ActiveWork.Fill(0);
  cListWalk walk(*this);
  for (cChara& chara : g_Charas) {
    // An erased character can still be in the list, so every loop over it has to skip such nodes.
    if (chara.m_bErased) continue;
    if (CheckCharaConditions(chara)) {
      chara.m_bAppeared = 1;
      chara.m_bOnScreen = chara.IsOnScreen();
      chara.UpdateOnScreen(m_ActiveWork);
    } else {
      chara.m_bAppeared = 0;
      chara.m_bOnScreen = 0;
    }
  }
  for (cChara& chara : g_Charas) {
    if (chara.m_bErased || !chara.m_bAppeared) continue;
    chara.m_bActive = chara.CheckAppear(m_ActiveWork) ? 1 : 0;
  }
  for (cItem& item : g_Items) {
    if (item.m_bErased) continue;
    if (CheckItemConditions(item)) {
      item.m_bAppeared = 1;
      item.m_bOnScreen = item.IsOnScreen();
    } else {
      item.m_bAppeared = 0;
      item.m_bOnScreen = 0;
    }
  }
  // Shots have no conditions; only their on-screen state is worked out.
  for (cShot& shot : m_Shots) {
    shot.m_bAppeared = 1;
    shot.m_bOnScreen = shot.IsOnScreen();
  }
}

// Floors under the player.

int cStageScene::ApplyFloorBlock(cPlayer& player) {
  if (player.m_bNoGravity) return 0;
  cBlockCell* pCell = player.m_pFloorCell;
  // A floor is read only while no timed effect is running, so an effect runs out before the same
  // or another floor can start one.
  if (pCell && player.m_nFloorEffectTime == 0 && pCell->GetHitKind(player.m_nTeam) != BLOCK_HIT_NONE) {
    const int nValue = pCell->m_nEffectValue;
    switch (pCell->m_nFloorEffect) {
      case 1:
        PlaySE(10);
        // The low byte is read as a signed number: 5 stays 5, while 240 becomes -16.
        player.m_dVY = player.JumpSpeedFromHbl(static_cast<signed char>(nValue & 0xFF));
        player.m_bJumpStarted = 1;
        player.m_bJumping = 1;
        player.m_bJumpReady = 0;
        // Must follow the new vertical speed, from which the number of rising sub-steps is worked
        // out.
        player.m_nRiseSteps = CalcRiseSubSteps(player.m_dVY);
        break;
      case 2: player.m_bNoJump = 1; break;
      case 3:
        player.m_nFloorEffect = 3;
        player.m_dFloorEffectValue = nValue * kPoint01;
        // The effect lasts for one frame's worth of sub-steps. The countdown below already runs in
        // this call, so with 4 sub-steps it acts in this call and the next three.
        player.m_nFloorEffectTime = SubSteps();
        break;
      case 4:
      case 5:
        player.m_nFloorEffect = pCell->m_nFloorEffect;
        // The strength is shared out over the sub-steps: a value of 20 with 4 sub-steps changes
        // the speed by 20 * 0.1 / 4 = 0.5 each time, 2 in the whole frame.
        player.m_dFloorEffectValue = nValue * 0.1 / g_StageData.m_dSubSteps;
        player.m_nFloorEffectTime = SubSteps();
        break;
      default: break;
    }
    // The ban on jumping lasts until another floor is read here; leaving the ground alone does not
    // lift it in this method.
    if (pCell->m_nFloorEffect != 2) player.m_bNoJump = 0;
  }
  if (player.m_nFloorEffectTime != 0) {
    switch (player.m_nFloorEffect) {
      case 3: player.m_dVX *= player.m_dFloorEffectValue; break;
      case 4:
        player.m_dVX -= player.m_dFloorEffectValue;
        // A push to the left cancels added movement to the right, and case 5 does the reverse, so
        // the two do not work against each other.
        if (player.m_dAddX > 0) player.m_dAddX = 0;
        break;
      case 5:
        player.m_dVX += player.m_dFloorEffectValue;
        if (player.m_dAddX < 0) player.m_dAddX = 0;
        break;
      default: break;
    }
    // When the effect runs out, the vertical speed gets 1 more unless it is negative, so a jump
    // that has just begun is not slowed.
    if (--player.m_nFloorEffectTime == 0 && player.m_dVY >= 0) player.m_dVY += 1;
  }
  return 0;
}

int cStageScene::TouchItemBlock(cPlayer& player) {
  if (player.m_bNoGravity) return 0;
  cBlockCell* pCell = player.m_pFloorCell;
  bool bGiven = false;
  // The wait must be 0, otherwise standing on the block would give an item in every sub-step.
  if (pCell && player.m_nItemBlockWait == 0 && pCell->GetHitKind(player.m_nTeam) != BLOCK_HIT_NONE &&
      pCell->m_nItemSelector != 0) {
    if (const cItemData* pDef = GetItemData(pCell->m_nItemSelector, pCell->m_nItemIndex)) {
      // The given item enters no list: it takes no serial of the item counter.
      cItemData def = *pDef;
      cItem item;
      item.Create(0, def, 0);
      item.m_bAppeared = 1;
      // A non-zero code, such as stage cleared or player dead, goes straight to the caller and no
      // wait is started. The item is local and ends with this block.
      if (const int r = ApplyItem(&item, Player0())) return r;
      // The wait is 60 frames counted in sub-steps: 4 sub-steps give 240. The product is formed in
      // 64 bits and then clamped.
      player.m_nItemBlockWait = SaturateToInt(std::int64_t{60} * SubSteps());
      bGiven = true;
    }
  }
  if (player.m_nItemBlockWait != 0) {
    // Falling ends the wait at once, so the next landing on an item block can give again.
    if (player.m_bFalling) {
      player.m_nItemBlockWait = 0;
    } else {
      if (player.m_nItemBlockWait > 0) --player.m_nItemBlockWait;
      // Moving to another floor cell also ends the wait. The bGiven test protects a wait that was
      // started in this same call.
      if (player.m_pFloorCell && player.m_pLastFloorCell != player.m_pPrevFloorCell && !bGiven) {
        player.m_nItemBlockWait = 0;
        if (player.m_dVY >= 0) player.m_dVY += 1;
      }
    }
  }
  return 0;
}

// Time.

int cStageScene::TickTimeLimit(int nDelta) {
  // The time changes only when CountFrames answers 1. The result is 1 when the time has run out,
  // otherwise 0; nDelta may be negative or positive.
  if (m_bNoTimeLimit || CountFrames(1, 60) != 1) return 0;
  std::int64_t n = std::int64_t{m_nTimeLimit} + nDelta;
  // Gains stop at 999: 998 + 5 gives 999.
  if (n >= 1000) n = kTimeLimitMax;
  if (n <= 0) {
    m_nTimeLimit = 0;
    return 1;
  }
  m_nTimeLimit = static_cast<int>(n);
  return 0;
}

void cStageScene::CountPlayTime() {
  // At the maximum the frame counter stops as well, so it cannot grow until it overflows.
  if (m_nPlayTime >= kPlayTimeMax) return;
  ++m_nPlayFrames;
  // The time is worked out from all frames so far, not added up per frame, so rounding losses do
  // not pile up: 3 frames give 5, where three rounded steps of 1 would give 3.
  std::int64_t t = std::int64_t{m_nPlayFrames} * 100 / 60;
  if (t > kPlayTimeMax) t = kPlayTimeMax;
  m_nPlayTime = static_cast<int>(t);
}

// Pause and music.

int cStageScene::CheckPauseKey() {
  // A negative result means the key is down at this moment, because the top bit is then set.
  if (plat::GetAsyncKeyState(plat::VK_SPACE) >= 0) return 0;
  PlaySE(4);
  // State and step are kept for the return from the pause. The state itself is not changed here;
  // the caller acts on the result of 1.
  m_nSavedState = m_nState;
  m_nSavedStep = m_nStep;
  return 1;
}

void cStageScene::RequestStageBgm(int nBgm, int bLoop) {
  // The message carries only the music number, so the loop flag has to be in place before it is
  // sent.
  g_LiveProgress.m_bBgmLoop = bLoop;
  LogCall("music", 0, nBgm);
  plat::SendMessage(g_hWnd.load(), UM_PLAYBGM, 4, static_cast<plat::LPARAM>(nBgm));
}
