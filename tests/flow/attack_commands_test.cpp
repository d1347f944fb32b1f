#include "flow/attack_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "data/common_palette.h"
#include "data/database.h"
#include "data/stage_data.h"
#include "flow/flow_builders.h"
#include "objects/chara.h"
#include "platform/core/messages.h"
#include "stage/stage_world.h"

namespace {

using flowtest::Cmd;
using flowtest::Flow;

// One shot of 10 pixels per frame.
void OneShot(cEdShot& e) {
  e.m_nShotCount = 1;
  e.m_nSpeed = 100;
}

// Sword types: 0 of 40 x 20, 1 of 24 x 48.
class AttackTest : public flowtest::FlowTest {
 protected:
  void SetUp() override {
    flowtest::FlowTest::SetUp();
    m_SavedSwords = g_Database.m_SwordType;
    m_SavedPalette = g_CommonPalette;
    g_Database.m_SwordType.assign(2, cSwordType());
    const int sizes[2][2] = {{40, 20}, {24, 48}};
    for (int i = 0; i < 2; ++i) {
      g_Database.m_SwordType[static_cast<std::size_t>(i)].m_Frames.At(0).m_nWidth = sizes[i][0];
      g_Database.m_SwordType[static_cast<std::size_t>(i)].m_Frames.At(0).m_nHeight = sizes[i][1];
    }
  }
  void TearDown() override {
    g_Database.m_SwordType = m_SavedSwords;
    g_CommonPalette = m_SavedPalette;
    flowtest::FlowTest::TearDown();
  }
  // The team lists holding the shot, as indexes.
  std::vector<int> TeamsOf(const cShot& shot) {
    std::vector<int> teams;
    for (int t = 0; t < static_cast<int>(Scene().m_TeamShots.size()); ++t) {
      const TEAMLIST& list = Scene().m_TeamShots.At(t);
      if (std::find(list.begin(), list.end(), &shot) != list.end()) teams.push_back(t);
    }
    return teams;
  }
  // Sub-steps to run a command of a time (1/10 s) to its end, and a few more.
  static int StepsFor(int nTime) { return 6 * SubSteps() * nTime + 3; }

  cArray<cSwordType> m_SavedSwords;
  cCommonPalette m_SavedPalette;
};

// A shot command launches once on its first step, whatever its time; its sound follows the
// on-screen rule.
TEST_F(AttackTest, ShotLaunchesOnce) {
  struct Case {
    const char* name;
    int nTime, bOnlyOnScreen, bOnScreen;
    int nSounds;
  };
  const Case cases[] = {
      {"time 0", 0, 1, 1, 1},
      {"time 2 s", 20, 1, 1, 1},
      {"off screen, sound on screen only", 0, 1, 0, 0},
      {"off screen, sound anywhere", 20, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene().ClearWorld();
    cChara& chara = AddChara();
    chara.m_bOnScreen = c.bOnScreen;
    const Cmd shot = Cmd(CMD_SHOT).time(c.nTime).sound(3).onScreenOnly(c.bOnlyOnScreen).shot(OneShot);
    const flowtest::FlowTrace trace = RunFlow(chara, Flow(FLOW_TRIGGER_NONE).cmds({shot}), StepsFor(c.nTime));
    EXPECT_EQ(Scene().m_Shots.size(), 1u);
    EXPECT_EQ(trace.Count(3), c.nSounds);
    EXPECT_GE(trace.EndStep(), 1);
  }
}

// A sword is entered in the shot list and its team's list only, under the next shot serial, the
// counter the shots take as well; the sword takes its size from its type.
TEST_F(AttackTest, OneSword) {
  cChara& target = AddChara(600, 400);
  cChara& chara = AddChara(400, 400, 0, 0, 2);
  chara.m_pTarget = &target;
  Scene().m_nShotSerial = 41;
  cCmdRun& state = GiveCommand(chara, Cmd(CMD_SWORD).sound(4).shot([](cEdShot& e) { e.m_nOrbit = 1; }));
  StepKind(chara, state);
  StepKind(chara, state);  // a later step does nothing

  ASSERT_EQ(Scene().m_Shots.size(), 1u);
  const cShot& sword = Scene().m_Shots.front();
  EXPECT_EQ(sword.m_bIsShot, 0);
  EXPECT_EQ(sword.m_nSerial, 41);
  EXPECT_EQ(sword.m_nOwnerSerial, chara.m_nSerial);
  EXPECT_EQ(sword.m_nHitW, 24);
  EXPECT_EQ(sword.m_nHitH, 48);
  EXPECT_EQ(TeamsOf(sword), std::vector<int>{2});
  EXPECT_EQ(sword.m_pTarget, nullptr);
  EXPECT_TRUE(target.m_Shots.empty());
  EXPECT_EQ(Trace().Count(4), 1);
  EXPECT_EQ(Scene().m_nShotSerial, 42);

  cCmdRun& shot = GiveCommand(chara, Cmd(CMD_SHOT).shot(OneShot));
  StepKind(chara, shot);
  ASSERT_EQ(Scene().m_Shots.size(), 2u);
  EXPECT_EQ(Scene().m_Shots.back().m_nSerial, 42);
  EXPECT_TRUE(ReportLines().empty());
}

// A sword type outside the database is reported and type 0 is used; a team outside the team lists
// is reported and the unit goes to list 0.
TEST_F(AttackTest, BadSwordTypeAndTeam) {
  struct Case {
    const char* name;
    int nKind, nOrbit, bUserTeam, nTeam;
    int nWidth;  // of a sword; 0 for a shot
    std::vector<int> teams;
    std::string report;
  };
  const std::string typeSize = std::to_string(sizeof(cSwordType));
  const std::string listSize = std::to_string(sizeof(TEAMLIST));
  const std::vector<Case> cases = {
      {"sword type 5", CMD_SWORD, 5, 1, 0, 40, {2}, "err V[5] ( 2 , " + typeSize + " )"},
      {"sword type -1", CMD_SWORD, -1, 1, 0, 40, {2}, "err V[-1] ( 2 , " + typeSize + " )"},
      {"sword of team 9", CMD_SWORD, 1, 0, 9, 24, {0}, "err V[9] ( 8 , " + listSize + " )"},
      {"shot of team 8", CMD_SHOT, 0, 0, 8, 0, {0}, "err V[8] ( 8 , " + listSize + " )"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene().ClearWorld();
    const std::size_t nBefore = ReportLines().size();
    cChara& chara = AddChara(400, 400, 0, 0, 2);
    cCmdRun& state = GiveCommand(chara, Cmd(c.nKind).shot([&](cEdShot& e) {
      OneShot(e);
      e.m_nOrbit = static_cast<signed char>(c.nOrbit);
      e.m_bUserTeam = static_cast<signed char>(c.bUserTeam);
      e.m_nTeam = static_cast<signed char>(c.nTeam);
    }));
    StepKind(chara, state);
    ASSERT_EQ(Scene().m_Shots.size(), 1u);
    const cShot& unit = Scene().m_Shots.front();
    if (c.nWidth) {
      EXPECT_EQ(unit.m_nHitW, c.nWidth);
    }
    EXPECT_EQ(TeamsOf(unit), c.teams);
    const std::vector<std::string> lines = ReportLines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(nBefore), lines.end()),
              std::vector<std::string>{c.report});
    EXPECT_EQ(TakePosted(plat::WM_CLOSE), 1);
  }
}

// The summons act once, on the first step of a command of 1 s, with one sound.
TEST_F(AttackTest, SummonsOnce) {
  cCharaData kind;
  g_CommonPalette.m_vCharaKinds.assign(1, kind);
  cItemData item;
  item.m_nGraphicNumber = 3;
  g_CommonPalette.m_vItemKinds.assign(1, item);
  cBlockData block;
  block.m_nHitKind = BLOCK_HIT_SOLID;
  g_CommonPalette.m_vBlockKinds.assign(2, block);
  const auto solidCells = [] {
    return std::count_if(g_BlockMap.begin(), g_BlockMap.end(),
                         [](const cBlockCell& cell) { return cell.m_nHitKind == BLOCK_HIT_SOLID; });
  };
  struct Case {
    int nKind, nSummonKind;
    std::function<long()> fnCount;
  };
  const Case cases[] = {
      {CMD_SUMMON_CHARA, 0, [] { return static_cast<long>(g_Charas.size()); }},
      {CMD_SUMMON_ITEM, 0, [] { return static_cast<long>(g_Items.size()); }},
      {CMD_SUMMON_BLOCK, 1, solidCells},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nKind);
    UseStage();
    cChara& chara = AddChara();
    const long nBefore = c.fnCount();
    const Cmd summon = Cmd(c.nKind).time(10).sound(6).shot([&](cEdShot& e) {
      e.m_nFormation = SHOT_FORM_EXPLOSION;
      e.m_nShotCount = 1;
      e.m_nSummonKind = static_cast<short>(c.nSummonKind);
    });
    const flowtest::FlowTrace trace = RunFlow(chara, Flow(FLOW_TRIGGER_NONE).cmds({summon}), StepsFor(10));
    EXPECT_EQ(c.fnCount() - nBefore, 1);
    EXPECT_EQ(trace.Count(6), 1);
  }
}

// A command stored without its launch block does nothing on any step.
TEST_F(AttackTest, WithoutTheLaunchBlock) {
  const CmdExecFunc handlers[] = {CmdShot, CmdSword, CmdSummonBlock, CmdSummonChara, CmdSummonItem};
  const int kinds[] = {CMD_SHOT, CMD_SWORD, CMD_SUMMON_BLOCK, CMD_SUMMON_CHARA, CMD_SUMMON_ITEM};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(kinds[i]);
    cChara& chara = AddChara();
    cCmdRun& state = GiveCommand(chara, Cmd(kinds[i]).sound(6).onScreenOnly(0));
    ClearTrace();
    handlers[i](&chara, &state);
    EXPECT_EQ(state.m_nStep, 0);
    EXPECT_TRUE(Trace().sounds.empty());
    EXPECT_TRUE(Scene().m_Shots.empty());
  }
}

}  // namespace
