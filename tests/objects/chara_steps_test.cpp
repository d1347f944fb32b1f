/*
 * Checks single steps of a character against tables of expected values: the axis moves, the update
 * over the flows, the jump start and the appearance test. The velocity and update tables run each
 * row on both a cChara and a cPlayer through a cCharaBase reference. Each table row builds a fresh
 * stage and fresh objects and writes its state straight into the fields. The flow tests install
 * one tracing handler and read its global string, which must be cleared before each update. The
 * appearance tests call UpdateOnScreen before CheckAppear, because the first marks the groups that
 * the second reads.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/log_test_fixture.h"
#include "base/logs.h"
#include "objects/chara.h"
#include "objects/player.h"
#include "platform/core/win_types.h"
#include "scene/scene.h"
#include "test_steps.h"

namespace {

using objtest::FlowIds;
using objtest::FlowOf;
using objtest::HandlerTables;
using objtest::SetUpChara;
using objtest::TestStage;

class StepTest : public logtest::LogFixture {
 protected:
  // Points the log at a file in the fixture's temp folder; a result other than 1 is fatal, and
  // GoogleTest then skips the test body.
  void SetUp() override {
    logtest::LogFixture::SetUp();
    ASSERT_EQ(SetLogFile(temp.Program("Report_Game.txt").c_str()), 1);
  }
};

enum Who { CHARA, PLAYER };
const char* Name(Who w) { return w == CHARA ? "chara" : "player"; }

// ---- The four moves.

struct MoveCase {
  Who who;
  bool bVertical;
  int nMoveType;  // 0 gravity, 1 flying
  double dPos;
  double dVelocity;
  int nCode;
  double dPosAfter;
};

int Move(cCharaBase& c, bool bVertical) { return bVertical ? c.MoveY() : c.MoveX(); }

// The limits count the far edge of the hit box, so the largest x in the map is 1920 - 16 = 1904
// and the largest y is 1600 - 24 = 1576. A chara outside the stage but inside the map stays there
// and only gets a code, whereas the player is pulled back to at most 1600 - 16 = 1584 in x and
// 1280 - 24 = 1256 in y. Velocity 10 leads from 500 to 506 because of the cap.
TEST_F(StepTest, MovesReportTheCodeOfTheCappedMoveNotOfTheFit) {
  // Map x 0..1919, stage 320..1599; map y 0..1599, stage 320..1279; hit box 16 x 24; 6 per sub-step.
  const MoveCase cases[] = {
      {CHARA, false, 0, 500, 0, 0, 500},
      {CHARA, false, 0, 300, 0, CLAMP_OUT_STAGE, 300},
      {CHARA, false, 0, -5, 0, 4, 0},  // the fit after it would say "outside the stage area"
      {CHARA, false, 0, 1910, 0, 4, 1904},
      {CHARA, false, 0, 1590, 0, CLAMP_OUT_STAGE, 1590},
      {CHARA, false, 0, 500, 10, 0, 506},
      {CHARA, true, 0, 1290, 0, 7, 1290},
      {CHARA, true, 0, 1590, 0, 7, 1576},
      {CHARA, true, 0, -5, 0, CLAMP_MAP_EDGE, 0},
      {CHARA, true, 0, 300, 0, CLAMP_OUT_STAGE, 300},
      {CHARA, true, 1, -5, 0, 8, 0},  // the fit after it would say "outside the stage area"
      {CHARA, true, 1, 1590, 0, 8, 1576},
      {CHARA, true, 1, 1290, 0, CLAMP_BELOW_STAGE, 1290},
      {CHARA, true, 1, 500, -10, 0, 494},
      {PLAYER, false, 0, -5, 0, 0, 320},
      {PLAYER, false, 1, 2000, 0, 0, 1584},
      {PLAYER, true, 0, 1290, 0, 7, 1256},  // held in the stage area by the fit
      {PLAYER, true, 0, 1590, 0, 7, 1256},
      {PLAYER, true, 0, 300, 0, CLAMP_OUT_STAGE, 320},
      {PLAYER, true, 1, 1290, 0, 0, 1256},
      {PLAYER, true, 1, -5, 0, 0, 320},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(std::string(Name(c.who)) + (c.bVertical ? " y " : " x ") + std::to_string(c.dPos) + " move " +
                 std::to_string(c.nMoveType));
    TestStage stage;
    cChara chara;
    cPlayer player;
    // The cast on one branch gives the conditional the common type cCharaBase&; the two derived
    // types have none between them without it.
    cCharaBase& obj = c.who == CHARA ? static_cast<cCharaBase&>(chara) : player;
    // The untested axis starts at 500, inside the stage, so only the tested one can meet a limit.
    SetUpChara(obj, {}, c.nMoveType, c.bVertical ? 500 : c.dPos, c.bVertical ? c.dPos : 500);
    (c.bVertical ? obj.m_dVY : obj.m_dVX) = c.dVelocity;
    EXPECT_EQ(Move(obj, c.bVertical), c.nCode);
    EXPECT_EQ(c.bVertical ? obj.m_dY : obj.m_dX, c.dPosAfter);
  }
}

struct VelocityCase {
  const char* name;
  bool bVertical;
  int nMoveType;
  double dKnock, dAdd;
  int bFriction;
  double dVelocity;
  double dVelocityAfter, dAddAfter;
};

// With a friction of 0.5, added speed 2 falls to 1.5 and then joins velocity 1 to give 2.5, while
// 0.25 falls to 0 rather than -0.25. A knock-back takes the place of vx but is summed with a
// flyer's vy (1 + 2 = 3); in both rows the added speed is left alone, even with friction on in the
// first. A walker ignores added speed on y.
TEST_F(StepTest, StepVelocityFromKnockBackAndAddedSpeed) {
  const VelocityCase cases[] = {
      {"knock-back replaces vx", false, 0, -3, 5, 1, 1, -3, 5},
      {"added speed after friction", false, 0, 0, 2, 1, 1, 2.5, 1.5},
      {"friction off", false, 0, 0, 2, 0, 1, 3, 2},
      {"friction stops at 0", false, 0, 0, 0.25, 1, 1, 1, 0},
      {"capped per sub-step", false, 0, 0, 0, 1, 9, 6, 0},
      {"flying: knock-back added, no added speed", true, 1, 2, 1, 0, 1, 3, 1},
      {"flying: added speed", true, 1, 0, 1, 0, 1, 2, 1},
      {"flying: added speed after friction", true, 1, 0, 1, 1, 1, 1.5, 0.5},
      {"gravity: no added speed on y", true, 0, 0, 1, 0, 1, 1, 1},
  };
  for (const Who who : {CHARA, PLAYER}) {
    for (const VelocityCase& c : cases) {
      SCOPED_TRACE(std::string(Name(who)) + ": " + c.name);
      TestStage stage;
      cChara chara;
      cPlayer player;
      cCharaBase& obj = who == CHARA ? static_cast<cCharaBase&>(chara) : player;
      SetUpChara(obj, {}, c.nMoveType, 500, 500);
      // 0.5 and the table's values are exact in binary, so the results can be compared without a
      // tolerance.
      obj.m_dFriction = 0.5;
      if (c.bVertical) {
        obj.m_dKnockY = c.dKnock;
        obj.m_dAddY = c.dAdd;
        obj.m_bFrictionY = c.bFriction;
        obj.m_dVY = c.dVelocity;
      } else {
        obj.m_dKnockX = c.dKnock;
        obj.m_dAddX = c.dAdd;
        obj.m_bFrictionX = c.bFriction;
        obj.m_dVX = c.dVelocity;
      }
      Move(obj, c.bVertical);
      EXPECT_EQ(c.bVertical ? obj.m_dVY : obj.m_dVX, c.dVelocityAfter);
      EXPECT_EQ(c.bVertical ? obj.m_dAddY : obj.m_dAddX, c.dAddAfter);
      // The position moves by the final velocity: a start velocity of 9 leads to 506, not 509.
      EXPECT_EQ(c.bVertical ? obj.m_dY : obj.m_dX, 500 + c.dVelocityAfter);
    }
  }
}

// ---- The update over the flows.

// Handlers: kind 1 traces, kind 2 sets HP 0, kind 3 sets the vanish flag, kind 4 marks flows 0
// and 1 for removal.
std::string g_Trace;
// Appends the kind as a number and then changes the character while Update is still walking its
// flows. Kind 4 needs a character with at least two flows; it sets the removal marks together with
// m_bRemoveFlows, which Update has cleared again by its end.
int TraceHandler(cCharaBase* pChara, cCmdRun* pCmd) {
  const int nKind = pCmd->m_lpCommand->m_nKind;
  if (!g_Trace.empty()) g_Trace += ' ';
  g_Trace += std::to_string(nKind);
  if (nKind == 2) pChara->m_nHP = 0;
  if (nKind == 3) pChara->m_bVanish = 1;
  if (nKind == 4) {
    pChara->m_Flows.at(0).m_bRemove = 1;
    pChara->m_Flows.at(1).m_bRemove = 1;
    pChara->m_bRemoveFlows = 1;
  }
  return 0;
}

struct FlowSpec {
  // 3 marks a death flow; the rows use 0 and 5 for ordinary ones.
  int nTrigger;
  int nKind;
};

struct UpdateCase {
  const char* name;
  std::vector<FlowSpec> flows;
  int bDying;
  const char* trace;
  int nChara, nPlayer;  // results
  bool bCurrentKept;    // the stage's current character stays set (the update stopped early)
  const char* playerTrace = nullptr;  // when it differs
};

// HP 0 stops the update after an ordinary flow but not after a death flow. In the third row the
// death flow sets HP 0, the next flow still runs, and the update stops before the last one, which
// gives "2 1". With bDying set, only the flows of trigger 3 run and the walk goes to its end, so
// the stage's current character is cleared although the result is 1.
TEST_F(StepTest, UpdateStepsTheFlowsAndStopsAtADeath) {
  HandlerTables tables;
  for (int k = 1; k <= 4; ++k) g_pfnCmdExec[k] = TraceHandler;
  const UpdateCase cases[] = {
      {"every flow", {{0, 1}, {5, 1}, {0, 1}}, 0, "1 1 1", 0, 0, false},
      {"HP 0 stops: later flows do not run", {{0, 1}, {0, 2}, {0, 1}}, 0, "1 2", 1, 1, true},
      {"a death flow leaving HP 0 goes on", {{3, 2}, {0, 1}, {0, 1}}, 0, "2 1", 1, 1, true},
      {"dying: only death flows, HP 0 does not stop", {{0, 1}, {3, 2}, {5, 1}, {3, 1}}, 1, "2 1", 1, 1, false},
      {"vanishing stops a character, not the player", {{0, 3}, {0, 1}}, 0, "3", 1, 0, true, "3 1"},
  };
  for (const Who who : {CHARA, PLAYER}) {
    for (const UpdateCase& c : cases) {
      SCOPED_TRACE(std::string(Name(who)) + ": " + c.name);
      TestStage stage;
      cChara chara;
      cPlayer player;
      cCharaBase& obj = who == CHARA ? static_cast<cCharaBase&>(chara) : player;
      std::vector<cFlowData> flows;
      for (const FlowSpec& f : c.flows) flows.push_back(FlowOf(f.nTrigger, f.nKind));
      SetUpChara(obj, flows);
      g_Trace.clear();
      const int nResult = obj.Update(c.bDying);
      EXPECT_EQ(g_Trace, who == PLAYER && c.playerTrace ? c.playerTrace : c.trace);
      EXPECT_EQ(nResult, who == CHARA ? c.nChara : c.nPlayer);
      // The player's vanish row is a full update.
      const bool bKept = c.bCurrentKept && !(who == PLAYER && c.nPlayer == 0);
      EXPECT_EQ(stage.m_pCurChara, bKept ? &obj : nullptr);
    }
  }
}

// Flows 5 and 6 get the removal mark while flow 5's handler runs, 7 ends and 8 has no commands.
// The trace has three entries for the three flows with a command, so the mark does not keep 6 from
// running in this sub-step. Afterwards 7 and 8 have moved down to places 0 and 1, which is why the
// checks on m_bActive use those indexes.
TEST_F(StepTest, UpdateEndsFinishedFlowsRemovesMarkedOnesAndClearsEndedIds) {
  HandlerTables tables;
  for (int k = 1; k <= 4; ++k) g_pfnCmdExec[k] = TraceHandler;
  for (const Who who : {CHARA, PLAYER}) {
    SCOPED_TRACE(Name(who));
    TestStage stage;
    cChara chara;
    cPlayer player;
    cCharaBase& obj = who == CHARA ? static_cast<cCharaBase&>(chara) : player;
    // Flows 0 and 1 are marked by the first one; the third is numbered (exclusive number 3).
    cFlowData numbered = FlowOf(0, 1, 7);
    numbered.m_nLetter = 3;
    cFlowData empty = FlowOf(0, 1, 8);
    empty.m_Commands.clear();
    SetUpChara(obj, {FlowOf(0, 4, 5), FlowOf(0, 1, 6), numbered, empty});
    // Without this, the 0 expected after the update would not prove that the number was released.
    ASSERT_EQ(obj.m_RunningIds.at(3), 1);
    // The numbered flow ends in this sub-step: a command of one sub-step.
    obj.m_Flows.at(2).m_Commands.at(0).m_nDuration = 1;
    g_Trace.clear();
    EXPECT_EQ(obj.Update(0), 0);
    EXPECT_EQ(g_Trace, "4 1 1");
    EXPECT_EQ(FlowIds(obj), "7 8");  // the moved-down flow was examined again
    EXPECT_EQ(obj.m_bRemoveFlows, 0);
    EXPECT_EQ(obj.m_Flows.at(0).m_bActive, 0);
    EXPECT_EQ(obj.m_Flows.at(1).m_bActive, 0);  // no commands: ended at once
    EXPECT_EQ(obj.m_RunningIds.at(3), 0);
    EXPECT_EQ(obj.m_EndedIds.at(3), 0);
    EXPECT_EQ(obj.m_bIdsEnded, 0);
  }
}

struct ScrollCase {
  const char* name;
  int bRiding;
  int bSync;
  int nMoveType;
  int bAtBound;
  double dCharaVX, dCharaVY;
  double dPlayerVX, dPlayerVY;
};

// A walker's vx is replaced while its vy keeps 5; a flyer has both replaced. Without sync the base
// is 0, not the old velocity. Under the riding setting the sync flag does not decide: a synced
// walker gets 0 in x, and an unsynced flying player still gets 2 and 1, where a flying chara gets
// 0 and 0.
TEST_F(StepTest, UpdateTakesTheAutoScrollAsBaseVelocity) {
  // X scrolls 2 per sub-step, Y 1; the velocities start at 7 and 5.
  const ScrollCase cases[] = {
      {"synced walker", 0, 1, 0, 0, 2, 5, 2, 5},
      {"synced flyer", 0, 1, 1, 0, 2, 1, 2, 1},
      {"synced, scroll at its end: stands still", 0, 1, 1, 1, 0, 0, 0, 0},
      {"not synced walker", 0, 0, 0, 0, 0, 5, 0, 5},
      {"not synced flyer", 0, 0, 1, 0, 0, 0, 0, 0},
      {"riding setting, walker", 1, 1, 0, 0, 0, 5, 0, 5},
      {"riding setting, flyer", 1, 0, 1, 0, 0, 0, 2, 1},
      {"riding setting, flyer, at its end", 1, 0, 1, 1, 0, 0, 0, 0},
  };
  for (const Who who : {CHARA, PLAYER}) {
    for (const ScrollCase& c : cases) {
      SCOPED_TRACE(std::string(Name(who)) + ": " + c.name);
      TestStage stage;
      TestStage::SetAutoScroll(stage.m_AxisX, 2);
      TestStage::SetAutoScroll(stage.m_AxisY, 1);
      stage.m_AxisX.m_bAtBound = stage.m_AxisY.m_bAtBound = c.bAtBound;
      stage.m_bScrollRiding = c.bRiding;
      cChara chara;
      cPlayer player;
      cCharaBase& obj = who == CHARA ? static_cast<cCharaBase&>(chara) : player;
      SetUpChara(obj, {}, c.nMoveType);
      obj.m_bScrollSync = c.bSync;
      obj.m_dVX = 7;
      obj.m_dVY = 5;
      obj.Update(0);
      EXPECT_EQ(obj.m_dVX, who == CHARA ? c.dCharaVX : c.dPlayerVX);
      EXPECT_EQ(obj.m_dVY, who == CHARA ? c.dCharaVY : c.dPlayerVY);
    }
  }
}

// The pattern starts at 5, which neither idle pose uses: a resting walker ends at 0 and a flyer at
// 2, while added speed on x leaves the 5 in place. The flags start at the opposite of their
// expected values, so a reset that did not happen would show.
TEST_F(StepTest, UpdateResetsTheStepFlagsAndTakesTheIdlePose) {
  struct Case {
    int nMoveType;
    double dAddX;
    int bMoved;
    int nPattern;
  };
  const Case cases[] = {{0, 0, 0, 0}, {1, 0, 0, 2}, {0, 1, 0, 5}};
  for (const Who who : {CHARA, PLAYER}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(Name(who)) + " move type " + std::to_string(c.nMoveType) + " add " +
                   std::to_string(c.dAddX));
      TestStage stage;
      cChara chara;
      cPlayer player;
      cCharaBase& obj = who == CHARA ? static_cast<cCharaBase&>(chara) : player;
      SetUpChara(obj, {}, c.nMoveType);
      obj.m_Anim.m_nPattern = 5;
      obj.m_dAddX = c.dAddX;
      obj.m_bMoved = 1;
      obj.m_bMoveDisabled = 1;
      obj.m_bFrictionX = obj.m_bFrictionY = 0;
      obj.m_nCrushGrace = 2;
      EXPECT_EQ(obj.Update(0), 0);
      EXPECT_EQ(obj.m_Anim.m_nPattern, c.nPattern);
      EXPECT_EQ(obj.m_bMoved, 0);
      EXPECT_EQ(obj.m_bMoveDisabled, 0);
      EXPECT_EQ(obj.m_bFrictionX, 1);
      EXPECT_EQ(obj.m_bFrictionY, 1);
      EXPECT_EQ(obj.m_nCrushGrace, 1);
      obj.m_nHP = 0;
      EXPECT_EQ(obj.Update(0), 1);  // HP 0 without any flow: the character dies now
    }
  }
}

// ---- The character's jump start.

TEST_F(StepTest, CharaJumpIsRefusedWithTheFirstBlockingState) {
  struct Case {
    int bFalling, bJumpLock, bKnock, nAirSteps, bOnChara;
    // 1 when the jump starts, otherwise 2 to 5 for the first state set, in column order. The third
    // row sets all four and gets 2 for falling; each later row clears one more. Standing on a
    // character does not block a jump.
    int nResult;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 1, 1}, {2, 3, 4, 5, 0, 2},
      {0, 3, 4, 5, 1, 3}, {0, 0, 4, 5, 0, 4}, {0, 0, 0, 5, 1, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bFalling) + std::to_string(c.bJumpLock) + std::to_string(c.bKnock) +
                 std::to_string(c.nAirSteps) + std::to_string(c.bOnChara));
    TestStage stage;
    cChara chara;
    SetUpChara(chara, {});
    chara.m_bFalling = c.bFalling;
    chara.m_bJumpLock = c.bJumpLock;
    chara.m_bKnock = c.bKnock;
    chara.m_nAirSteps = c.nAirSteps;
    chara.m_bOnChara = c.bOnChara;
    chara.m_dVY = 0.5;
    cCommandData command;
    cCmdRun cmd;
    cmd.m_lpCommand = &command;
    cmd.m_dSpeed = -7.25;
    EXPECT_EQ(chara.StartJump(cmd), c.nResult);
    const bool bJumped = c.nResult == 1;
    EXPECT_EQ(chara.m_dVY, bJumped ? -7.25 : 0.5);
    EXPECT_EQ(chara.m_bJumping, bJumped ? 1 : 0);
    EXPECT_EQ(chara.m_bJumpStarted, bJumped ? 1 : 0);
    EXPECT_EQ(chara.m_bOnChara, bJumped ? 0 : c.bOnChara);  // a jump leaves the ride
  }
}

// ---- Appearance.

struct AppearCase {
  const char* name;
  int nRange;     // 0 on screen, 1 x only, 2 y only, 3 everywhere
  double x, y;    // the view is 320..959 x 320..799
  int nMoveType;  // 0 gravity
  int bJumping, bFalling, bEverActive;
  int nStayActive;
  int bGroup, bGroupMarked;
  // The results of UpdateOnScreen and then CheckAppear; they differ where a character acts off
  // screen through a jump, a fall or its group.
  int nOnScreen, nAppear;
};

// 1200 lies past the view's right edge 959 and 1000 past its bottom edge 799, while 400 is inside
// both. Off screen, a walker still acts while jumping, but while falling only if it has acted
// before. Having acted is not enough by itself: a standing one stops.
TEST_F(StepTest, AppearanceTable) {
  const double kOn = 400, kOffX = 1200, kOffY = 1000;
  const AppearCase cases[] = {
      {"on screen", 0, kOn, kOn, 0, 0, 0, 0, 0, 0, 0, 1, 1},
      {"off in x", 0, kOffX, kOn, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"off in y", 0, kOn, kOffY, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"x only, off in y", 1, kOn, kOffY, 0, 0, 0, 0, 0, 0, 0, 1, 1},
      {"x only, off in x", 1, kOffX, kOn, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"y only, off in x", 2, kOffX, kOn, 0, 0, 0, 0, 0, 0, 0, 1, 1},
      {"y only, off in y", 2, kOn, kOffY, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"everywhere", 3, kOffX, kOffY, 0, 0, 0, 0, 0, 0, 0, 1, 1},
      {"jumping off screen", 0, kOffX, kOffY, 0, 1, 0, 0, 0, 0, 0, 0, 1},
      {"jumping flyer off screen", 0, kOffX, kOffY, 1, 1, 0, 0, 0, 0, 0, 0, 0},
      {"falling, never acted", 0, kOffX, kOffY, 0, 0, 1, 0, 0, 0, 0, 0, 0},
      {"falling after acting", 0, kOffX, kOffY, 0, 0, 1, 1, 0, 0, 0, 0, 1},
      {"acted before, standing", 0, kOffX, kOffY, 0, 0, 0, 1, 0, 0, 0, 0, 0},
      {"group marked by another", 0, kOffX, kOffY, 0, 0, 0, 0, 0, 1, 1, 0, 1},
      {"group not marked", 0, kOffX, kOffY, 0, 0, 0, 0, 0, 1, 0, 0, 0},
      {"marked group, not a member", 0, kOffX, kOffY, 0, 0, 0, 0, 0, 0, 1, 0, 0},
  };
  for (const AppearCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestStage stage;
    cCharaData def;
    def.m_nActiveRange = static_cast<signed char>(c.nRange);
    def.m_nFlying = static_cast<signed char>(c.nMoveType);
    def.m_nActiveMode = static_cast<signed char>(c.nStayActive);
    def.m_bGroup = static_cast<char>(c.bGroup);
    def.m_nGroupNumber = 4;
    cChara chara;
    chara.Create(3, def, nullptr, 0, 0, 0);
    chara.m_dX = c.x;
    chara.m_dY = c.y;
    // The position is written without a move, so the far edges must be set with it; they are
    // inclusive, 400 + 16 - 1 = 415.
    chara.m_dRight = c.x + chara.m_nHitW - 1;
    chara.m_dBottom = c.y + chara.m_nHitH - 1;
    chara.m_bJumping = c.bJumping;
    chara.m_bFalling = c.bFalling;
    chara.m_bEverActive = c.bEverActive;
    // Indexed by group number, so 8 entries leave room for group 4.
    cArray<unsigned char> groups(8, 0);
    if (c.bGroupMarked) groups.at(4) = 1;
    EXPECT_EQ(chara.UpdateOnScreen(groups), c.nOnScreen);
    EXPECT_EQ(chara.CheckAppear(groups), c.nAppear);
    EXPECT_EQ(chara.m_bEverActive, c.nAppear || c.bEverActive ? 1 : 0);
  }
}

TEST_F(StepTest, AppearanceKeepsAStayActiveCharacterActingEverywhere) {
  for (const int nStay : {0, 1}) {
    SCOPED_TRACE(nStay);
    TestStage stage;
    cCharaData def;
    def.m_nActiveMode = static_cast<signed char>(nStay);
    cChara chara;
    chara.Create(3, def, nullptr, 0, 0, 0);
    // A falling character that has acted goes on off screen, as the table shows, and would hide
    // the difference between the two modes.
    chara.m_bFalling = 0;  // standing
    cArray<unsigned char> groups(8, 0);
    chara.m_dX = 400;
    chara.m_dRight = 400 + chara.m_nHitW - 1;
    chara.m_dY = 400;
    chara.m_dBottom = 400 + chara.m_nHitH - 1;
    chara.UpdateOnScreen(groups);
    ASSERT_EQ(chara.CheckAppear(groups), 1);
    // Walked off screen.
    chara.m_dX = 1200;
    chara.m_dRight = 1200 + chara.m_nHitW - 1;
    EXPECT_EQ(chara.UpdateOnScreen(groups), nStay);
    EXPECT_EQ(chara.CheckAppear(groups), nStay);
  }
}

// Both belong to group 2, and off is tested first, before the mark exists, so its own result is 0.
// on then marks entry 2, and off acts through that mark. If each were tested and let act in turn,
// off would miss a mark set after it.
TEST_F(StepTest, AppearanceOfOneGroupMemberLetsTheOtherAct) {
  TestStage stage;
  cCharaData def;
  def.m_bGroup = 1;
  def.m_nGroupNumber = 2;
  cChara on, off;
  on.Create(3, def, nullptr, 0, 0, 0);
  off.Create(4, def, nullptr, 0, 0, 0);
  on.m_dX = 400, on.m_dRight = 415, on.m_dY = 400, on.m_dBottom = 423;
  off.m_dX = 1200, off.m_dRight = 1215, off.m_dY = 400, off.m_dBottom = 423;
  cArray<unsigned char> groups(8, 0);
  // The stage tests every character's screen first, then lets each act.
  EXPECT_EQ(off.UpdateOnScreen(groups), 0);
  EXPECT_EQ(on.UpdateOnScreen(groups), 1);
  EXPECT_EQ(groups.at(2), 1);
  EXPECT_EQ(off.CheckAppear(groups), 1);
  EXPECT_EQ(on.CheckAppear(groups), 1);
}

}  // namespace
