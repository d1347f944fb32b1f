/*
 * Checks the player's part of a stage update: following it with the view, floor speed changes,
 * jumping, box overlays, item commands and the scaling of its boxes. Most tests run a table of
 * cases and build a new stage and player for each, so that no state passes from one case to the
 * next. The jump tests call StartJump through a rig that plays the part of the frame loop, while
 * others go through Update with small handlers entered in the command tables. Those handlers are
 * plain functions and report through global strings and counters, which the tests clear before
 * they read them again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/key_input.h"
#include "base/log_test_fixture.h"
#include "base/logs.h"
#include "data/block_data.h"
#include "objects/chara.h"
#include "objects/item.h"
#include "objects/item_commands.h"
#include "objects/player.h"
#include "platform/core/win_types.h"
#include "scene/scene.h"
#include "stage/stage_world.h"
#include "test_steps.h"

namespace {

using objtest::FlowIds;
using objtest::FlowOf;
using objtest::HandlerTables;
using objtest::SceneStage;
using objtest::SetUpChara;
using objtest::TestStage;

class PlayerTest : public logtest::LogFixture {
 protected:
  void SetUp() override {
    logtest::LogFixture::SetUp();
    // ASSERT stops the test here if the log file cannot be set.
    ASSERT_EQ(SetLogFile(temp.Program("Report_Game.txt").c_str()), 1);
  }
};

// ---- The view follows the player.

TEST_F(PlayerTest, FitFollowsThePlayerInsideTheScrollRange) {
  struct Case {
    const char* name;
    bool bVertical;
    int nMax;
    double dPos;
    double dAutoScroll;
    double dView;
  };
  // X: range 320..1600 unless given, view 640; Y: 320..1280, view 480; hit box 16 x 24.
  const Case cases[] = {
      {"centred", false, 1600, 1000, 0, 1000 - (320 - 8)},
      {"held at the lower bound", false, 1600, 400, 0, 320},
      {"held at the upper bound", false, 1600, 1500, 0, 960},
      {"range shorter than the view: the lower bound wins", false, 800, 1000, 0, 320},
      {"an axis that scrolls by itself stays", false, 1600, 1000, 2, 500},
      {"centred in y", true, 1280, 600, 0, 600 - (240 - 12)},
      {"held at the upper bound in y", true, 1280, 1200, 0, 800},
      {"y range shorter than the view", true, 600, 1000, 0, 320},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestStage stage;
    cScrollAxis& axis = c.bVertical ? stage.m_AxisY : stage.m_AxisX;
    axis.m_nMax = c.nMax;
    // The start value differs from the expected view in the rows where the axis has to move, so an
    // axis that was left alone cannot pass there.
    axis.m_dPos = 500;
    TestStage::SetAutoScroll(axis, c.dAutoScroll);
    cPlayer player;
    // The position under test goes to the chosen axis; the other axis gets 400.
    SetUpChara(player, {}, 1, c.bVertical ? 400 : c.dPos, c.bVertical ? c.dPos : 400);
    c.bVertical ? player.FitY() : player.FitX();
    EXPECT_EQ(axis.m_dPos, c.dView);
  }
}

// ---- The speed-change floor.

TEST_F(PlayerTest, SpeedChangeFloorMovesTheAddedSpeedWithoutChangingItsSign) {
  struct Case {
    int nEffect, nTime;
    double dValue, dAdd, dAddAfter;
  };
  // The base 60 makes the per-sub-step change (value - 1) at one sub-step.
  const Case cases[] = {
      {3, 5, 2, 2, 3},     {3, 5, 2, -2, -3},   {3, 5, 0, 0.5, 0},  {3, 5, 0, -0.5, 0},
      {3, 5, 0.5, 2, 1.5}, {3, 0, 2, 2, 2},     {4, 5, 2, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.nEffect) + " " + std::to_string(c.dValue) + " " + std::to_string(c.dAdd));
    TestStage stage;
    cPlayer player;
    SetUpChara(player, {}, 0, 500, 500);
    player.m_dFloorSpeedBase = 60;
    player.m_nFloorEffect = c.nEffect;
    player.m_nFloorEffectTime = c.nTime;
    player.m_dFloorEffectValue = c.dValue;
    player.m_dAddX = c.dAdd;
    // Friction would alter the added speed in the same call and hide the effect of the floor.
    player.m_bFrictionX = 0;
    EXPECT_EQ(player.MoveX(), 0);
    EXPECT_EQ(player.m_dAddX, c.dAddAfter);
    EXPECT_EQ(player.m_dVX, c.dAddAfter);
  }
}

// ---- The jump state machine.

constexpr int kButton1 = 11;  // key index of button 1 in a key condition

// A walking player on a solid floor, a flow whose last key condition is button 1 (or none), and a
// jump command state with jump speed -8; one call of Step is one sub-step.
class JumpRig {
 public:
  JumpRig(int nHitCheckLevel, int nMode, bool bKeyConds, int nDuration, const std::vector<int>& params = {})
      : m_Scene(nHitCheckLevel) {
    m_Cond.m_Keys.At(kButton1) = KEYCOND_PRESSED;
    // The rig's objects point at one another, from the flow to its definition and from the player
    // to the input and the floor. A copied rig would still point into the one it was copied from.
    m_Flow.m_lpFlow = &m_FlowDef;
    if (bKeyConds) m_Flow.m_KeyConds.push_back(&m_Cond);
    m_Command.m_nKind = CMD_JUMP;
    m_Command.m_Params.push_back(nMode);
    for (int p : params) m_Command.m_Params.push_back(p);
    m_Cmd.m_lpCommand = &m_Command;
    m_Cmd.m_nDuration = nDuration;
    m_Cmd.m_dSpeed = -8;
    SetUpChara(m_Player, {}, 0, 500, 500);
    m_Player.m_pInput = &m_Input;
    m_Floor.m_nHitKind = BLOCK_HIT_SOLID;
    m_Player.m_pFloorCell = &m_Floor;
    // Standing takes both the floor cell and a cleared falling flag; a jump begins from this
    // state.
    m_Player.m_bFalling = 0;  // standing
    m_Scene.scene.m_pCurFlow = &m_Flow;
  }

  // Keys are read once per frame, at its first sub-step.
  void Step(bool bHeld, int nSubStep = 1) {
    if (nSubStep == 1) {
      m_Input.m_wButton = bHeld ? 1 : 0;
      // The history is recorded after the button is set and once per frame, so the later sub-steps
      // of a frame see the same key state as the first.
      m_Input.RecordKeyHistories();
    }
    m_Scene.scene.m_nSubStep = nSubStep;
    // StartJump does its work once per update and marks that with this flag. Each call of Step
    // stands for a new sub-step, so the flag is cleared before it.
    m_Player.m_bJumpHandled = 0;
    EXPECT_EQ(m_Player.StartJump(m_Cmd), 0);
    // No movement code runs in the rig. Without this line the player would still stand on the
    // floor in the next step, and the jump state would be treated as landed.
    if (m_Player.m_dVY < 0) m_Player.m_pFloorCell = nullptr;  // left the floor
  }
  // Puts the player back on the floor at rest, with both jump flags cleared; the next Step then
  // sees a landing.
  void Land() {
    m_Player.m_pFloorCell = &m_Floor;
    m_Player.m_dVY = 0;
    m_Player.m_bJumping = m_Player.m_bJumpStarted = 0;
  }

  SceneStage m_Scene;
  cKeyCondData m_Cond;
  cFlowData m_FlowDef;
  cFlowRun m_Flow;
  cCommandData m_Command;
  cCmdRun m_Cmd;
  cKeyInput m_Input;
  cBlockCell m_Floor;
  cPlayer m_Player;
};

struct JumpStep {
  bool bHeld;
  double dVY;
};

TEST_F(PlayerTest, JumpSequences) {
  struct Case {
    const char* name;
    int nDuration;
    std::vector<JumpStep> steps;
  };
  // A release inside the window cuts the rise to 0.3 of the jump speed, -2.4. The factor is
  // applied once: later steps stay at -2.4 whether the key is held or released.
  const double kCut = -8 * 0.3;
  // With a duration of 3 a release in step 3 still cuts, while in step 4 it comes too late and the
  // speed stays -8.
  const Case cases[] = {
      {"released inside the rise window: cut once", 10,
       {{true, -8}, {true, -8}, {false, kCut}, {false, kCut}, {true, kCut}, {false, kCut}}},
      {"released on the last step of the window", 3, {{true, -8}, {true, -8}, {false, kCut}}},
      {"held through the window: no cut", 3, {{true, -8}, {true, -8}, {true, -8}, {false, -8}}},
      {"never held: no jump", 3, {{false, 0}, {false, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JumpRig rig(1, 1, true, c.nDuration);
    int n = 0;
    for (const JumpStep& s : c.steps) {
      SCOPED_TRACE(++n);
      rig.Step(s.bHeld);
      EXPECT_EQ(rig.m_Player.m_dVY, s.dVY);
      // The command counts as handled even in a step that starts no jump, as in the row where the
      // key is never held.
      EXPECT_EQ(rig.m_Player.m_bJumpHandled, 1);
    }
  }
}

TEST_F(PlayerTest, JumpStateResetsOnLanding) {
  struct Case {
    bool bKeyConds;
    bool bHeld;
    int nRemain, nBegun, nRise, nKnock;
  };
  // With key conditions a landing with the key released ends the command; without them it may
  // begin again; with the key held nothing resets.
  const Case cases[] = {{true, false, 0, 1, 0, 0}, {false, true, 3, 0, 0, 0}, {true, true, 3, 1, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bKeyConds) + std::to_string(c.bHeld));
    JumpRig rig(1, 1, c.bKeyConds, 10);
    rig.Step(true);
    ASSERT_EQ(rig.m_Player.m_dVY, -8);
    rig.Land();
    // These values are set by hand to something other than their reset state, so that a reset, or
    // its absence, can be seen after the next step.
    rig.m_Cmd.m_nRemain = 3;
    rig.m_Player.m_bKnock = 1;
    rig.m_Player.m_bJumpLock = 1;
    // With the key released the count starts at 4, so the expected 0 can come from a reset alone.
    rig.m_Player.m_nRiseSteps = c.bHeld ? 0 : 4;
    rig.Step(c.bHeld);
    EXPECT_EQ(rig.m_Cmd.m_nRemain, c.nRemain);
    EXPECT_EQ(rig.m_Cmd.m_bBegun, c.nBegun);
    EXPECT_EQ(rig.m_Player.m_nRiseSteps, c.nRise);
    EXPECT_EQ(rig.m_Player.m_bKnock, c.nKnock);
    EXPECT_EQ(rig.m_Player.m_bJumpReady, 1);
    EXPECT_EQ(rig.m_Player.m_bJumpLock, c.bKeyConds && c.bHeld ? 1 : 0);
  }
}

TEST_F(PlayerTest, RiderJumpsOnlyOnTheLastSubStepOfTheFrame) {
  for (const bool bRides : {false, true}) {
    for (const bool bKeyConds : {false, true}) {
      SCOPED_TRACE(std::string(bRides ? "rider" : "ground") + (bKeyConds ? ", key conditions" : ""));
      JumpRig rig(4, bKeyConds ? 1 : 0, bKeyConds, 24);
      rig.m_Player.m_bOnChara = bRides;
      // The factor is the float nearest to 1.02, widened to double. Writing 1.02 here would miss
      // the exact comparison below.
      const double kRideJump = -8 * 1.0199999809265137;
      for (int s = 1; s <= 4; ++s) {
        SCOPED_TRACE(s);
        rig.Step(true, s);
        // On the ground the speed is -8 from the first sub-step on. A rider stays on its carrier
        // with speed 0 through sub-steps 1 to 3, although it already counts as jumping, and leaves
        // with about -8.16 in sub-step 4.
        const double dExpected = !bRides ? -8 : s == 4 ? kRideJump : 0;
        EXPECT_EQ(rig.m_Player.m_dVY, dExpected);
        EXPECT_EQ(rig.m_Player.m_bOnChara, bRides && s < 4 ? 1 : 0);
        EXPECT_EQ(rig.m_Player.m_bJumping, 1);
      }
    }
  }
}

TEST_F(PlayerTest, SpeedModeJumpHeightFollowsTheAddedSpeed) {
  // t1 = 40 / 10 = 4, t3 = 10 / 10 = 1 at one sub-step; heights 6 (fast) and 2 (slow).
  struct Case {
    double dAddX;
    int nHeight;
  };
  // The sign of the added speed does not matter: -5 is as fast as 5. Between the thresholds 2.5
  // gives 4 x 2.5 / 4 + 2 = 4.5, truncated to 4, and 3.9 gives 5.9, truncated to 5.
  const Case cases[] = {{1, 2},   {0.5, 2}, {0, 2}, {4, 6}, {5, 6}, {-5, 6},
                        {2.5, 4}, {-2.5, 4}, {3.9, 5}};  // between: (6 - 2) x s / 4 + 2 truncated
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dAddX);
    JumpRig rig(1, 2, false, 10, {40, 6, 10, 2});
    rig.m_Player.m_dAddX = c.dAddX;
    rig.Step(true);
    // The expected speed comes from the player's own conversion of a height in 16-pixel units, so
    // this test fixes the chosen height and not the conversion formula.
    const double dSpeed = rig.m_Player.JumpSpeedFromHeight(c.nHeight * 16);
    EXPECT_EQ(rig.m_Cmd.m_dSpeed, dSpeed);
    EXPECT_EQ(rig.m_Player.m_dVY, dSpeed);
  }
}

TEST_F(PlayerTest, JumpStepRunsOncePerUpdateAndNotForAFlyer) {
  JumpRig rig(1, 0, false, 10);
  rig.Step(true);
  ASSERT_EQ(rig.m_Player.m_nRiseSteps, 1);
  // Called directly and not through Step, which would clear the handled flag and let the rise
  // count go on to 2.
  rig.m_Player.StartJump(rig.m_Cmd);  // a second jump command in the same update
  EXPECT_EQ(rig.m_Player.m_nRiseSteps, 1);

  JumpRig flyer(1, 0, false, 10);
  // For this move type StartJump returns before it counts or marks anything, so even the handled
  // flag stays 0.
  flyer.m_Player.SetMoveType(1, 0);
  flyer.Step(true);
  EXPECT_EQ(flyer.m_Player.m_nRiseSteps, 0);
  EXPECT_EQ(flyer.m_Player.m_dVY, 0);
  EXPECT_EQ(flyer.m_Player.m_bJumpHandled, 0);
}

// Lets a jump command reach StartJump through the command table when the player runs its flows in
// Update.
int JumpHandler(cCharaBase* pChara, cCmdRun* pCmd) { return pChara->StartJump(*pCmd); }

TEST_F(PlayerTest, UpdateWithoutAJumpCommandMakesTheJumpReady) {
  HandlerTables tables;
  g_pfnCmdExec[CMD_JUMP] = JumpHandler;
  for (const bool bJumpFlow : {false, true}) {
    SCOPED_TRACE(bJumpFlow);
    TestStage stage;
    cPlayer player;
    // Both variants run a flow with one command; they differ just in whether that command is a
    // jump. Kind 1 never calls StartJump, so Update finds the handled flag unset and resets the
    // jump state itself.
    SetUpChara(player, {FlowOf(0, bJumpFlow ? CMD_JUMP : 1)});
    // In the air (a landing would reset the jump state itself).
    player.m_nRiseSteps = 3;
    player.m_bJumpReady = 0;
    player.m_bJumpLock = 1;
    player.Update(0);
    EXPECT_EQ(player.m_bJumpHandled, bJumpFlow ? 1 : 0);
    EXPECT_EQ(player.m_nRiseSteps, bJumpFlow ? 4 : 0);
    EXPECT_EQ(player.m_bJumpReady, bJumpFlow ? 0 : 1);
    EXPECT_EQ(player.m_bJumpLock, bJumpFlow ? 1 : 0);
  }
}

// ---- Box overlays.

TEST_F(PlayerTest, BoxOverlaysTakeTheStageDisplaySettingsSortedByKind) {
  cStageData& d = g_StageData;
  // The settings are global, so they are saved here and put back at the end, after the block that
  // holds the stage and the players has closed.
  const int saved[] = {d.m_nShowCell, d.m_nCellColor, d.m_nShowHit, d.m_nHitColor,
                       d.m_nShowAttack, d.m_nAttackColor, d.m_nShowPickup, d.m_nPickupColor};
  g_StageData.m_nShowCell = 1, g_StageData.m_nCellColor = 2;
  g_StageData.m_nShowHit = 2, g_StageData.m_nHitColor = 3;
  g_StageData.m_nShowAttack = 0, g_StageData.m_nAttackColor = 4;
  g_StageData.m_nShowPickup = 1, g_StageData.m_nPickupColor = 5;
  {
    TestStage stage;
    cPlayer player;
    SetUpChara(player, {});
    player.SetMoveType(0, 0);
    // The overlays must survive copying the player as well, so the copy is compared with the same
    // expected values.
    const cPlayer copy(player);
    for (const cPlayer* p : {static_cast<const cPlayer*>(&player), &copy}) {
      ASSERT_EQ(p->m_BoxOverlays.size(), 4u);
      struct Expected {
        int nDrawMode, nColor, nWidth, nHeight;
      };
      // The entries follow the kind and not the order of the settings: cell, hit, pickup, then the
      // shot box with the attack settings. A box whose draw mode is 0 keeps its place in the list.
      const Expected expected[] = {{1, 2, player.m_nHitW, player.m_nHitH},
                                   {2, 3, player.m_HitBox.nWidth, player.m_HitBox.nHeight},
                                   {1, 5, player.m_PickupBox.nWidth, player.m_PickupBox.nHeight},
                                   {0, 4, player.m_ShotBox.nWidth, player.m_ShotBox.nHeight}};
      for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const BOXOVERLAY& o = p->m_BoxOverlays.at(static_cast<std::size_t>(k));
        EXPECT_EQ(o.nKind, k);
        EXPECT_EQ(o.nDrawMode, expected[k].nDrawMode);
        EXPECT_EQ(o.nColor, expected[k].nColor);
        EXPECT_EQ(o.nWidth, expected[k].nWidth);
        EXPECT_EQ(o.nHeight, expected[k].nHeight);
      }
    }
    // The four boxes differ in size, so the order is not a coincidence of equal entries.
    EXPECT_NE(player.m_ShotBox.nWidth, player.m_nHitW);
  }
  d.m_nShowCell = saved[0], d.m_nCellColor = saved[1], d.m_nShowHit = saved[2], d.m_nHitColor = saved[3];
  d.m_nShowAttack = saved[4], d.m_nAttackColor = saved[5], d.m_nShowPickup = saved[6], d.m_nPickupColor = saved[7];
}

// ---- Item commands.

cCommandData ChangeFlow(int nMode, int nId, const std::vector<cFlowData>& flows) {
  cCommandData command;
  command.m_nSet = 1;
  command.m_nKind = ITEMCMD_CHANGE_FLOW;
  command.m_Params.push_back(nMode);
  command.m_Params.push_back(nId);
  for (const cFlowData& f : flows) command.m_Flows.push_back(f);
  return command;
}

TEST_F(PlayerTest, ChangeFlowModes) {
  struct Case {
    int nMode, nId;
    const char* ids;
  };
  // The player starts with the flows 1 2 1 3. Mode 1 with ID 1 removes both flows of that ID and
  // puts 9 where the first one stood. In modes 1 and 2 the ID 0 means every flow, and modes
  // outside 0 to 2 change nothing.
  const Case cases[] = {
      {0, 1, "1 2 1 3 9"},  // added at the end
      {1, 1, "9 2 3"},      // in the place of the first removed one
      {1, 5, "1 2 1 3 9"},  // no flow of the ID: appended
      {1, 0, "9"},          // every flow replaced
      {2, 1, "2 3"},       {2, 0, ""}, {3, 1, "1 2 1 3"}, {-1, 1, "1 2 1 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.nMode) + " " + std::to_string(c.nId));
    TestStage stage;
    cPlayer player;
    SetUpChara(player, {FlowOf(0, 1, 1), FlowOf(0, 1, 2), FlowOf(0, 1, 1), FlowOf(0, 1, 3)});
    const cCommandData command = ChangeFlow(c.nMode, c.nId, {FlowOf(0, 1, 9)});
    EXPECT_EQ(ExecItemCommand(player, command), 0);
    EXPECT_EQ(FlowIds(player), c.ids);
    ASSERT_EQ(player.m_Flows.size(), player.m_Data.m_Flows.size());
    for (std::size_t i = 0; i < player.m_Flows.size(); ++i) {
      // Running flows and commands hold pointers into the player's own flow data. Inserting or
      // removing there can move the elements, so the pointers have to be set again after a change.
      EXPECT_EQ(player.m_Flows[i].m_lpFlow, &player.m_Data.m_Flows[i]);
      EXPECT_EQ(player.m_Flows[i].m_Commands.at(0).m_lpCommand, &player.m_Data.m_Flows[i].m_Commands.at(0));
    }
    // The player was not running a flow, so the change took effect at once instead of being
    // queued.
    EXPECT_TRUE(player.m_PendingFlowChanges.empty());
  }
}

// Written by the handlers below, whose signature leaves no other way to hand results back to the
// test.
std::string g_Trace;
std::size_t g_nPendingInside = 0;
std::string g_IdsInside;

// Takes an item whose command replaces every flow of the player, from inside the player's flow.
int TakeReplacingItem(cCharaBase* pChara, cCmdRun* /*pCmd*/) {
  auto* pPlayer = dynamic_cast<cPlayer*>(pChara);
  if (!pPlayer) return 0;
  cArray<cCommandData> commands;
  commands.push_back(ChangeFlow(1, 0, {FlowOf(0, 2, 9)}));
  pPlayer->RunItemCommands(commands);
  // Read while the player's flow is still running: the change has to be waiting in the queue by
  // now, with the old flow untouched.
  g_nPendingInside = pPlayer->m_PendingFlowChanges.size();
  g_IdsInside = FlowIds(*pPlayer);
  return 0;
}

int TraceKind(cCharaBase* /*pChara*/, cCmdRun* pCmd) {
  g_Trace += std::to_string(pCmd->m_lpCommand->m_nKind);
  return 0;
}

TEST_F(PlayerTest, FlowChangeFromInsideTheFlowsIsAppliedOnceAtTheEndOfTheUpdate) {
  HandlerTables tables;
  g_pfnCmdExec[1] = TakeReplacingItem;
  g_pfnCmdExec[2] = TraceKind;
  TestStage stage;
  cPlayer player;
  SetUpChara(player, {FlowOf(0, 1, 4)});
  // The handler of kind 1 asks for the change in the middle of this update. Replacing the flows at
  // that moment would destroy the flow and the command that are being run, so the change waits
  // until the update ends.
  EXPECT_EQ(player.Update(0), 0);
  EXPECT_EQ(g_nPendingInside, 1u);
  EXPECT_EQ(g_IdsInside, "4");  // the running flow stays while it runs
  EXPECT_EQ(FlowIds(player), "9");
  EXPECT_TRUE(player.m_PendingFlowChanges.empty());
  // The next updates run the new flow; nothing is applied again.
  stage.m_pCurChara = &player;
  player.m_Flows.at(0).Start();
  stage.m_pCurChara = nullptr;
  g_Trace.clear();
  player.Update(0);
  player.Update(0);
  // One run of the new flow per update gives "2" twice.
  EXPECT_EQ(g_Trace, "22");
  EXPECT_EQ(FlowIds(player), "9");
}

std::string g_ItemTrace;
// Logs each command it is given, separated by spaces, and produces the outcomes that the list has
// to react to: kind 2 returns 1 for a cleared stage, kind 7 kills the player, and kind 4 logs the
// message flag before setting it.
int ItemTrace(cPlayer& player, const cCommandData& command) {
  const int nKind = command.m_nKind;
  if (!g_ItemTrace.empty()) g_ItemTrace += ' ';
  if (nKind == 4) {
    // The message command: continues a message of the same list.
    cStageScene* pScene = StageScene();
    g_ItemTrace += "m" + std::to_string(pScene ? pScene->m_bItemMessage : -1);
    if (pScene) pScene->m_bItemMessage = 1;
    return 0;
  }
  g_ItemTrace += std::to_string(nKind);
  if (nKind == 7) player.m_nHP = 0;
  return nKind == 2 ? 1 : 0;
}

TEST_F(PlayerTest, ItemCommandListRunsThroughTheTable) {
  HandlerTables tables;
  for (const int k : {2, 3, 4, 7}) g_pfnItemCmd[k] = ItemTrace;
  struct Case {
    const char* name;
    std::vector<int> kinds;
    int nHP;
    int nResult;
    const char* trace;
  };
  // Result 0 means that the list ran to its end, 1 that a command cleared the stage and 2 that the
  // player has no HP left. The last two cut the list short, so the 3 that follows is missing from
  // the trace. A player without HP gives 2 even for an empty list.
  const Case cases[] = {
      {"stage clear ends the list", {2, 3}, 10, 1, "2"},
      {"every command", {3, 3}, 10, 0, "3 3"},
      {"the player died", {7, 3}, 10, 2, "7"},
      {"kinds outside the table and empty entries do nothing", {22, -1, 0, 5, 127, 3}, 10, 0, "3"},
      {"the message flag starts at 0 for every list", {4, 4}, 10, 0, "m0 m1"},
      {"dead before the list", {}, 0, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneStage stage;
    // The flag is set beforehand, so the expected "m0" shows that the list clears it before its
    // first command; "m1" then shows that it is kept within the list.
    stage.scene.m_bItemMessage = 1;
    cPlayer player;
    SetUpChara(player, {});
    player.m_nHP = c.nHP;
    cArray<cCommandData> commands;
    for (int k : c.kinds) {
      cCommandData& command = commands.emplace_back();
      command.m_nSet = 1;
      command.m_nKind = static_cast<signed char>(k);
    }
    g_ItemTrace.clear();
    EXPECT_EQ(player.RunItemCommands(commands), c.nResult);
    EXPECT_EQ(g_ItemTrace, c.trace);
  }
}

TEST_F(PlayerTest, CarriedItemKeepsSizeFactorOne) {
  struct Case {
    int bCarried;
    int nSize;
    int nCellW, nAppeared;
  };
  // The cell is the size factor times 32: 3 gives 96. A carried item stays at 32 and counts as
  // appeared from the start. A factor of 0 is taken as 1.
  const Case cases[] = {{0, 3, 96, 0}, {1, 3, 32, 1}, {0, 0, 32, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bCarried) + " " + std::to_string(c.nSize));
    TestStage stage;
    cItemData def;
    def.m_nSizeFactor = static_cast<signed char>(c.nSize);
    def.m_nGraphicNumber = 7;
    cItem item;
    item.Create(5, def, c.bCarried);
    EXPECT_EQ(item.m_nCellW, c.nCellW);
    EXPECT_EQ(item.m_bAppeared, c.nAppeared);
    EXPECT_EQ(item.m_bCarried, c.bCarried);
    EXPECT_EQ(item.m_nGraphicId, 7);
    // Create also corrects the definition it is given, turning a factor of 0 into 1. The carried
    // item ignores the factor 3 but leaves it in the definition.
    EXPECT_EQ(def.m_nSizeFactor, c.nSize == 0 ? 1 : c.nSize);
  }
}

TEST_F(PlayerTest, DeathCarryingAStageClearingItemLeavesTheLinks) {
  HandlerTables tables;
  g_pfnItemCmd[2] = ItemTrace;  // stage clear: 1
  g_pfnItemCmd[3] = ItemTrace;  // 0
  for (const int nKind : {2, 3}) {
    SCOPED_TRACE(nKind);
    SceneStage stage;
    // The player has to be in the global list before the character is set up, as the character
    // takes it as its target.
    cPlayer& player = g_Players.emplace_back();
    SetUpChara(player, {});
    {
    cChara chara;
    SetUpChara(chara, {});
    ASSERT_EQ(chara.m_pTarget, &player);
    player.m_Followers.push_back(&chara);
    cItemData def;
    def.m_nGraphicNumber = 1;
    cCommandData& command = def.m_Commands.emplace_back();
    command.m_nSet = 1;  // an item command
    command.m_nKind = static_cast<signed char>(nKind);
    chara.m_Item.Create(9, def, 1);
    g_ItemTrace.clear();
    // Die runs the commands of the carried item first. When one of them clears the stage, it
    // returns 1 at that point: the target, the place among the followers and the dying flag stay
    // as they were. With kind 3 it goes on, removes both links and marks the character as dying.
    const int nResult = chara.Die();
    EXPECT_EQ(g_ItemTrace, std::to_string(nKind));
    EXPECT_EQ(nResult, nKind == 2 ? 1 : 0);
    EXPECT_EQ(chara.m_pTarget, nKind == 2 ? &player : nullptr);
    EXPECT_EQ(Contains(player.m_Followers, &chara), nKind == 2 ? 1 : 0);
    EXPECT_EQ(chara.m_bDying, nKind == 2 ? 0 : 1);
    }
    g_Players.clear();
  }
}

}  // namespace

namespace {

TEST_F(PlayerTest, SizeFactorScalesTheThreeBoxesAndTheyFollowTheTruncatedPosition) {
  TestStage stage;
  cPlayer player;
  SetUpChara(player, {});
  player.SetMoveType(0, 0);
  // Copies, not references: they keep the values from before the scaling for the comparison below.
  const HITBOX hit = player.m_HitBox, shot = player.m_ShotBox, pickup = player.m_PickupBox;
  player.SetSizeFactor(2, 1);
  player.m_dX = 500.75;
  player.m_dY = 600.5;
  // Writing the position does not move the boxes by itself; their rectangles are computed by these
  // two calls.
  player.UpdateBoxesX();
  player.UpdateBoxesY();
  struct Row {
    const HITBOX& before;
    const HITBOX& after;
  };
  // Sizes and offsets are twice the base values. The rectangles start from the truncated position,
  // 500.75 as 500 and 600.5 as 600, and their right and bottom edges are inclusive, hence the - 1.
  for (const Row& r : {Row{hit, player.m_HitBox}, Row{shot, player.m_ShotBox}, Row{pickup, player.m_PickupBox}}) {
    EXPECT_EQ(r.after.nWidth, 2 * r.before.nBaseWidth);
    EXPECT_EQ(r.after.nHeight, 2 * r.before.nBaseHeight);
    EXPECT_EQ(r.after.nOffsetX, 2 * r.before.nBaseOffsetX);
    EXPECT_EQ(r.after.nOffsetY, 2 * r.before.nBaseOffsetY);
    EXPECT_EQ(r.after.rect.left, 500 + r.after.nOffsetX);
    EXPECT_EQ(r.after.rect.right, 500 + r.after.nOffsetX + r.after.nWidth - 1);
    EXPECT_EQ(r.after.rect.top, 600 + r.after.nOffsetY);
    EXPECT_EQ(r.after.rect.bottom, 600 + r.after.nOffsetY + r.after.nHeight - 1);
  }
  // The shot box is offset inside the cell, so the doubling of its offsets shows.
  EXPECT_NE(shot.nBaseOffsetX, 0);
}

}  // namespace
