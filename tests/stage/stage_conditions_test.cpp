// Conditions of blocks, characters, items and flows; presence and appearance in every sub-step;
// the floors under the player and item blocks; the time limit, play time, pause key and music.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "base/frame_timer.h"
#include "base/key_input.h"
#include "base/log_test_fixture.h"
#include "base/main_window.h"
#include "base/user_messages.h"
#include "data/condition.h"
#include "data/kind_refs.h"
#include "data/progress_data.h"
#include "platform/core/messages.h"
#include "platform/input/keyboard.h"
#include "stage/stage_fixture.h"
#include "stage/stage_queries.h"

namespace {

using stagetest::StageFixture;

cCondition MakeCondition(int nKind, int nIndex, int nCompare, int nValue) {
  cCondition c;
  c.m_nKind = static_cast<signed char>(nKind);
  c.m_nIndex = static_cast<short>(nIndex);
  c.m_nCompare = static_cast<signed char>(nCompare);
  c.m_nValue = nValue;
  return c;
}

// ---- Conditions.

// Comparisons 0..5 of a variable v with the value a; any other comparison is false. Each variable
// kind reads its own table: common (the live progress record), stage, the subject's own.
TEST(StageConditions, ComparisonsOfEachVariableKind) {
  struct Case {
    int nCompare, v, a, bHolds;
  };
  const Case cases[] = {
      {0, 3, 3, 1}, {0, 3, 4, 0}, {1, 3, 4, 1}, {1, 3, 3, 0}, {2, 3, 3, 1}, {2, 2, 3, 0}, {3, 3, 3, 1},
      {3, 4, 3, 0}, {4, 4, 3, 1}, {4, 3, 3, 0}, {5, 2, 3, 1}, {5, 3, 3, 0}, {6, 3, 3, 0}, {-1, 3, 3, 0},
  };
  StageFixture f;
  cChara& chara = f.AddChara(400, 400, 16, 16);
  chara.m_Vars.assign(kCharaVarCount, 0);
  const int nSavedCommon = g_LiveProgress.m_Variable.At(4);
  for (int nKind = COND_COMMON_VAR; nKind <= COND_CHARA_VAR; ++nKind) {
    for (const Case& c : cases) {
      g_LiveProgress.m_Variable.At(4) = nKind == COND_COMMON_VAR ? c.v : 100;
      f.m_Scene.m_StageVars.At(4) = nKind == COND_STAGE_VAR ? c.v : 100;
      chara.m_Vars.At(4) = nKind == COND_CHARA_VAR ? c.v : 100;
      EXPECT_EQ(f.m_Scene.CheckCondition(MakeCondition(nKind, 4, c.nCompare, c.a), &chara), c.bHolds)
          << "kind " << nKind << " compare " << c.nCompare << " " << c.v << " " << c.a;
    }
  }
  g_LiveProgress.m_Variable.At(4) = nSavedCommon;
  // Without a subject an own-variable condition does not hold.
  EXPECT_EQ(f.m_Scene.CheckCondition(MakeCondition(COND_CHARA_VAR, 4, 0, 100), nullptr), 0);
}

// Unknown kinds never hold.
TEST(StageConditions, UnknownKindsAreFalse) {
  StageFixture f;
  cChara& chara = f.AddChara(400, 400, 16, 16);
  for (int nKind : {0, 8, -1, 127}) {
    EXPECT_EQ(f.m_Scene.CheckCondition(MakeCondition(nKind, 0, COND_CMP_EQUAL, 0), &chara), 0) << nKind;
  }
}

// Kinds 5 to 7 are the subject's own state and distance tests; without a subject they are false.
TEST(StageConditions, StateAndDistanceKindsAskTheSubject) {
  StageFixture f;
  cChara& chara = f.AddChara(400, 400, 16, 16);
  chara.m_nFacing = 0;
  struct Case {
    int nKind, nStatus, nIndex, bHolds;
  } const cases[] = {
      {COND_STATUS2, 5, 1, 1},  // size factor 1
      {COND_STATUS2, 5, 2, 0},
      {COND_STATUS3, 0, 0, 1},  // facing left
      {COND_STATUS3, 1, 0, 0},  // facing right
  };
  for (const Case& c : cases) {
    cCondition cond = MakeCondition(c.nKind, c.nIndex, COND_CMP_EQUAL, 0);
    cond.m_nSubject = COND_SUBJECT_SELF;
    cond.m_nStatus = static_cast<decltype(cond.m_nStatus)>(c.nStatus);
    EXPECT_EQ(f.m_Scene.CheckCondition(cond, &chara), c.bHolds) << c.nKind << " " << c.nStatus << " " << c.nIndex;
    EXPECT_EQ(f.m_Scene.CheckCondition(cond, nullptr), 0);
  }
  const cCondition distance = MakeCondition(COND_DISTANCE, 0, COND_CMP_EQUAL, 0);
  EXPECT_EQ(f.m_Scene.CheckCondition(distance, &chara), chara.TestDistanceCondition(distance));
  EXPECT_EQ(f.m_Scene.CheckCondition(distance, nullptr), 0);
}

// Mode 0: all (empty holds); mode 1: any (empty does not); other modes never.
TEST(StageConditions, ListModes) {
  StageFixture f;
  const cCondition yes = MakeCondition(COND_STAGE_VAR, 0, COND_CMP_EQUAL, 0);
  const cCondition no = MakeCondition(COND_STAGE_VAR, 0, COND_CMP_EQUAL, 1);
  struct Case {
    std::vector<cCondition> list;
    int nMode, bHolds;
  };
  const Case cases[] = {
      {{}, 0, 1},         {{}, 1, 0},         {{}, 2, 0},          {{yes, yes}, 0, 1}, {{yes, no}, 0, 0},
      {{no, yes}, 1, 1},  {{no, no}, 1, 0},   {{yes, yes}, 2, 0},  {{yes}, -1, 0},
  };
  for (const Case& c : cases) {
    cConditionList list(c.list.begin(), c.list.end());
    EXPECT_EQ(f.m_Scene.CheckConditions(list, c.nMode, nullptr), c.bHolds)
        << "size " << c.list.size() << " mode " << c.nMode;
  }
}

// Every owner holds with an empty list whatever its mode; a non-empty list under mode 2 never holds.
// A satisfied-once owner holds after its variable changes back; without the option it follows.
TEST(StageConditions, OwnerFormsShareTheEmptyAndOnceRules) {
  StageFixture f;
  f.AddPlayer(400, 400);
  cChara& chara = f.AddChara(400, 400, 16, 16);
  cItem& item = g_Items.emplace_back();
  cBlockCell& cell = f.Cell(3, 3);
  cFlowData flowDef;
  cFlowRun flow;
  flow.m_lpFlow = &flowDef;
  cConditionList* lists[] = {&chara.m_Data.m_Conditions, &item.m_Data.m_Conditions, &cell.m_Conditions,
                             &flowDef.m_Conditions};
  signed char* modes[] = {&chara.m_Data.m_nCondMode, &item.m_Data.m_nCondMode, &cell.m_nCondMode,
                          &flowDef.m_nCondMode};
  const auto check = [&](int nOwner) {
    switch (nOwner) {
      case 0: return f.m_Scene.CheckCharaConditions(chara);
      case 1: return f.m_Scene.CheckItemConditions(item);
      case 2: return f.m_Scene.CheckBlockConditions(cell);
      default: return f.m_Scene.CheckFlowConditions(flow, chara);
    }
  };
  const auto setOnce = [&](int nOwner, int bOnce) {
    switch (nOwner) {
      case 0: chara.m_Data.m_bCondOnce = static_cast<char>(bOnce); chara.m_bConditionsMet = 0; break;
      case 1: item.m_Data.m_bCondOnce = static_cast<char>(bOnce); item.m_bConditionsMet = 0; break;
      case 2: cell.m_bCondOnce = static_cast<char>(bOnce); cell.m_bSatisfied = 0; break;
      default: flowDef.m_bCondOnce = static_cast<signed char>(bOnce); flow.m_bSatisfied = 0; break;
    }
  };
  for (int nOwner = 0; nOwner < 4; ++nOwner) {
    SCOPED_TRACE(nOwner);
    for (int nMode : {0, 1, 2}) {
      lists[nOwner]->clear();
      *modes[nOwner] = static_cast<signed char>(nMode);
      EXPECT_EQ(check(nOwner), 1) << "empty, mode " << nMode;
    }
    lists[nOwner]->assign(1, MakeCondition(COND_STAGE_VAR, 7, COND_CMP_EQUAL, 1));
    f.m_Scene.m_StageVars.At(7) = 1;
    *modes[nOwner] = 2;
    EXPECT_EQ(check(nOwner), 0) << "mode 2";
    *modes[nOwner] = 0;
    for (int bOnce : {0, 1}) {
      setOnce(nOwner, bOnce);
      f.m_Scene.m_StageVars.At(7) = 0;
      EXPECT_EQ(check(nOwner), 0) << "once " << bOnce;
      f.m_Scene.m_StageVars.At(7) = 1;
      EXPECT_EQ(check(nOwner), 1) << "once " << bOnce;
      f.m_Scene.m_StageVars.At(7) = 0;
      EXPECT_EQ(check(nOwner), bOnce) << "changed back, once " << bOnce;
    }
    lists[nOwner]->clear();
  }
}

// The block map asks the stage-play scene through the installed queries; the subject of a cell's
// own-variable condition is player 0.
TEST(StageConditions, InstalledQueriesDecideACellWithConditions) {
  StageFixture f;
  cPlayer& player = f.AddPlayer(400, 400);
  player.m_Vars.assign(kCharaVarCount, 0);
  cBlockCell& cell = f.Cell(3, 3);
  cell.m_nHitKind = BLOCK_HIT_SOLID;
  cell.m_Conditions.assign(1, MakeCondition(COND_CHARA_VAR, 2, COND_CMP_EQUAL, 5));
  StageQueries().Install(&StageSceneQueries());
  EXPECT_EQ(cell.GetHitKind(1), BLOCK_HIT_NONE);
  player.m_Vars.At(2) = 5;
  EXPECT_EQ(cell.GetHitKind(1), BLOCK_HIT_SOLID);
  EXPECT_EQ(cell.m_bSatisfied, 1);
  StageQueries().Install(nullptr);
}

class StageConditionsBadInput : public logtest::LogFixture {};

// Variable indexes outside the tables read element 0 through the checked arrays.
TEST_F(StageConditionsBadInput, VariableIndexOutsideTheTableReadsElementZero) {
  StageFixture f;
  f.m_Scene.m_StageVars.At(0) = 9;
  EXPECT_EQ(f.m_Scene.CheckCondition(MakeCondition(COND_STAGE_VAR, 300, COND_CMP_EQUAL, 9), nullptr), 1);
  EXPECT_EQ(f.m_Scene.CheckCondition(MakeCondition(COND_STAGE_VAR, -1, COND_CMP_EQUAL, 9), nullptr), 1);
  // A subject without variables reads 0.
  cChara bare;
  EXPECT_EQ(f.m_Scene.CheckCondition(MakeCondition(COND_CHARA_VAR, 2, COND_CMP_EQUAL, 0), &bare), 1);
  EXPECT_EQ(ReportLines(), (std::vector<std::string>{"err V[300] ( 255 , 4 )", "err V[-1] ( 255 , 4 )",
                                                     "err V[2] ( 0 , 4 )"}));
}

// A group number outside the appear-group bytes marks and reads element 0, reported.
TEST_F(StageConditionsBadInput, GroupNumberOutsideTheGroupBytesIsReported) {
  StageFixture f;
  cChara& chara = f.AddChara(400, 400, 16, 16);
  chara.m_bNoGravity = 1;
  chara.m_Data.m_bGroup = 1;
  chara.m_Data.m_nGroupNumber = 100;
  cChara& member = f.AddChara(1500, 400, 16, 16);
  member.m_bNoGravity = 1;
  member.m_Data.m_bGroup = 1;
  member.m_Data.m_nGroupNumber = -5;
  f.m_Scene.UpdateActiveCharas();
  EXPECT_EQ(f.m_Scene.m_ActiveWork.At(0), 1);
  EXPECT_EQ(chara.m_bActive, 1);
  EXPECT_EQ(member.m_bActive, 1);
  EXPECT_EQ(ReportLines(), (std::vector<std::string>{"err V[100] ( 60 , 1 )", "err V[100] ( 60 , 1 )",
                                                     "err V[-5] ( 60 , 1 )"}));
}

// ---- Presence and appearance.

class ActiveCharasTest : public ::testing::Test {
 protected:
  // A character of a 16 x 16 box at (x, y) whose definition asks nothing.
  cChara& Add(double x, double y) {
    cChara& chara = f.AddChara(x, y, 16, 16);
    chara.m_bNoGravity = 1;
    return chara;
  }
  StageFixture f;
};

// The scroll shows x 320..959 and y 320..799.
TEST_F(ActiveCharasTest, PresenceScreenAndGroupFlags) {
  cPlayer& player = f.AddPlayer(100, 100);
  player.m_bAppeared = player.m_bOnScreen = 0;
  cChara& onScreen = Add(400, 400);
  cChara& offScreen = Add(1200, 400);
  cChara& absent = Add(400, 400);
  absent.m_Data.m_Conditions.assign(1, MakeCondition(COND_STAGE_VAR, 0, COND_CMP_EQUAL, 1));
  absent.m_bActive = 1;
  cChara& everywhere = Add(1200, 400);
  everywhere.m_bSkipScreenX = everywhere.m_bSkipScreenY = 1;
  // An off-screen member of a group with an on-screen one acts; the group's vector is refilled.
  cChara& leader = Add(500, 400);
  leader.m_Data.m_bGroup = 1;
  leader.m_Data.m_nGroupNumber = 4;
  cChara& member = Add(1500, 400);
  member.m_Data.m_bGroup = 1;
  member.m_Data.m_nGroupNumber = 4;
  cChara& otherGroup = Add(1500, 400);
  otherGroup.m_Data.m_bGroup = 1;
  otherGroup.m_Data.m_nGroupNumber = 5;
  f.m_Scene.m_ActiveWork.At(5) = 1;
  cItem& item = g_Items.emplace_back();
  stagetest::SetBox(item, 1200, 400, 16, 16);
  cShot& shot = f.m_Scene.m_Shots.emplace_back();
  stagetest::SetBox(shot, 400, 400, 16, 16);

  f.m_Scene.UpdateActiveCharas();

  EXPECT_EQ(player.m_bAppeared, 1);
  EXPECT_EQ(player.m_bOnScreen, 1);
  struct Row {
    const char* name;
    cChara& chara;
    int bAppeared, bOnScreen, bAxes, bActive;
  };
  const Row rows[] = {
      {"on screen", onScreen, 1, 1, 1, 1},     {"off screen", offScreen, 1, 0, 0, 0},
      {"absent", absent, 0, 0, 0, 1},          {"all ranges", everywhere, 1, 0, 1, 1},
      {"group leader", leader, 1, 1, 1, 1},    {"group member", member, 1, 0, 0, 1},
      {"other group", otherGroup, 1, 0, 0, 0},
  };
  for (const Row& r : rows) {
    EXPECT_EQ((std::vector<int>{r.chara.m_bAppeared, r.chara.m_bOnScreen, r.chara.m_bOnScreenAxes, r.chara.m_bActive}),
              (std::vector<int>{r.bAppeared, r.bOnScreen, r.bAxes, r.bActive}))
        << r.name;
  }
  EXPECT_EQ(f.m_Scene.m_ActiveWork.At(4), 1);
  EXPECT_EQ(f.m_Scene.m_ActiveWork.At(5), 0);
  EXPECT_EQ(item.m_bAppeared, 1);
  EXPECT_EQ(item.m_bOnScreen, 0);
  EXPECT_EQ(shot.m_bAppeared, 1);
  EXPECT_EQ(shot.m_bOnScreen, 1);
}

// Off screen a character with gravity keeps acting while it jumps, or falls after it has acted;
// the stay-active mode keeps it acting everywhere once it has acted.
TEST_F(ActiveCharasTest, AirborneAndStayActiveCharactersKeepActing) {
  struct Case {
    const char* name;
    int bNoGravity, bJumping, bFalling, bEverActive, nActiveMode;
    int bActive;
  };
  const Case cases[] = {
      {"jumping", 0, 1, 0, 0, 0, 1},          {"falling after acting", 0, 0, 1, 1, 0, 1},
      {"falling, never acted", 0, 0, 1, 0, 0, 0}, {"flying and jumping", 1, 1, 1, 1, 0, 0},
      {"standing", 0, 0, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    f.m_Scene.ClearWorld();
    cChara& chara = Add(1200, 400);
    chara.m_bNoGravity = c.bNoGravity;
    chara.m_bJumping = c.bJumping;
    chara.m_bFalling = c.bFalling;
    chara.m_bEverActive = c.bEverActive;
    f.m_Scene.UpdateActiveCharas();
    EXPECT_EQ(chara.m_bActive, c.bActive) << c.name;
  }
  // Stay-active: on screen once, then off screen it still acts.
  for (int nMode : {0, 1}) {
    f.m_Scene.ClearWorld();
    cChara& chara = Add(400, 400);
    chara.m_Data.m_nActiveMode = static_cast<signed char>(nMode);
    f.m_Scene.UpdateActiveCharas();
    EXPECT_EQ(chara.m_bActive, 1);
    EXPECT_EQ(chara.m_bEverActive, 1);
    stagetest::SetBox(chara, 1200, 400, 16, 16);
    f.m_Scene.UpdateActiveCharas();
    EXPECT_EQ(chara.m_bActive, nMode) << "active mode " << nMode;
  }
}

// ---- Floors under the player.

class FloorTest : public ::testing::Test {
 protected:
  explicit FloorTest(int nLevel = 2) : f({}, 40, 30, nLevel), player(f.AddPlayer(400, 400)) {
    player.m_bNoGravity = 0;
    floor.m_nHitKind = BLOCK_HIT_SOLID;
    player.m_pFloorCell = &floor;
  }
  StageFixture f;
  cPlayer& player;
  cBlockCell floor;
};

// A conveyor of 30 with N = 2 moves the player (30 x 0.1) / 2 per sub-step for one frame and
// cancels an added speed of the opposite sign; the sub-step that ends it adds 1 to a falling vy.
TEST_F(FloorTest, ConveyorMovesForOneFrame) {
  struct Case {
    int nKind;
    double dAddX, dVX0;
    double dVX, dAddAfter;
  };
  const double d = 30 * 0.1 / 2;
  const Case cases[] = {
      {4, 2.0, 0.25, 0.25 - d, 0},     {4, -2.0, 0.25, 0.25 - d, -2.0},
      {5, -2.0, 0.25, 0.25 + d, 0},    {5, 2.0, 0.25, 0.25 + d, 2.0},
      {3, 2.0, 0.25, 0.25 * (30 * 0.01), 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nKind);
    floor.m_nFloorEffect = static_cast<signed char>(c.nKind);
    floor.m_nEffectValue = 30;
    player.m_nFloorEffectTime = 0;
    std::vector<double> vxs;
    std::vector<double> vys;
    for (int nStep = 0; nStep < 3; ++nStep) {
      player.m_dVX = c.dVX0;
      player.m_dVY = 0;
      player.m_dAddX = c.dAddX;
      if (nStep == 2) player.m_pFloorCell = nullptr;  // left the floor: nothing more
      EXPECT_EQ(f.m_Scene.ApplyFloorBlock(player), 0);
      vxs.push_back(player.m_dVX);
      vys.push_back(player.m_dVY);
      if (nStep < 2) { EXPECT_EQ(player.m_dAddX, c.dAddAfter); }
    }
    player.m_pFloorCell = &floor;
    EXPECT_EQ(vxs, (std::vector<double>{c.dVX, c.dVX, c.dVX0}));
    EXPECT_EQ(vys, (std::vector<double>{0, 1, 0}));
  }
  // A rising player keeps its vy when the effect ends.
  floor.m_nFloorEffect = 5;
  player.m_nFloorEffectTime = 0;
  for (int nStep = 0; nStep < 2; ++nStep) {
    player.m_dVY = -2;
    f.m_Scene.ApplyFloorBlock(player);
  }
  EXPECT_EQ(player.m_nFloorEffectTime, 0);
  EXPECT_EQ(player.m_dVY, -2);
}

// A jump floor plays sound 10 and throws the player up by the floor value's low byte in half
// blocks; a negative byte (200) still gives a finite speed.
TEST_F(FloorTest, JumpFloorThrowsThePlayerUp) {
  for (int nValue : {4, 0x104, 200}) {
    SCOPED_TRACE(nValue);
    f.m_Log.clear();
    floor.m_nFloorEffect = 1;
    floor.m_nEffectValue = nValue;
    player.m_bJumpReady = 1;
    player.m_bJumping = player.m_bJumpStarted = 0;
    f.m_Scene.ApplyFloorBlock(player);
    const double v = player.JumpSpeedFromHbl(static_cast<signed char>(nValue & 0xFF));
    EXPECT_EQ(player.m_dVY, v);
    EXPECT_TRUE(std::isfinite(player.m_dVY));
    if (nValue != 200) { EXPECT_LT(player.m_dVY, 0); }
    EXPECT_EQ((std::vector<int>{player.m_bJumping, player.m_bJumpStarted, player.m_bJumpReady}),
              (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(player.m_nRiseSteps, CalcRiseSubSteps(v));
    EXPECT_EQ(f.m_Log, std::vector<std::string>{"sound 0 10"});
  }
}

// A no-jump floor forbids jumping until the player stands on a floor of another kind; nothing
// acts for a flying player, a floor the player's team passes, or while an effect counts down.
TEST_F(FloorTest, NoJumpFloorAndWhenNothingActs) {
  floor.m_nFloorEffect = 2;
  f.m_Scene.ApplyFloorBlock(player);
  EXPECT_EQ(player.m_bNoJump, 1);
  cBlockCell plain;
  plain.m_nHitKind = BLOCK_HIT_SOLID;
  floor.m_nFloorEffect = 5;
  floor.m_nEffectValue = 30;
  struct Case {
    const char* name;
    int bNoGravity, nPassTeam, nCountdown;
  };
  const Case cases[] = {{"flying", 1, -1, 0}, {"team passes", 0, 0, 0}, {"counting down", 0, -1, 1}};
  for (const Case& c : cases) {
    player.m_bNoGravity = c.bNoGravity;
    floor.m_nPassTeam = static_cast<signed char>(c.nPassTeam);
    player.m_nFloorEffect = 0;
    player.m_nFloorEffectTime = c.nCountdown;
    player.m_dVX = 0;
    f.m_Scene.ApplyFloorBlock(player);
    EXPECT_EQ(player.m_bNoJump, 1) << c.name;
    EXPECT_EQ(player.m_dVX, 0) << c.name;
  }
  player.m_bNoGravity = 0;
  player.m_nFloorEffectTime = 0;
  player.m_pFloorCell = &plain;
  f.m_Scene.ApplyFloorBlock(player);
  EXPECT_EQ(player.m_bNoJump, 0);
}

// An item block gives its item every 60 frames while the player stands on it, at once after a step
// onto another cell, and not while the player falls.
class ItemBlockTest : public FloorTest {
 protected:
  ItemBlockTest() : FloorTest(2), m_Lists(eKindOwner::CommonPalette, KINDLISTS{nullptr, nullptr, &m_Items}) {
    m_Items.resize(3);
    m_Items.At(2).m_nGraphicNumber = 6;
    floor.m_nItemSelector = 1;
    floor.m_nItemIndex = 2;
    player.m_pLastFloorCell = player.m_pPrevFloorCell = &floor;
  }
  // Sub-steps in which an item was given, over nSteps sub-steps.
  std::vector<int> Gives(int nSteps, int nFirst = 0) {
    std::vector<int> steps;
    for (int i = nFirst; i < nFirst + nSteps; ++i) {
      f.m_Log.clear();
      EXPECT_EQ(f.m_Scene.TouchItemBlock(player), 0);
      if (!f.m_Log.empty()) steps.push_back(i);
    }
    return steps;
  }
  cArray<cItemData> m_Items;
  cScopedKindLists m_Lists;
};

TEST_F(ItemBlockTest, GivesEverySixtyFramesAndAtOnceOnANewCell) {
  // N = 2: 120 sub-steps a period.
  EXPECT_EQ(Gives(241), (std::vector<int>{0, 120, 240}));
  EXPECT_EQ(f.m_Log, std::vector<std::string>{"item 0 0"});
  // A step onto another cell ends the wait (and adds 1 to a falling speed).
  Gives(5);
  cBlockCell other = floor;
  player.m_pPrevFloorCell = &floor;
  player.m_pLastFloorCell = &other;
  player.m_dVY = 0;
  EXPECT_TRUE(Gives(1).empty());
  EXPECT_EQ(player.m_dVY, 1);
  player.m_pPrevFloorCell = &other;
  EXPECT_EQ(Gives(1), (std::vector<int>{0}));
  // Falling ends the wait too.
  player.m_bFalling = 1;
  EXPECT_TRUE(Gives(1).empty());
  player.m_bFalling = 0;
  EXPECT_EQ(Gives(1), (std::vector<int>{0}));
}

TEST_F(ItemBlockTest, NothingWithoutAFoundItemOrForAFlyingPlayer) {
  struct Case {
    const char* name;
    int nSelector, nIndex, bNoGravity;
  };
  const Case cases[] = {{"no palette", 0, 2, 0}, {"index outside", 1, 9, 0}, {"negative index", 1, -1, 0},
                        {"bad palette", 7, 2, 0}, {"flying", 1, 2, 1}};
  for (const Case& c : cases) {
    floor.m_nItemSelector = static_cast<signed char>(c.nSelector);
    floor.m_nItemIndex = static_cast<short>(c.nIndex);
    player.m_bNoGravity = c.bNoGravity;
    EXPECT_TRUE(Gives(3).empty()) << c.name;
    EXPECT_EQ(player.m_nItemBlockWait, 0) << c.name;
  }
}

// ---- Time.

// A second of the limit is 60 frames whatever the stage's frame rate; the limit never leaves
// 0..999, and at 0 every later tick reports time up.
TEST(StageTime, TimeLimitTicksEverySixtyFrames) {
  struct Case {
    int nStart, bNoLimit;
    int nAfter;            // the limit after the first tick
    std::vector<int> ups;  // frames (1-based) that report time up, over 180 frames
  };
  const Case cases[] = {
      {5000, 0, 999, {}},
      {2, 0, 1, {120, 180}},
      {0, 0, 0, {60, 120, 180}},
      {INT_MIN, 0, 0, {60, 120, 180}},
      {5, 1, 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nStart);
    StageFixture f;
    const int nSavedFps = g_StageData.m_nFps;
    g_StageData.m_nFps = 30;
    f.m_Scene.m_nTimeLimit = c.nStart;
    f.m_Scene.m_bNoTimeLimit = c.bNoLimit;
    CountFrames(0, 60);
    std::vector<int> ups;
    for (int nFrame = 1; nFrame <= 180; ++nFrame) {
      if (f.m_Scene.TickTimeLimit(-1)) ups.push_back(nFrame);
      if (nFrame == 59) { EXPECT_EQ(f.m_Scene.m_nTimeLimit, c.nStart); }
      if (nFrame == 60) { EXPECT_EQ(f.m_Scene.m_nTimeLimit, c.nAfter); }
      if (nFrame >= 60 && !c.bNoLimit) {
        EXPECT_GE(f.m_Scene.m_nTimeLimit, 0);
        EXPECT_LE(f.m_Scene.m_nTimeLimit, 999);
      }
    }
    EXPECT_EQ(ups, c.ups);
    g_StageData.m_nFps = nSavedFps;
  }
}

TEST(StageTime, PlayTimeStopsAt599999) {
  StageFixture f;
  struct Case {
    int nFrames, nTime;
    int nFramesAfter, nTimeAfter;
  };
  const Case cases[] = {
      {0, 0, 1, 1},
      {2, 3, 3, 5},
      {359998, 599996, 359999, 599998},
      {359999, 599998, 360000, 599999},
      {360000, 599999, 360000, 599999},
  };
  for (const Case& c : cases) {
    f.m_Scene.m_nPlayFrames = c.nFrames;
    f.m_Scene.m_nPlayTime = c.nTime;
    f.m_Scene.CountPlayTime();
    EXPECT_EQ(f.m_Scene.m_nPlayFrames, c.nFramesAfter) << c.nFrames;
    EXPECT_EQ(f.m_Scene.m_nPlayTime, c.nTimeAfter) << c.nFrames;
  }
}

// ---- Pause and music.

// The pause comes from the keyboard table, never from the input words.
TEST(StagePause, SpaceKeyPausesAndSavesTheState) {
  StageFixture f;
  f.m_Scene.m_nState = 3;
  f.m_Scene.m_nStep = 7;
  g_KeyInput.At(0).m_wButton = 0xFFFF;
  g_KeyInput.At(0).m_wDirection = 0xFFFF;
  EXPECT_EQ(f.m_Scene.CheckPauseKey(), 0);
  EXPECT_TRUE(f.m_Log.empty());
  plat::input::SetKeyDown(plat::VK_SPACE, true);
  EXPECT_EQ(f.m_Scene.CheckPauseKey(), 1);
  plat::input::SetKeyDown(plat::VK_SPACE, false);
  g_KeyInput.At(0).m_wButton = 0;
  g_KeyInput.At(0).m_wDirection = 0;
  EXPECT_EQ(f.m_Scene.m_nSavedState, 3);
  EXPECT_EQ(f.m_Scene.m_nSavedStep, 7);
  EXPECT_EQ(f.m_Log, std::vector<std::string>{"sound 0 4"});
  EXPECT_EQ(f.m_Scene.CheckPauseKey(), 0);
}

std::vector<std::vector<long long>> g_Sent;
plat::LRESULT RecordMessages(plat::HWND, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) {
  g_Sent.push_back({static_cast<long long>(msg), static_cast<long long>(wParam), static_cast<long long>(lParam)});
  return 0;
}

// The stage's music: the loop flag goes to the live progress record, then the main window gets
// the request for slot 4 with the music number, waited for.
TEST(StageMusic, RequestGoesToTheMainWindowWithTheLoopFlag) {
  StageFixture f;
  const plat::HWND hWnd = plat::CreateWindowHandle(RecordMessages);
  ASSERT_TRUE(hWnd);
  const plat::HWND hSaved = g_hWnd.load();
  g_hWnd = hWnd;
  g_Sent.clear();
  const int bSavedLoop = g_LiveProgress.m_bBgmLoop;
  f.m_Scene.RequestStageBgm(12, 1);
  EXPECT_EQ(g_LiveProgress.m_bBgmLoop, 1);
  f.m_Scene.RequestStageBgm(0, 0);
  EXPECT_EQ(g_LiveProgress.m_bBgmLoop, 0);
  const std::vector<std::vector<long long>> sent = g_Sent;
  g_hWnd = hSaved;
  plat::DestroyWindow(hWnd);
  g_LiveProgress.m_bBgmLoop = bSavedLoop;
  const long long m = UM_PLAYBGM;
  EXPECT_EQ(sent, (std::vector<std::vector<long long>>{{m, 4, 12}, {m, 4, 0}}));
  EXPECT_EQ(f.m_Log, (std::vector<std::string>{"music 0 12", "music 0 0"}));
}

}  // namespace
