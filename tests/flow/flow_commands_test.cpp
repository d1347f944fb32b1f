#include "flow/flow_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "base/numeric.h"
#include "data/common_palette.h"
#include "data/progress_data.h"
#include "data/stage_data.h"
#include "data/world_map.h"
#include "flow/flow_builders.h"
#include "objects/chara.h"
#include "objects/player.h"
#include "stage/stage_world.h"

namespace {

using flowtest::Cmd;
using flowtest::Flow;

Cmd Wait(int nTime) { return Cmd(CMD_WAIT).time(nTime); }

// The cell box and the screen rectangle from the position.
void Refit(cCharaBase& chara) {
  chara.ClampX(2);
  chara.ClampY(2);
  chara.UpdateScreenPos();
}

template <class T>
std::string CaseName(const ::testing::TestParamInfo<T>& param) {
  return param.param.name;
}

// One letter per flow: D disabled, R marked for removal, P paused, - ended, else A and the current
// command index.
std::string FlowStates(const cCharaBase& chara) {
  std::string out;
  for (const cFlowRun& flow : chara.m_Flows) {
    if (!out.empty()) out += ' ';
    if (flow.m_bDisabled) {
      out += 'D';
    } else if (flow.m_bRemove) {
      out += 'R';
    } else if (flow.m_bPaused) {
      out += 'P';
    } else if (!flow.m_bActive) {
      out += '-';
    } else {
      out += 'A' + std::to_string(flow.m_nCommand);
    }
  }
  return out;
}

// ---- フローの操作

struct FlowOpCase {
  const char* name;
  int nOperation, nWhich, nId;
  bool bPauseFirst;  // flows 1 to 3 paused before the operation runs
  const char* expected;
  int bRemoveFlows;
  const char* overlay;  // the overlay of flow 1: "run", "paused" or "gone"
};

class FlowOperation : public flowtest::FlowTest, public ::testing::WithParamInterface<FlowOpCase> {};

// Flow 0 (ID 1) runs the operation after a wait, while flows 1 (ID 1), 2 (ID 2) and 3 (no ID) wait
// at their second command; each untouched flow shows "A1", flow 0 "A2" after its operation.
TEST_P(FlowOperation, ActsOnTheChosenFlows) {
  const FlowOpCase& c = GetParam();
  cChara& chara = AddChara();
  const Cmd op = Cmd(CMD_FLOW).params({c.nOperation, c.nWhich, c.nId});
  GiveFlows(chara, {Flow(FLOW_TRIGGER_NONE).id(1).cmds({Wait(1), op, Wait(10)}),
                    Flow(FLOW_TRIGGER_NONE).id(1).cmds({Wait(1), Wait(10)}),
                    Flow(FLOW_TRIGGER_NONE).id(2).cmds({Wait(1), Wait(10)}),
                    Flow(FLOW_TRIGGER_NONE).cmds({Wait(1), Wait(10)})});
  for (int i = 0; i < 4; ++i) StartFlow(chara, i);
  Steps(chara, 6 * SubSteps());
  ASSERT_EQ(FlowStates(chara), "A1 A1 A1 A1");
  if (c.bPauseFirst) {
    for (int i = 1; i < 4; ++i) chara.m_Flows.At(i).Pause();
  }
  ANIMEOVERLAY& overlay = chara.m_Overlays.emplace_back();
  overlay.nFlowKey = chara.m_Flows.At(1).m_nKey;
  overlay.nHold = 5;
  overlay.bPaused = c.bPauseFirst ? 1 : 0;

  Steps(chara, 1);

  EXPECT_EQ(FlowStates(chara), c.expected);
  EXPECT_EQ(chara.m_bRemoveFlows, c.bRemoveFlows);
  const std::string overlayState =
      chara.m_Overlays.empty() ? "gone" : (chara.m_Overlays.front().bPaused ? "paused" : "run");
  EXPECT_EQ(overlayState, c.overlay);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FlowOperation,
    ::testing::Values(
        FlowOpCase{"start_this", 0, 0, 0, false, "A1 A1 A1 A1", 0, "run"},
        FlowOpCase{"start_others", 0, 1, 0, false, "A2 A0 A0 A0", 0, "gone"},
        FlowOpCase{"start_id_includes_itself", 0, 2, 1, false, "A1 A0 A1 A1", 0, "gone"},
        FlowOpCase{"end_this", 1, 0, 0, false, "- A1 A1 A1", 0, "run"},
        FlowOpCase{"end_others", 1, 1, 0, false, "A2 - - -", 0, "gone"},
        FlowOpCase{"end_id", 1, 2, 2, false, "A2 A1 - A1", 0, "run"},
        FlowOpCase{"id_0_chooses_none", 1, 2, 0, false, "A2 A1 A1 A1", 0, "run"},
        FlowOpCase{"pause_others", 2, 1, 0, false, "A2 P P P", 0, "paused"},
        FlowOpCase{"resume_this", 3, 0, 0, true, "A2 P P P", 0, "paused"},
        FlowOpCase{"resume_id", 3, 2, 1, true, "A2 A1 P P", 0, "run"},
        FlowOpCase{"remove_this", 4, 0, 0, false, "R A1 A1 A1", 1, "run"},
        FlowOpCase{"remove_id", 4, 2, 1, false, "R R A1 A1", 1, "run"},
        FlowOpCase{"disable_others", 5, 1, 0, false, "A2 D D D", 0, "gone"},
        FlowOpCase{"unknown_operation", 6, 1, 0, false, "A2 A1 A1 A1", 0, "run"},
        FlowOpCase{"unknown_choice", 1, 3, 0, false, "A2 A1 A1 A1", 0, "run"}),
    CaseName<FlowOpCase>);

using FlowCommandTest = flowtest::FlowTest;

// "開始" on "このフロー" as the first command: the operation counts as finished in the new run and
// the flow leaves the sub-step at command 1; the next sub-step runs command 1. As the last
// command it ends the flow.
TEST_F(FlowCommandTest, RestartOfItsOwnFlow) {
  cChara& chara = AddChara();
  const Cmd restart = Cmd(CMD_FLOW).params({0, 0, 0});
  GiveFlows(chara, {Flow(FLOW_TRIGGER_NONE).cmds({restart, flowtest::Probe(5), Wait(10)})});
  StartFlow(chara);
  Steps(chara, 1);
  const cFlowRun& flow = chara.m_Flows.At(0);
  EXPECT_TRUE(flow.m_bActive);
  EXPECT_EQ(flow.m_nCommand, 1);
  EXPECT_EQ(flow.m_Commands.At(0).m_bFinished, 1);
  Steps(chara, 1);
  EXPECT_EQ(Trace().Text(), "2:5");

  const flowtest::FlowTrace last = RunFlow(chara, Flow(FLOW_TRIGGER_NONE).cmds({flowtest::Probe(6), restart}), 4);
  EXPECT_EQ(last.Text(), "1:6");
  EXPECT_EQ(last.EndStep(), 2);
}

// ---- ステージクリア

struct StageClearCase {
  const char* name;
  std::vector<int> params;
  int nNextStage, nMapX, nMapY, nMapFacing;
};

class StageClear : public flowtest::FlowTest, public ::testing::WithParamInterface<StageClearCase> {
 protected:
  void SetUp() override {
    flowtest::FlowTest::SetUp();
    m_SavedProgress = g_LiveProgress;
    m_nSavedWidth = g_WorldMap.m_nWidth;
    m_nSavedHeight = g_WorldMap.m_nHeight;
  }
  void TearDown() override {
    g_LiveProgress = m_SavedProgress;
    g_WorldMap.m_nWidth = m_nSavedWidth;
    g_WorldMap.m_nHeight = m_nSavedHeight;
    flowtest::FlowTest::TearDown();
  }
  cProgressData m_SavedProgress;
  int m_nSavedWidth = 0, m_nSavedHeight = 0;
};

// In stage 7 on a world map of 100 x 50 cells at (5, 6) facing 2, the next stage 3 beforehand.
TEST_P(StageClear, SetsTheNextStageAndTheMapPosition) {
  const StageClearCase& c = GetParam();
  g_LiveProgress.m_nStageNo = 7;
  g_LiveProgress.m_nMapX = 5;
  g_LiveProgress.m_nMapY = 6;
  g_LiveProgress.m_nMapFacing = 2;
  g_WorldMap.m_nWidth = 100;
  g_WorldMap.m_nHeight = 50;
  Scene().m_nNextStage = 3;
  cChara& chara = AddChara();
  cCmdRun& state = GiveCommand(chara, Cmd(CMD_STAGE_CLEAR).params(c.params));

  EXPECT_EQ(StepKind(chara, state), 1);
  EXPECT_EQ(Scene().m_nRequest, 1);
  EXPECT_EQ(Scene().m_nNextStage, c.nNextStage);
  EXPECT_EQ(g_LiveProgress.m_nMapX, c.nMapX);
  EXPECT_EQ(g_LiveProgress.m_nMapY, c.nMapY);
  EXPECT_EQ(g_LiveProgress.m_nMapFacing, c.nMapFacing);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StageClear,
    ::testing::Values(StageClearCase{"next", {0, 0, 0, 0, 0}, 8, 5, 6, 2},
                      StageClearCase{"by_number", {1, 12, 0, 0, 0}, 12, 5, 6, 2},
                      StageClearCase{"world_clear", {2, 12, 0, 0, 0}, 0, 5, 6, 2},
                      StageClearCase{"other_value_keeps", {3, 12, 0, 0, 0}, 3, 5, 6, 2},
                      StageClearCase{"map_x_lowered", {0, 0, 1, 300, 20}, 8, 99, 20, 0},
                      StageClearCase{"map_size_lowered", {0, 0, 1, 100, 50}, 8, 99, 49, 0},
                      StageClearCase{"negative_clamped_at_0", {0, 0, 1, -5, INT_MIN}, 8, 0, 0, 0}),
    CaseName<StageClearCase>);

// ---- ゲームウエイト

struct GameWaitCase {
  int nParam;
  int nFrames;
};

class GameWait : public flowtest::FlowTest, public ::testing::WithParamInterface<GameWaitCase> {};

// The wait hands the sub-loop its frames with an invisible timer message at the end of the list.
TEST_P(GameWait, RunsTheSubLoopWithATimer) {
  const GameWaitCase& c = GetParam();
  cChara& chara = AddChara();
  cCmdRun& state = GiveCommand(chara, Cmd(CMD_GAME_WAIT).param(0, c.nParam));
  std::vector<std::vector<int>> timers;  // kind, display mode, time, wait flag of the last message
  m_fnOnModal = [&](cStageScene& scene) {
    ASSERT_FALSE(scene.m_Messages.empty());
    const cMessage& m = scene.m_Messages.back();
    timers.push_back({m.m_nKind, m.m_nDisplayMode, m.m_nTime, m.m_bWait});
  };
  StepKind(chara, state);
  ASSERT_EQ(m_ModalRuns.size(), 1u);
  const MODALREQUEST& r = m_ModalRuns[0];
  EXPECT_EQ((std::vector<int>{r.nKind, r.nDelay, r.bWaitDecide, r.nFrames, r.nLast}),
            (std::vector<int>{0, 0, 0, c.nFrames, 0}));
  EXPECT_EQ(timers, (std::vector<std::vector<int>>{{MESSAGE_TIMER, MESSAGE_TIMED, c.nFrames, 1}}));
  EXPECT_TRUE(Scene().m_Messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, GameWait,
                         ::testing::Values(GameWaitCase{15, 90}, GameWaitCase{0, 0},
                                           GameWaitCase{INT_MAX, INT_MAX}, GameWaitCase{INT_MIN, INT_MIN}));

// After the wait only its own timer goes: messages from before and from inside the wait stay, and
// a timer the loop removed itself takes nothing else with it.
TEST_F(FlowCommandTest, GameWaitRemovesOnlyItsOwnTimer) {
  struct Case {
    const char* name;
    std::function<void(cStageScene&)> fnInside;
    std::vector<int> kinds;  // of the messages left
  };
  const std::vector<Case> cases = {
      {"a message opened inside", [](cStageScene& s) { s.m_Messages.emplace_back().m_nKind = MESSAGE_ICON; },
       {MESSAGE_TEXT, MESSAGE_ICON}},
      {"the timer removed inside", [](cStageScene& s) { s.m_Messages.pop_back(); }, {MESSAGE_TEXT}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene().m_Messages.clear();
    Scene().m_Messages.emplace_back().m_nKind = MESSAGE_TEXT;
    cChara& chara = AddChara();
    cCmdRun& state = GiveCommand(chara, Cmd(CMD_GAME_WAIT).param(0, 3));
    m_fnOnModal = c.fnInside;
    StepKind(chara, state);
    std::vector<int> kinds;
    for (const cMessage& m : Scene().m_Messages) kinds.push_back(m.m_nKind);
    EXPECT_EQ(kinds, c.kinds);
  }
}

// A game wait whose own time spans several sub-steps waits once in each of them.
TEST_F(FlowCommandTest, GameWaitWaitsOncePerStep) {
  cChara& chara = AddChara();
  RunFlow(chara, Flow(FLOW_TRIGGER_NONE).cmds({Cmd(CMD_GAME_WAIT).param(0, 1).time(1)}), 6 * SubSteps() + 2);
  EXPECT_EQ(static_cast<int>(m_ModalRuns.size()), 6 * SubSteps());
  EXPECT_TRUE(Scene().m_Messages.empty());
}

// ---- ワープ

struct WarpCase {
  const char* name;
  int nFacing;
  bool bGravity;
  std::function<void(cEdMove&)> fnMove;
  double dX, dY;  // where the character ends
  double dVY;     // its vertical speed after (3 before)
};

class Warp : public flowtest::FlowTest, public ::testing::WithParamInterface<WarpCase> {};

// A 16 x 24 character at (400, 400) of a 40 x 30 cell stage (stage area 320..1599 x 320..1279,
// the view at 320, 320) with a solid cell at column 15, row 12 (x 480..511).
TEST_P(Warp, MovesOrStays) {
  const WarpCase& c = GetParam();
  std::vector<std::string> grid(13, std::string(16, '.'));
  grid[12][15] = '#';
  UseStage(grid);
  cChara& chara = AddChara(400, 400, c.nFacing, c.bGravity ? 0 : 2);
  Refit(chara);
  chara.m_dVY = 3;
  cCmdRun& state = GiveCommand(chara, Cmd(CMD_WARP).move(c.fnMove));
  StepKind(chara, state);
  EXPECT_DOUBLE_EQ(chara.m_dX, c.dX);
  EXPECT_DOUBLE_EQ(chara.m_dY, c.dY);
  EXPECT_DOUBLE_EQ(chara.m_dRight, c.dX + 15);
  EXPECT_DOUBLE_EQ(chara.m_dBottom, c.dY + 23);
  EXPECT_DOUBLE_EQ(chara.m_dVY, c.dVY);
}

// Direction d half blocks; a point of blocks and pixels by a reference.
std::function<void(cEdMove&)> ByDirection(int nDirection, int nDistance) {
  return [=](cEdMove& m) {
    m.m_nGoalMode = 0;
    m.m_nDirection = static_cast<signed char>(nDirection);
    m.m_nDistance = static_cast<short>(nDistance);
  };
}
std::function<void(cEdMove&)> ToPoint(int nBase, int bx, int by, int px, int py) {
  return [=](cEdMove& m) {
    m.m_nGoalMode = 2;
    m.m_nCoordMode = static_cast<signed char>(nBase);
    m.m_nGoalBlockX = static_cast<short>(bx);
    m.m_nGoalBlockY = static_cast<short>(by);
    m.m_nGoalDotX = static_cast<short>(px);
    m.m_nGoalDotY = static_cast<short>(py);
  };
}

const double kDiag32 = 32 * kInvSqrt2;

INSTANTIATE_TEST_SUITE_P(
    Table, Warp,
    ::testing::Values(
        WarpCase{"forward_facing_right", 1, false, ByDirection(0, 2), 432, 400, 3},
        WarpCase{"forward_facing_left", 0, false, ByDirection(0, 2), 368, 400, 3},
        WarpCase{"up_with_gravity", 1, true, ByDirection(6, 2), 400, 368, 0},
        WarpCase{"up_left_flying", 0, false, ByDirection(8, 2), 400 - kDiag32, 400 - kDiag32, 3},
        WarpCase{"relative_point_mirrored", 1, false, ToPoint(0, 1, 1, 4, 2), 364, 434, 3},
        WarpCase{"map_cell_not_mirrored", 1, false, ToPoint(1, 3, 5, 4, 2), 420.5, 482, 3},
        WarpCase{"screen_point", 0, false, ToPoint(2, 1, 0, 4, 0), 356, 320, 3},
        WarpCase{"other_reference_stays", 0, true, ToPoint(3, 1, 0, 4, 0), 400, 400, 0},
        WarpCase{"outside_the_stage_refused", 0, true, ByDirection(2, 10), 400, 400, 3},
        WarpCase{"into_a_block_refused", 1, true, ByDirection(3, 5), 400, 400, 3}),
    CaseName<WarpCase>);

// A warp stored without its movement block (an item's command may be) does nothing.
TEST_F(FlowCommandTest, WarpWithoutItsBlock) {
  cChara& chara = AddChara(400, 400, 0, 0);
  Refit(chara);
  chara.m_dVY = 3;
  EXPECT_EQ(CmdWarp(&chara, Cmd(CMD_WARP).data()), 0);
  EXPECT_DOUBLE_EQ(chara.m_dX, 400);
  EXPECT_DOUBLE_EQ(chara.m_dY, 400);
  EXPECT_DOUBLE_EQ(chara.m_dVY, 3);
}

// Beside the target: the graphic centres aligned, then d along the code as the target faces,
// whatever the character's own facing. The target's cell is 48 x 40 (centre 524, 420).
TEST_F(FlowCommandTest, WarpBesideTheTarget) {
  struct Case {
    const char* name;
    int nTargetFacing, nOwnFacing, nDirection;
    bool bTarget;
    double dX, dY;
  };
  const Case cases[] = {
      {"front of a target facing right", 1, 0, 0, true, 540, 404},
      {"front of a target facing left", 0, 1, 0, true, 476, 404},
      {"above, centred across", 0, 0, 6, true, 508, 372},
      {"no target: nothing", 0, 0, 0, false, 400, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseStage();
    cChara& target = AddChara(500, 400, c.nTargetFacing, 2);
    target.m_nCellW = 48;
    target.m_nCellH = 40;
    cChara& chara = AddChara(400, 300, c.nOwnFacing, 2);
    Refit(chara);
    if (c.bTarget) chara.m_pTarget = &target;
    chara.m_dVY = 3;
    cCmdRun& state = GiveCommand(chara, Cmd(CMD_WARP).move([&](cEdMove& m) {
      m.m_nGoalMode = 1;
      m.m_nDirection = static_cast<signed char>(c.nDirection);
      m.m_nDistance = 2;
    }));
    StepKind(chara, state);
    EXPECT_DOUBLE_EQ(chara.m_dX, c.dX);
    EXPECT_DOUBLE_EQ(chara.m_dY, c.dY);
    EXPECT_DOUBLE_EQ(chara.m_dVY, 3);
  }
}

// ---- ターゲットの設定

struct TargetCase {
  const char* name;
  std::vector<int> params;
  bool bOnScreen;
  char expected;  // P player, C itself, A, B, D, 0 none
  bool bReported = false;  // the group is outside the team lists: reported, group 0 used
};

class SetTarget : public flowtest::FlowTest, public ::testing::WithParamInterface<TargetCase> {};

// C (team 1) at 400 chooses among P (team 0) at 200, A (team 1) at 440, B (team 2) at 380 and D
// (team 1, character ID 7) at 600, all on the row y 400; P is the target before.
TEST_P(SetTarget, ChoosesAndFollows) {
  const TargetCase& c = GetParam();
  cPlayer& p = AddPlayer(200, 400);
  cChara& self = AddChara(400, 400, 0, 2, 1);
  cChara& a = AddChara(440, 400, 0, 2, 1);
  cChara& b = AddChara(380, 400, 0, 2, 2);
  cChara& d = AddChara(600, 400, 0, 2, 1);
  d.m_Data.m_nCharaID = 7;
  cCharaBase* all[] = {&p, &self, &a, &b, &d};
  for (cCharaBase* x : all) {
    x->UpdateScreenPos();
    x->m_bOnScreen = c.bOnScreen ? 1 : 0;
  }
  self.m_pTarget = &p;
  p.m_Followers.push_back(&self);
  cCmdRun& state = GiveCommand(self, Cmd(CMD_TARGET).params(c.params));
  StepKind(self, state);

  const char names[] = {'P', 'C', 'A', 'B', 'D'};
  char found = '0';
  for (int i = 0; i < 5; ++i) {
    if (self.m_pTarget == all[i]) found = names[i];
    const auto n = std::count(all[i]->m_Followers.begin(), all[i]->m_Followers.end(), &self);
    EXPECT_EQ(n, self.m_pTarget == all[i] ? 1 : 0) << names[i];
  }
  EXPECT_EQ(found, c.expected);
  const std::vector<std::string> report =
      c.bReported ? std::vector<std::string>{"err V[9] ( 8 , " + std::to_string(sizeof(OBJLIST)) + " )"}
                  : std::vector<std::string>{};
  EXPECT_EQ(ReportLines(), report);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SetTarget,
    ::testing::Values(
        TargetCase{"player", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true, 'P'},
        TargetCase{"itself", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true, 'C'},
        TargetCase{"nearest_in_group", {2, 1, 0, 1, 1, 0, 0, 0, 0, 0}, true, 'A'},
        TargetCase{"nearest_may_be_itself", {2, 1, 0, 1, 0, 0, 0, 0, 0, 0}, true, 'C'},
        TargetCase{"nearest_of_all_groups", {2, 1, 1, 1, 1, 0, 0, 0, 0, 0}, true, 'B'},
        TargetCase{"on_screen_only_none_there", {2, 1, 1, 2, 1, 0, 0, 0, 0, 0}, false, '0'},
        TargetCase{"by_character_id", {3, 1, 0, 0, 0, 0, 0, 0, 1, 7}, true, 'D'},
        TargetCase{"first_of_the_first_group", {3, 1, 1, 0, 1, 0, 0, 0, 0, 0}, true, 'P'},
        TargetCase{"by_id_none", {3, 2, 0, 0, 0, 0, 0, 0, 1, 7}, true, '0'},
        TargetCase{"group_outside_is_group_0", {2, 9, 0, 1, 1, 0, 0, 0, 0, 0}, true, 'P', true},
        TargetCase{"other_mode_keeps", {4, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true, 'P'}),
    CaseName<TargetCase>);

// ---- ステータスの操作2

// "消滅": a computer character vanishes, a player loses its HP; the HP test is asked for when the
// subject is another character.
TEST_F(FlowCommandTest, VanishBySide) {
  struct Case {
    const char* name;
    bool bRunnerIsPlayer;
    int nSubject;          // 0 itself, 1 its target
    char target;           // 'P' the player, 'A' a computer character, 0 none
    int nVanish, nHp, bCheckHp;  // of the subject (of the runner without one)
  };
  const Case cases[] = {
      {"computer itself", false, 0, 0, 1, 10, 0},
      {"player itself", true, 0, 0, 0, 0, 0},
      {"target player", false, 1, 'P', 0, 0, 1},
      {"target computer", true, 1, 'A', 1, 10, 1},
      {"missing target", false, 1, 0, 0, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseStage();
    cPlayer& p = AddPlayer();
    cChara& a = AddChara();
    cCharaBase& runner = c.bRunnerIsPlayer ? static_cast<cCharaBase&>(p) : a;
    cCharaBase* pTarget = c.target == 'P' ? static_cast<cCharaBase*>(&p) : c.target == 'A' ? &a : nullptr;
    runner.m_pTarget = pTarget;
    cCmdRun& state = GiveCommand(runner, Cmd(CMD_STATUS2).params({c.nSubject, 0, 0}));
    StepKind(runner, state);
    const cCharaBase& subject = pTarget ? *pTarget : runner;
    EXPECT_EQ(subject.m_bVanish, c.nVanish);
    EXPECT_EQ(subject.m_nHP, c.nHp);
    EXPECT_EQ(Scene().m_bCheckHp, c.bCheckHp);
  }
}

// The definition bytes take the value's low byte; "オートスクロールとシンクロ" the root's member too.
TEST_F(FlowCommandTest, StateBytes) {
  struct Case {
    int nState;
    std::function<int(const cCharaBase&)> fnRead;
  };
  const Case cases[] = {
      {1, [](const cCharaBase& c) { return int{c.m_Data.m_bTransparent}; }},
      {2, [](const cCharaBase& c) { return int{c.m_Data.m_bFixedFacing}; }},
      {4, [](const cCharaBase& c) { return int{c.m_Data.m_nInvincible}; }},
      {6, [](const cCharaBase& c) { return int{c.m_Data.m_bSyncAutoScroll}; }},
      {6, [](const cCharaBase& c) { return c.m_bScrollSync; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nState);
    cChara& chara = AddChara();
    cCmdRun& state = GiveCommand(chara, Cmd(CMD_STATUS2).params({0, c.nState, 0x102}));
    StepKind(chara, state);
    EXPECT_EQ(c.fnRead(chara), 2);
  }
}

// "飛行" switches player 0 for any player-side subject, and nothing for the computer side.
TEST_F(FlowCommandTest, FlyingActsOnPlayer0) {
  cPlayer& p = AddPlayer();
  cChara& ally = AddChara(400, 400, 0, 0, 0, 0);
  cChara& enemy = AddChara(500, 400, 0, 0, 1, 1);
  cChara& runner = AddChara(600, 400);
  for (cChara* pSubject : {&enemy, &ally}) {
    runner.m_pTarget = pSubject;
    cCmdRun& state = GiveCommand(runner, Cmd(CMD_STATUS2).params({1, 3, 1}));
    StepKind(runner, state);
    EXPECT_EQ(pSubject->m_bNoGravity, 0);
  }
  EXPECT_EQ(p.m_bNoGravity, 1);
  EXPECT_EQ(p.m_Data.m_nFlying, 1);
}

// "巨大化" scales the subject from its old factor; the system subject switches auto-scroll.
TEST_F(FlowCommandTest, SizeFactorAndAutoScroll) {
  cChara& chara = AddChara();
  cCmdRun& grow = GiveCommand(chara, Cmd(CMD_STATUS2).params({0, 5, 2}));
  StepKind(chara, grow);
  EXPECT_EQ(chara.m_Data.m_nSizeFactor, 2);
  EXPECT_EQ(chara.m_nHitW, 32);
  EXPECT_EQ(chara.m_nCellH, 64);

  const int nSavedMode = g_StageData.m_nScrollModeX, nSavedSpeed = g_StageData.m_nAutoScrollX;
  g_StageData.m_nAutoScrollX = 20;
  cCmdRun& scroll = GiveCommand(chara, Cmd(CMD_STATUS2).params({2, 0, 1}));
  StepKind(chara, scroll);
  EXPECT_EQ(g_StageData.m_nScrollModeX, 1);
  EXPECT_DOUBLE_EQ(Scene().m_AxisX.m_dSpeed, 2.0 / SubSteps());
  cCmdRun& stop = GiveCommand(chara, Cmd(CMD_STATUS2).params({2, 0, 0}));
  StepKind(chara, stop);
  EXPECT_EQ(g_StageData.m_nScrollModeX, 0);
  EXPECT_DOUBLE_EQ(Scene().m_AxisX.m_dSpeed, 0);
  g_StageData.m_nScrollModeX = nSavedMode;
  g_StageData.m_nAutoScrollX = nSavedSpeed;
}

// ---- アイテムの取得

class GetItem : public flowtest::FlowTest {
 protected:
  // Common items: 0 clears the stage, 1 plays sound 7 and gives itself, 2 plays sound 8.
  void SetUp() override {
    flowtest::FlowTest::SetUp();
    m_SavedPalette = g_CommonPalette;
    m_SavedStageItems = g_StageData.m_vItemKinds;
    cArray<cItemData>& items = g_CommonPalette.m_vItemKinds;
    items.assign(3, cItemData());
    items[0].m_Commands.push_back(Cmd(2).set(1).params({0, 0, 0, 0, 0}).data());
    items[1].m_Commands.push_back(Sound(7));
    items[1].m_Commands.push_back(Cmd(9).set(1).params({0, 1}).data());
    items[2].m_Commands.push_back(Sound(8));
    g_StageData.m_vItemKinds.clear();
    AddPlayer();
  }
  void TearDown() override {
    g_CommonPalette = m_SavedPalette;
    g_StageData.m_vItemKinds = m_SavedStageItems;
    flowtest::FlowTest::TearDown();
  }
  static cCommandData Sound(int n) { return Cmd(19).set(1).param(0, n).onScreenOnly(0).data(); }
  static Cmd Give(int nList, int nIndex) { return Cmd(CMD_GET_ITEM).params({nList, nIndex}); }

  cCommonPalette m_SavedPalette;
  cArray<cItemData> m_SavedStageItems;
};

// The item's result becomes the request when it is not 0; an item giving itself runs once.
TEST_F(GetItem, ResultsAndRecursion) {
  struct Case {
    const char* name;
    int nList, nIndex;
    int nRequestBefore, nRequest;
    const char* sounds;
    std::vector<std::string> report;
  };
  const std::string size = std::to_string(sizeof(cItemData));
  const std::vector<Case> cases = {
      {"clearing item", 0, 0, 0, 1, "", {}},
      {"gives itself", 0, 1, 0, 0, "0:7", {}},
      {"pending clear survives", 0, 2, 1, 1, "0:8", {}},
      {"other list", 2, 0, 1, 1, "", {}},
      {"index outside: item 0", 0, 9, 0, 1, "", {"err V[9] ( 3 , " + size + " )"}},
      {"empty list", 1, 0, 2, 2, "", {"err V[0] ( 0 , " + size + " )"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearTrace();
    const std::size_t nReportBefore = ReportLines().size();
    cChara& chara = AddChara();
    cCmdRun& state = GiveCommand(chara, Give(c.nList, c.nIndex));
    Scene().m_nRequest = c.nRequestBefore;
    StepKind(chara, state);
    EXPECT_EQ(Scene().m_nRequest, c.nRequest);
    EXPECT_EQ(Trace().Text(), c.sounds);
    const std::vector<std::string> lines = ReportLines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(nReportBefore), lines.end()), c.report);
  }
}

// In a flow, a stage clear followed by an item of result 0 still requests the clear.
TEST_F(GetItem, StageClearThenItemInAFlow) {
  cChara& chara = AddChara();
  const flowtest::FlowTrace trace =
      RunFlow(chara, Flow(FLOW_TRIGGER_NONE).cmds({Cmd(CMD_STAGE_CLEAR).params({0, 0, 0, 0, 0}), Give(0, 2)}), 3);
  EXPECT_EQ(trace.Text(), "2:8");
  EXPECT_EQ(Scene().m_nRequest, 1);
}

}  // namespace
