// One frame of play (state 2 of the stage scene): input, time, then N collision sub-steps in their
// fixed order, then the drawing. Each pass over the character and item lists is a walk: an object
// erased while it runs (by itself, by the HP test, by a judgement) leaves a tombstone the passes
// skip.
#include "base/key_input.h"
#include "base/logs.h"
#include "base/main_window.h"
#include "data/system_data.h"
#include "platform/core/messages.h"
#include "data/replay_data.h"
#include "stage/replay_hotkeys.h"
#include "stage/stage_scene.h"

namespace {

// TickLifeTimers skips an m_nLife of this value, so such an object never runs out of time.
constexpr int kEndless = 2147483647;

// Contact on opposite sides at once. Left with top does not count, so an object resting in a
// corner is not crushed.
bool IsCrushed(const cCharaBase& obj) {
  return (obj.m_bHitLeft && obj.m_bHitRight) || (obj.m_bHitTop && obj.m_bHitBottom);
}

bool IsSolid(const cChara& chara) { return chara.m_Data.m_bBlockChara != 0; }

// A character the solid pass (bSolid) or the other pass steps.
bool TakesPart(const cChara& chara, bool bSolid) {
  // Erased nodes stay linked during a walk, so m_bErased has to be tested here as well as the
  // state flags.
  return !chara.m_bErased && IsSolid(chara) == bSolid && !chara.m_bDying && chara.m_bAppeared && chara.m_bActive;
}

}  // namespace

// Also 0 when there is no player.
int cStageScene::IsPlayerDying() const {
  const cPlayer* pPlayer = Player0();
  return pPlayer && pPlayer->m_bDying ? 1 : 0;
}

// Every early return skips the sub-steps still to come and the Draw at the end, so a frame that
// changes state, pauses or kills the player shows nothing from here.
void cStageScene::StatePlay() {
  if (m_bQuit) {
    plat::PostMessage(g_hWnd.load(), plat::WM_CLOSE, 0, 0);
    return;
  }
  // Both checks precede ReadPlayInput, so a frame that ends in one of them neither records a
  // replay frame nor consumes one.
  if (TryPause()) return;
  if (CheckReplayHotkeys()) return;
  if (ReadPlayInput()) return;
  CountPlayTime();
  cPlayer* pPlayer = Player0();
  if (!pPlayer) return;
  // The limit ticks even while the player is dying, since the call is the left operand; the second
  // test keeps a dying player from being killed again.
  if (TickTimeLimit(-1) != 0 && !pPlayer->m_bDying) {
    KillPlayer(nullptr);
    return;
  }
  // Cleared once per frame, before the first sub-step, while the contact flags are cleared in
  // every sub-step.
  pPlayer->ClearFlowFrameFlags();
  for (cChara& chara : g_Charas) {
    if (!chara.m_bDying) chara.ClearFlowFrameFlags();
  }
  // With a count of 0 the loop is skipped and the frame is still drawn.
  const int nSubSteps = g_StageData.m_nSubSteps;
  for (int i = 1; i <= nSubSteps; ++i) {
    if (RunSubStep(i)) return;
  }
  Draw(1, 0, 1, 1);
}

// Fills entry 0 of g_KeyInput for the frame, from the replay or from the live state. Returns 1
// when the replay gave no frame and the stage was set back to its start; the caller must then
// leave the frame.
int cStageScene::ReadPlayInput() {
  cKeyInput& input = g_KeyInput.At(0);
  if (IsReplayMode()) {
    input.ClearDirection();
    input.ClearButtons();
    short words[2] = {0, 0};
    if (g_Replay.PlayFrame(words) != 0) {
      g_LiveProgress.RestoreStageStart(1, g_nPlayMode, g_bStartFilePlay);
      SetStage(1, 1);
      m_nState = STAGE_START;
      return 1;
    }
    // The words are stored as signed shorts; the cast keeps the bit pattern, so 0x8000 recorded as
    // -32768 comes back as 0x8000.
    input.m_wDirection = static_cast<std::uint16_t>(words[0]);
    input.m_wButton = static_cast<std::uint16_t>(words[1]);
    input.m_nDirCode = DirectionToNumpad(input.m_wDirection);
    input.RecordHistory();
    input.RecordKeyHistories();
    return 0;
  }
  // While m_bHoldDecide is set, all buttons read as 0 until every one is released. The decide
  // press that closed a modal message therefore does not act in play too.
  if (input.m_wButton == 0) {
    m_bHoldDecide = 0;
  } else if (m_bHoldDecide) {
    input.m_wButton = 0;
  }
  // Recording follows the masking, so the histories and the replay hold the buttons play really
  // acted on.
  input.RecordHistory();
  input.RecordKeyHistories();
  if (g_SystemData.m_bRecordReplay) {
    const short words[2] = {static_cast<short>(input.m_wDirection), static_cast<short>(input.m_wButton)};
    g_Replay.RecordFrame(words);
  }
  return 0;
}

// Returns 1 when the frame must end. m_bDying is tested again before each pass because an earlier
// one may have killed the player; shots still move while the player is dying.
int cStageScene::RunSubStep(int nSubStep) {
  cPlayer& player = *Player0();
  m_nSubStep = nSubStep;
  ++m_nSubStepTotal;
  player.TickInvincible();
  for (cChara& chara : g_Charas) chara.TickInvincible();
  UpdateActiveCharas();
  if (!player.m_bDying) TickLifeTimers();
  player.ClearContactFlags();
  for (cChara& chara : g_Charas) chara.ClearContactFlags();
  // Positions are saved before anything moves; RunPlayerStep goes back to this one when the player
  // is crushed.
  player.SavePosition();
  player.SavePrevStatus();
  for (cChara& chara : g_Charas) chara.SavePosition();
  m_AxisX.Step();
  m_AxisY.Step();
  if (!player.m_bDying && RunSolidPass()) return 1;
  if (!player.m_bDying && RunPlayerStep()) return 1;
  if (!player.m_bDying && RunCharaPass()) return 1;
  MoveShots(nSubStep);
  // Area removal runs in the first sub-step alone: with 4 sub-steps it is done once per frame, not
  // four times.
  if (nSubStep == 1 && !player.m_bDying) RemoveOutsideAreas();
  if (!player.m_bDying && JudgeHits()) return 1;
  return 0;
}

void cStageScene::TickLifeTimers() {
  const cListWalk walk(*this);
  for (cChara& chara : g_Charas) {
    if (chara.m_bErased || chara.m_bDying || chara.m_nLife == kEndless) continue;
    // Life counts sub-steps, and the object goes when it falls below 0: a life of 2 lasts through
    // 1 and 0 and is erased on the third tick.
    if (--chara.m_nLife < 0) EraseCharaNode(chara);
  }
  for (cItem& item : g_Items) {
    if (item.m_bErased || item.m_nLife == kEndless) continue;
    if (--item.m_nLife < 0) EraseItemNode(item);
  }
}

// For a character whose Update reported its end. With m_bKeepDefeatedChara its node stays unless
// DieAfterTest gives 1; without it the node is erased whatever the result. A nonzero result ends
// the frame.
int cStageScene::HandleUpdateDeath(cChara& chara) {
  const int nResult = DieAfterTest(chara);
  if (g_SystemData.m_bKeepDefeatedChara) {
    if (nResult == 1) {
      EraseCharaNode(chara);
      return 1;
    }
    PlaySE(9);
    return nResult != 0 ? 1 : 0;
  }
  EraseCharaNode(chara);
  return nResult != 0 ? 1 : 0;
}

// For death by blocks, crushing or a fatal move. Unlike HandleUpdateDeath it ignores
// m_bKeepDefeatedChara, and erases the node here just for a result of 1.
int cStageScene::HandleFatal(cChara& chara) {
  PlaySE(9);
  const int nResult = DieAfterTest(chara);
  if (nResult == 1) {
    EraseCharaNode(chara);
    return 1;
  }
  return nResult != 0 ? 1 : 0;
}

// Solid characters move before the player and the others, which then collide with them at their
// new places.
int cStageScene::RunSolidPass() {
  const cListWalk walk(*this);
  for (cChara& chara : g_Charas) {
    if (!TakesPart(chara, true)) continue;
    FireTrigger(chara, TRIGGER_ALWAYS);
    if (chara.Update(0) != 0) {
      if (HandleUpdateDeath(chara)) return 1;
      continue;
    }
    if (m_bCheckHp && ReapDeadCharas() != 0) return 1;
    // ReapDeadCharas may have erased the very character being stepped.
    if (chara.m_bErased) continue;
    // Both axes are finished before the outcome is decided, and fatal wins over removal: MoveX
    // giving 4 and MoveY giving 7 goes to HandleFatal.
    bool bFatal = false, bRemove = false;
    if (chara.MoveX() == 4) bRemove = true;
    if (TestBlocksX(chara) == 2) bFatal = true;
    chara.ApplyGravity();
    const int nMoveY = chara.MoveY();
    if (nMoveY == 7) bFatal = true;
    if (nMoveY == 8) bRemove = true;
    if (TestBlocksY(chara) == 2) bFatal = true;
    if (bFatal) {
      if (HandleFatal(chara)) return 1;
    } else if (bRemove) {
      EraseCharaNode(chara);
    } else {
      chara.DecayKnockbackX();
      chara.DecayKnockbackY();
    }
  }
  return 0;
}

// szLine is an optional log line. The state changes to STAGE_RESULT at once only if Die returns 1.
void cStageScene::KillPlayer(const char* szLine) {
  if (szLine) DebugLogF("%s", szLine);
  PlaySE(8);
  cPlayer* pPlayer = Player0();
  if (pPlayer && pPlayer->Die() == 1) {
    OnStageClear();
    m_nState = STAGE_RESULT;
  }
}

// 1 clears the stage, 2 kills the player, and other values do nothing.
void cStageScene::HandleJudgement(int nResult) {
  if (nResult == 1) {
    OnStageClear();
    m_nState = STAGE_RESULT;
  } else if (nResult == 2) {
    KillPlayer(nullptr);
  }
}

int cStageScene::RunPlayerStep() {
  cPlayer& player = *Player0();
  auto Crushed = [this, &player]() {
    // m_nCrushGrace spares the player from crushing and, through Fatal, from the collisions after
    // a push. The direct block tests marked Dead 1 and Dead 4 ignore it.
    if (!IsCrushed(player) || player.m_nCrushGrace != 0) return false;
    DebugLogF("Player[P1].LRUD = %d,%d,%d,%d", player.m_bHitLeft, player.m_bHitRight, player.m_bHitTop,
              player.m_bHitBottom);
    player.RestorePosition();
    return true;
  };
  auto Fatal = [&player](int nResult) { return nResult == 2 && !player.m_bDying && player.m_nCrushGrace == 0; };
  auto Die = [this](const char* szLine) {
    KillPlayer(szLine);
    return 1;
  };

  FireTrigger(player, TRIGGER_ALWAYS);
  if (player.Update(0) != 0) return Die(nullptr);
  // Read after the trigger and Update, so a request either of them makes takes effect before the
  // player moves.
  if (m_nRequest == 1) {
    HandleJudgement(1);
    return 1;
  }
  if (m_nRequest == 2) return Die(nullptr);
  if (m_bCheckHp && ReapDeadCharas() != 0) return 1;
  const int nFloor = ApplyFloorBlock(player);
  if (nFloor == 1 || nFloor == 2) {
    HandleJudgement(nFloor);
    return 1;
  }
  if (player.m_bOnChara) RideSolidChara(player);
  player.MoveX();
  // The screen limit is applied on both sides of the block test, so the position holds to it
  // whatever that test did.
  KeepInScreenX(player);
  if (TestBlocksX(player) == 2) return Die("Dead 1");
  KeepInScreenX(player);
  player.ApplyGravity();
  if (player.MoveY() == 7) return Die("Dead 2");
  if (KeepInScreenY(player) == 2) return Die("Dead 3");
  if (TestBlocksY(player) == 2) return Die("Dead 4");
  if (KeepInScreenY(player) == 2) return Die("Dead 5");
  // Tested before the solid characters are collided with and again after them, as that collision
  // can add the second of two opposite contacts.
  if (Crushed()) return Die("Dead SP");
  if (Fatal(CollideSolidCharas(player))) return Die("Dead 6");
  if ((player.m_bHitLeft || player.m_bHitRight) && Fatal(TestBlocksXAfterPush(player))) return Die("Dead 7");
  if ((player.m_bHitTop || player.m_bHitBottom) && Fatal(TestBlocksYAfterPush(player))) return Die("Dead 8");
  if (Crushed()) return Die("Dead 9");
  player.DecayKnockbackX();
  player.DecayKnockbackY();
  return 0;
}

int cStageScene::RunCharaPass() {
  const cListWalk walk(*this);
  for (cChara& chara : g_Charas) {
    if (!TakesPart(chara, false)) continue;
    FireTrigger(chara, TRIGGER_ALWAYS);
    if (chara.Update(0) != 0) {
      // A vanishing character is erased without DieAfterTest or a sound.
      if (chara.m_bVanish) {
        EraseCharaNode(chara);
        continue;
      }
      if (HandleUpdateDeath(chara)) return 1;
      continue;
    }
    if (m_bCheckHp && ReapDeadCharas() != 0) return 1;
    if (chara.m_bErased) continue;
    if (chara.m_bOnChara) RideSolidChara(chara);
    bool bFatal = false, bRemove = false;
    if (chara.MoveX() == 4) bRemove = true;
    if (TestBlocksX(chara) == 2) bFatal = true;
    chara.ApplyGravity();
    const int nMoveY = chara.MoveY();
    if (nMoveY == 7) bFatal = true;
    if (nMoveY == 8) bRemove = true;
    if (TestBlocksY(chara) == 2) bFatal = true;
    if (CollideSolidCharas(chara) == 2) bFatal = true;
    // A result of 2 from these two is dropped, where RunPlayerStep may treat it as fatal.
    TestBlocksXAfterPush(chara);
    TestBlocksYAfterPush(chara);
    if (bFatal || IsCrushed(chara)) {
      if (HandleFatal(chara)) return 1;
    } else if (bRemove) {
      EraseCharaNode(chara);
    } else {
      chara.DecayKnockbackX();
      chara.DecayKnockbackY();
    }
  }
  return 0;
}

void cStageScene::MoveShots(int nSubStep) {
  for (auto it = m_Shots.begin(); it != m_Shots.end();) {
    // The iterator moves on before the shot is handled, so EraseShot cannot take away the node it
    // stands on.
    cShot& shot = *it++;
    if (shot.Move() != 0) {
      EraseShot(shot);
      continue;
    }
    shot.ApplyGravity();
    shot.MoveY();
    shot.MoveX();
    if (nSubStep == 1 && shot.m_bIsShot) {
      // Faction 0 is held to area 3, all other factions to area 4.
      const cStageSubRec& area = g_StageData.m_RemoveArea[shot.m_nFaction == 0 ? 3 : 4];
      if (shot.IsOutsideArea(area)) {
        EraseShot(shot);
        continue;
      }
    }
    if (shot.HitsBlock() != 0) EraseShot(shot);
  }
}

void cStageScene::RemoveOutsideAreas() {
  const cListWalk walk(*this);
  for (const bool bSolid : {false, true}) {
    if (!(bSolid ? m_bAreaSolid : m_bAreaChara)) continue;
    const cStageSubRec& area = g_StageData.m_RemoveArea[bSolid ? 1 : 0];
    for (cChara& chara : g_Charas) {
      // Unlike TakesPart this does not ask for m_bActive, so an inactive character outside the
      // area is removed too.
      if (chara.m_bErased || IsSolid(chara) != bSolid || chara.m_bDying || !chara.m_bAppeared) continue;
      if (chara.IsOutsideArea(area)) EraseCharaNode(chara);
    }
  }
  if (m_bAreaItem) {
    for (cItem& item : g_Items) {
      if (!item.m_bErased && item.IsOutsideArea(g_StageData.m_RemoveArea[2])) EraseItemNode(item);
    }
  }
}

int cStageScene::JudgeHits() {
  cPlayer& player = *Player0();
  for (int nJudge = 0; nJudge < 3; ++nJudge) {
    // The order decides: the first test to give 1 or 2 settles the sub-step, and those after it do
    // not run.
    const int nResult = nJudge == 0 ? TouchItemBlock(player) : nJudge == 1 ? JudgeTeamHits() : HitPlayerVsItems(player);
    if (nResult == 1 || nResult == 2) {
      HandleJudgement(nResult);
      return 1;
    }
    if (nJudge == 1 && player.m_bDying) return 0;  // the item contact runs only for a live player
  }
  return 0;
}
