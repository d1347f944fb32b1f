// The order in which one play frame steps the objects, from the stage's call log.
#include <gtest/gtest.h>

#include "base/key_input.h"
#include "data/condition.h"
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
