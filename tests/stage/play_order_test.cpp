// The order in which one play frame steps the objects, from the stage's call log.
#include <gtest/gtest.h>

#include "base/key_input.h"
#include "data/condition.h"
#include "data/item_data.h"
#include "data/system_data.h"
#include "stage/scene_test_support.h"
#include "stage/stage_fixture.h"

namespace {

using stagetest::StageFixture;

// The every-frame trigger of each sub-step: solid characters first in list order, then the
// player, then the other characters in list order; N = 2 runs the round twice. Shots and items
// fire nothing. The objects stand apart, so no hit ends the frame.
TEST(PlayOrder, EveryFrameTriggersOfOneFrameInSubStepOrder) {
  StageFixture f({}, 40, 30, 2);
  ASSERT_EQ(g_StageData.m_nSubSteps, 2);
  f.AddPlayer(400, 500);
  cChara& a = f.AddChara(480, 500, 16, 16, 1);
  cChara& solid1 = f.AddChara(560, 500, 32, 16, 2);
  cChara& b = f.AddChara(640, 500, 16, 16, 2);
  cChara& solid2 = f.AddChara(720, 500, 32, 16, 1);
  cChara& dying = f.AddChara(800, 500, 16, 16, 1);
  cChara& asleep = f.AddChara(880, 500, 16, 16, 2);
  for (cChara& chara : g_Charas) {
    chara.m_Data.m_nActiveRange = 3;
    chara.m_bActive = 1;
  }
  solid1.m_Data.m_bBlockChara = 1;
  solid2.m_Data.m_bBlockChara = 1;
  dying.m_bDying = 1;
  asleep.m_Data.m_Conditions.emplace_back().m_nKind = COND_NONE;  // never present
  cItem& item = g_Items.emplace_back();
  stagetest::SetBox(item, 420, 400, 16, 16);
  item.m_nLife = 2147483647;
  cShot& shot = f.m_Scene.m_Shots.emplace_back();
  stagetest::SetBox(shot, 440, 300, 8, 8);
  shot.m_nTeam = 0;
  shot.m_nLife = 2147483647;
  f.m_Scene.m_TeamShots.At(0).push_back(&shot);
  g_KeyInput.At(0).ClearDirection();
  g_KeyInput.At(0).ClearButtons();
  f.m_Scene.m_nState = STAGE_PLAY;

  f.m_Scene.StatePlay();

  std::vector<std::string> triggers;
  for (const std::string& line : f.m_Log) {
    if (line.rfind("trigger ", 0) == 0 && line.size() > 2 && line.compare(line.size() - 2, 2, " 0") == 0) {
      triggers.push_back(line);
    }
  }
  auto T = [](const cCharaBase& obj) { return "trigger " + std::to_string(obj.m_nSerial) + " 0"; };
  const cPlayer& player = g_Players.front();
  const std::vector<std::string> round = {T(solid1), T(solid2), T(player), T(a), T(b)};
  std::vector<std::string> expected = round;
  expected.insert(expected.end(), round.begin(), round.end());
  EXPECT_EQ(triggers, expected);
  EXPECT_EQ(f.m_Scene.m_nSubStepTotal, 2);
  EXPECT_EQ(f.m_Scene.m_nState, STAGE_PLAY);
}

}  // namespace

// ---- The whole call log of one frame.

// The frame's call log with N = 2: two solid characters, the player landing on a floor and taking
// an item, a shot of the player's side striking a team 1 character that touches a team 2 one. The
// shot and the item are reached only after the moves of sub-step 1, so the hits show that the
// moves come first.
TEST(PlayOrder, CallLogOfOneFrame) {
  const stagetest::SavedGlobals saved;
  g_StageData.m_bOnScreenOnly = 0;
  g_StageData.m_nTeamHitLevel = 0;
  g_StageData.m_nCharaHitWait = 30;
  g_StageData.m_nCharaInvincible = 0;
  g_SystemData.m_bKeepDefeatedChara = 0;
  g_KeyInput.assign(1, cKeyInput{});
  g_nTitleChoice = 0;
  StageFixture f({}, 40, 30, 2);
  ASSERT_EQ(g_StageData.m_nSubSteps, 2);
  for (int c = 19; c <= 21; ++c) f.Cell(c, 20).m_nHitKind = BLOCK_HIT_SOLID;  // floor at y 640

  auto Boxes = [](cCharaBase& obj) {
    for (HITBOX* pBox : {&obj.m_HitBox, &obj.m_ShotBox}) {
      pBox->nWidth = obj.m_nHitW;
      pBox->nHeight = obj.m_nHitH;
      pBox->rect = DRECT{obj.m_dX, obj.m_dY, obj.m_dRight, obj.m_dBottom};
    }
  };
  auto Flying = [&Boxes](cChara& chara, bool bSolid) -> cChara& {
    chara.m_Data.m_bBlockChara = bSolid ? 1 : 0;
    chara.m_Data.m_nMaxHP = 10;
    chara.m_bNoGravity = 1;
    chara.m_bActive = 1;
    chara.m_bSkipScreenX = chara.m_bSkipScreenY = 1;
    Boxes(chara);
    return chara;
  };
  // The list order is the solid pass's and the ordinary pass's order.
  cChara& solid1 = Flying(f.AddChara(400, 500, 32, 16, 2), true);
  cChara& a = Flying(f.AddChara(500, 600, 16, 16, 1), false);
  cChara& b = Flying(f.AddChara(508, 600, 16, 16, 2), false);
  cChara& solid2 = Flying(f.AddChara(800, 500, 32, 16, 1), true);
  a.m_Data.m_nContactPower = 1;  // hurts b; b does not hurt a

  // Falls 3.1 px in sub-step 1 onto the floor (bottom 637 -> 640.1), then rests.
  cPlayer& player = f.AddPlayer(640, 614, 16, 24);
  Boxes(player);
  player.m_PickupBox.nWidth = 16;
  player.m_PickupBox.nHeight = 24;
  player.m_PickupBox.rect = player.m_HitBox.rect;
  player.m_dVY = 3;

  // Just under the player's pick-up box until the player has moved.
  cItem& item = g_Items.emplace_back();
  stagetest::SetBox(item, 644, 638, 8, 8);
  item.m_nSerial = 7;
  item.m_nLife = 2147483647;
  item.m_nGraphicId = 1;
  item.m_Data.m_nTakeMode = ITEM_TAKE_ONCE;

  // 4 px per sub-step to the right: it reaches a (x 500) only by its move of sub-step 1.
  cShot& shot = f.m_Scene.m_Shots.emplace_back();
  stagetest::SetBox(shot, 490, 604, 8, 8);
  shot.m_Orbit.dVelX = 4;
  shot.m_nTeam = 0;
  shot.m_nFaction = 0;
  shot.m_bIsShot = 1;
  shot.m_bNoGravity = 1;
  shot.m_nLife = 2147483647;
  shot.m_AttackBox.nWidth = shot.m_AttackBox.nHeight = 8;
  shot.m_AttackRect = DRECT{490, 604, 497, 611};
  shot.m_LaunchParams.m_nPower = 1;
  f.m_Scene.m_TeamShots.At(0).push_back(&shot);
  f.m_Scene.m_nState = STAGE_PLAY;

  f.m_Scene.StatePlay();

  ASSERT_EQ(solid1.m_nSerial, 1);
  ASSERT_EQ(a.m_nSerial, 2);
  ASSERT_EQ(b.m_nSerial, 3);
  ASSERT_EQ(solid2.m_nSerial, 4);
  ASSERT_EQ(player.m_nSerial, 0);
  // "operation serial argument"; triggers: 0 every frame, 4 body contact, 7 shot contact, 8 item
  // contact, 9 / 13 / 15 block touch, vertical block touch, landing.
  const std::vector<std::string> expected = {
      // Sub-step 1: the solid pass, the player's step, the ordinary pass.
      "trigger 1 0",
      "trigger 4 0",
      "trigger 0 0",
      "trigger 0 9",
      "trigger 0 13",
      "trigger 0 15",
      "trigger 2 0",
      "trigger 3 0",
      // Team hits: the shot against team 1 (sound 7, the shot used up), then team 1 against team 2.
      "trigger 2 7",
      "sound 0 7",
      "trigger 2 4",
      "trigger 3 4",
      "sound 0 7",
      // The item contact of the player: taken once, erased.
      "trigger 0 8",
      "item 7 0",
      "erase-item 7 0",
      // Sub-step 2: the same passes; b is still invincible to a, the shot and the item are gone.
      "trigger 1 0",
      "trigger 4 0",
      "trigger 0 0",
      "trigger 2 0",
      "trigger 3 0",
      "trigger 2 4",
      "trigger 3 4",
      // The frame's drawing.
      "draw 0 1",
  };
  EXPECT_EQ(f.m_Log, expected);
  EXPECT_TRUE(f.m_Scene.m_Shots.empty());
  EXPECT_TRUE(g_Items.empty());
  EXPECT_EQ(b.m_nHP, 9);
  EXPECT_EQ(a.m_nHP, 9);
  EXPECT_EQ(player.m_dVY, 0.1);  // landed in sub-step 1, gravity of sub-step 2
  EXPECT_EQ(f.m_Scene.m_nState, STAGE_PLAY);
}
