#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/flow_builders.h"
#include "objects/chara.h"
#include "objects/player.h"
#include "platform/core/messages.h"
#include "stage/modal_loop.h"

namespace {

using flowtest::Cmd;
using flowtest::Flow;
using flowtest::FlowTest;
using flowtest::FlowTrace;
using flowtest::Probe;

// A message of a display mode (parameter 6); the table has no message handler yet, the flow run
// reads the mode itself.
Cmd Message(int nMode, int nTime = 0) {
  // Ten zeros with the mode at index 6, so a mode of 0 looks the same as an untouched list.
  std::vector<int> params(10, 0);
  params[6] = nMode;
  return Cmd(CMD_MESSAGE).params(params).time(nTime);
}

// Stands in for the flow operation "開始": starts the character's flow of index parameter 0 and
// marks it changed; notes the current flow and command after the start.
struct CurrentAfterStart {
  cFlowRun* pFlow;
  cCmdRun* pCmd;
};
// Filled by the handler below and emptied in SetUp, so an entry belongs to the running test.
std::vector<CurrentAfterStart> g_AfterStart;

// Written to fit a slot of g_pfnCmdExec. The snapshot is taken after Start has returned, so it
// shows whether the nested start put the stage's current flow and command back.
int StartFlowOfParam(cCharaBase* pChara, cCmdRun* pCmd) {
  cFlowRun& target = pChara->m_Flows.At(pCmd->m_lpCommand->m_Params.At(0));
  target.Start();
  target.m_bBreak = 1;
  g_AfterStart.push_back({g_pStageScene->m_pCurFlow, g_pStageScene->m_pCurCmd});
  return 0;
}

class FlowRunTest : public FlowTest {
 protected:
  // The base fixture is set up first; this class only adds the reset of its own global.
  void SetUp() override {
    FlowTest::SetUp();
    g_AfterStart.clear();
  }
};

// One flow's sounds by sub-step, and the sub-step it ended in.
TEST_F(FlowRunTest, SchedulerTraces) {
  // nEnd is the sub-step in which the flow ended; 0 means that it was over within its start.
  struct Case {
    const char* name;
    Flow flow;
    const char* trace;
    int nEnd;
  };
  // A time of 1 lasts six sub-steps here: Probe(1, 1) sounds on 1 to 6 and its flow goes on to the
  // next command in 7, hence "6:1 7:2". A command of time 0 still takes one sub-step of its own
  // when it is sequential.
  const Case cases[] = {
      {"one command of time 0 runs once and ends in that sub-step", Flow(19).cmds({Probe(1)}), "1:1", 1},
      {"duration d ends on step d, the next command a sub-step later",
       Flow(19).cmds({Probe(1, 1), Probe(2)}), "1:1 2:1 3:1 4:1 5:1 6:1 7:2", 7},
      {"alongside commands at the start run with the first sequential one",
       Flow(19).cmds({Probe(1, 1).alongside(), Probe(2).alongside(), Probe(3), Probe(4)}),
       "1:1 1:2 1:3 2:1 2:4", 2},
      {"the last command ends the flow while an alongside one has time left",
       Flow(19).cmds({Probe(1, 1).alongside(), Probe(2)}), "1:1 1:2", 1},
      {"a last alongside command ends the flow when it runs out",
       Flow(19).cmds({Probe(1), Probe(2, 1).alongside()}), "1:1 2:2 3:2 4:2 5:2 6:2 7:2", 7},
      {"alongside byte 2 runs alongside", Flow(19).cmds({Probe(1, 1).alongside(2), Probe(2)}), "1:1 1:2", 1},
      {"a sequential command holds the alongside ones after it",
       Flow(19).cmds({Probe(1, 1), Probe(2).alongside(), Probe(3)}), "1:1 2:1 3:1 4:1 5:1 6:1 7:2 7:3", 7},
      {"before stage start: the alongside commands of kinds 16 on, each once, at the start",
       Flow(18).cmds({Probe(1, 10).alongside(), Probe(2), Cmd(CMD_WAIT).time(5).alongside(), Probe(3).alongside()}),
       "0:1 0:3", 0},
      {"before stage start without such commands", Flow(18).cmds({Probe(1, 2)}), "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new character for each row, so flow 0 has no state left from the row before.
    cChara& chara = AddChara();
    // Twelve sub-steps go well past the latest expected end, 7, so a flow that ran too long would
    // show up in the trace.
    const FlowTrace trace = RunFlow(chara, c.flow, 12);
    EXPECT_EQ(trace.Text(), c.trace);
    EXPECT_EQ(trace.EndStep(), c.nEnd);
    EXPECT_EQ(chara.m_Flows.At(0).m_bActive, 0);
  }
  // Checked once after the loop: no row may have reported a bad command or asked the program to
  // close.
  EXPECT_TRUE(ReportLines().empty()) << ReportText();
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 0);
}

TEST_F(FlowRunTest, AFinishedWaitingMessageMarksTheFlowUntilAnotherSequentialCommandStarts) {
  cChara& chara = AddChara();
  // The first message has time 0 and ends in sub-step 1. The alongside probe and the second
  // message then share sub-steps 2 to 7, the message of mode 1 takes 8 and the last probe 9.
  GiveFlows(chara, {Flow(19).cmds({Message(0), Probe(1, 1).alongside(), Message(0, 1), Message(1), Probe(2)})});
  StartFlow(chara);
  std::vector<int> waits;
  // The flag is read after each single sub-step, since the order of its changes is what matters,
  // not its last value.
  for (int s = 0; s < 9; ++s) {
    Steps(chara, 1);
    waits.push_back(chara.m_Flows.At(0).m_bWait);
  }
  // Set by the first message; kept by the alongside probe and by the second message while it
  // runs; cleared by the message of mode 1, which does not set it; the probe ends the flow.
  EXPECT_EQ(waits, (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 0, 0}));
  EXPECT_EQ(Trace().EndStep(), 9);
}

TEST_F(FlowRunTest, BeforeStageFlowsThatStartThemselvesOrEachOtherEnd) {
  // The flow operation "開始" on "このフロー" (which 0) or on the flows of an ID (which 2).
  const auto startThis = [] { return Cmd(CMD_FLOW).params({0, 0, 0}).alongside(); };
  // The ID is read from parameter 2, and both helpers make the command an alongside one because a
  // flow before the stage start skips sequential commands.
  const auto startId = [](int nId) { return Cmd(CMD_FLOW).params({0, 2, nId}).alongside(); };
  struct Case {
    const char* name;
    std::vector<Flow> flows;
    const char* trace;
  };
  // In the last row flow 1 sounds 1 and starts flow 2, which sounds 3 and starts flow 1 again.
  // That second start ends flow 1, so control returns to flow 2, which still sounds 4, while sound
  // 2 is never reached.
  const Case cases[] = {
      {"itself", {Flow(18).cmds({Probe(1).alongside(), startThis(), Probe(2).alongside()})}, "0:1"},
      {"itself by its ID", {Flow(18).id(1).cmds({Probe(1).alongside(), startId(1), Probe(2).alongside()})}, "0:1"},
      {"each other",
       {Flow(18).id(1).cmds({Probe(1).alongside(), startId(2), Probe(2).alongside()}),
        Flow(18).id(2).cmds({Probe(3).alongside(), startId(1), Probe(4).alongside()})},
       "0:1 0:3 0:4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cChara& chara = AddChara();
    ClearTrace();
    GiveFlows(chara, c.flows);
    StartFlow(chara, 0);
    // Three more sub-steps show that nothing is left running after the start.
    Steps(chara, 3);
    EXPECT_EQ(Trace().Text(), c.trace);
    for (const cFlowRun& flow : chara.m_Flows) EXPECT_EQ(flow.m_bActive, 0);
  }
}

TEST_F(FlowRunTest, ANestedStartGivesTheCurrentFlowAndCommandBack) {
  // Replaces the real flow command, so the start happens in the middle of another command's
  // execution.
  g_pfnCmdExec[CMD_FLOW] = StartFlowOfParam;
  cChara& chara = AddChara();
  // Flow 1 is of the kind that runs within its start, so the stage's current flow and command do
  // change while flow 0's command is still executing.
  GiveFlows(chara, {Flow(19).cmds({Cmd(CMD_FLOW).params({1, 0, 0}), Probe(5)}), Flow(18).cmds({Probe(6).alongside()})});
  StartFlow(chara, 0);
  Steps(chara, 1);
  // An assertion and not an expectation, because the next lines index the first entry.
  ASSERT_EQ(g_AfterStart.size(), 1u);
  EXPECT_EQ(g_AfterStart[0].pFlow, &chara.m_Flows.At(0));
  EXPECT_EQ(g_AfterStart[0].pCmd, &chara.m_Flows.At(0).m_Commands.At(0));
  // Sound 6 comes from the nested start; Probe(5) would have its turn in sub-step 2, which is not
  // run.
  EXPECT_EQ(Trace().Text(), "1:6");
}

TEST_F(FlowRunTest, ARestartedFlowRunsFromItsFirstCommandWithFullDurations) {
  cChara& chara = AddChara();
  // Eight sub-steps stop the flow inside its second command: probe 1 used 1 to 6, probe 2 has had
  // 7 and 8 of its 7 to 12.
  RunFlow(chara, Flow(19).cmds({Probe(1, 1), Probe(2, 1)}), 8);
  cFlowRun& flow = chara.m_Flows.At(0);
  EXPECT_EQ(flow.m_bActive, 1);
  flow.End(chara);
  ClearTrace();
  StartFlow(chara);
  Steps(chara, 14);
  // Both probes sound six times again, so neither the position in the list nor the time already
  // used survives the restart.
  EXPECT_EQ(Trace().Text(), "1:1 2:1 3:1 4:1 5:1 6:1 7:2 8:2 9:2 10:2 11:2 12:2");
  EXPECT_EQ(Trace().EndStep(), 12);
}

TEST_F(FlowRunTest, ADisabledFlowNeverStartsOrSteps) {
  cChara& chara = AddChara();
  // Never started.
  GiveFlows(chara, {Flow(19).cmds({Probe(1, 1)})});
  // Disabled before its first start, so the start that follows must be refused.
  chara.m_Flows.At(0).Disable(chara);
  StartFlow(chara);
  Steps(chara, 2);
  EXPECT_EQ(chara.m_Flows.At(0).m_bActive, 0);
  EXPECT_EQ(Trace().Text(), "");

  // Disabled while running: still marked active, its commands not started, its exclusive
  // number ended; not stepped and not started again.
  ClearTrace();
  // The exclusive number 3 is the index looked up in m_EndedIds further down.
  GiveFlows(chara, {Flow(0).exclusive(3).cmds({Probe(1, 1), Probe(2)})});
  StartFlow(chara);
  Steps(chara, 2);
  cFlowRun& flow = chara.m_Flows.At(0);
  flow.Disable(chara);
  EXPECT_EQ(flow.m_bDisabled, 1);
  EXPECT_EQ(flow.m_bActive, 1);
  // Four of the six sub-steps were left; disabling drops them.
  EXPECT_EQ(flow.m_Commands.At(0).m_nRemain, 0);
  EXPECT_EQ(chara.m_EndedIds.At(3), 1);
  EXPECT_EQ(chara.m_bIdsEnded, 1);
  // Cleared by hand, so that a start that went ahead could be told from the earlier one.
  flow.m_bStarted = 0;
  StartFlow(chara);
  EXPECT_EQ(flow.m_bStarted, 0);
  Steps(chara, 3);
  // The three sub-steps after the disabling add nothing to the first two.
  EXPECT_EQ(Trace().Text(), "1:1 2:1");
}

// Spies of every table slot: "x<kind>" for an execute call, "i<kind>" for an init call.
std::string g_Calls;
// Puts one blank between calls and none at the ends, so the result compares directly with the
// expected text.
void Note(const std::string& call) {
  if (!g_Calls.empty()) g_Calls += ' ';
  g_Calls += call;
}
// Returns 0, as a handler does that lets its caller carry on.
int SpyExec(cCharaBase*, cCmdRun* pCmd) {
  Note("x" + std::to_string(pCmd->m_lpCommand->m_nKind));
  return 0;
}
void SpyInit(cCmdRun* pCmd, cCharaBase*, int) { Note("i" + std::to_string(pCmd->m_lpCommand->m_nKind)); }
int SpyItem(cPlayer&, const cCommandData& command) {
  Note("item" + std::to_string(command.m_nKind));
  return 0;
}

TEST_F(FlowRunTest, TheDispatchRunsOnlyKindsOfTheTableWithTheirBlocks) {
  // All slots are spied on, so a call that gets past the dispatch's checks is noted whichever
  // handler it would have reached.
  for (CmdExecFunc& f : g_pfnCmdExec) f = SpyExec;
  for (CmdInitFunc& f : g_pfnCmdInit) f = SpyInit;
  struct Case {
    Cmd command;
    std::string calls;  // set-up, then two steps
  };
  // A good command gives one init call at set-up and one execute call per step. A kind outside the
  // table, or a set other than 0, gives neither.
  std::vector<Case> cases = {
      {Cmd(-1), ""},
      {Cmd(37), ""},
      {Cmd(127), ""},
      {Cmd(CMD_SOUND).set(1), ""},
      {Cmd(ITEMCMD_CHANGE_FLOW).set(-1), ""},
      {Cmd(CMD_WAIT), "i1 x1 x1"},
      {Cmd(CMD_MOVE_CANCEL), "i8 x8 x8"},
      {Cmd(CMD_SOUND), "i34 x34 x34"},
  };
  // These kinds need a movement block. With none, or with a shot block in its place, they are
  // skipped without a report line.
  for (const int nKind : {2, 3, 4, 5, 6, 7, 20}) {
    const std::string k = std::to_string(nKind);
    cases.push_back({Cmd(nKind), ""});
    cases.push_back({Cmd(nKind).shot(), ""});
    cases.push_back({Cmd(nKind).move(), "i" + k + " x" + k + " x" + k});
  }
  // The same rule with the blocks exchanged: these kinds run only with a shot block.
  for (const int nKind : {11, 12, 13, 14, 15}) {
    const std::string k = std::to_string(nKind);
    cases.push_back({Cmd(nKind), ""});
    cases.push_back({Cmd(nKind).move(), ""});
    cases.push_back({Cmd(nKind).shot(), "i" + k + " x" + k + " x" + k});
  }
  cChara& chara = AddChara();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.command.data().m_nSet) + " " + std::to_string(c.command.data().m_nKind));
    g_Calls.clear();
    cCmdRun& state = GiveCommand(chara, c.command);
    StepKind(chara, state);
    StepKind(chara, state);
    EXPECT_EQ(g_Calls, c.calls);
  }
  // One line for each bad (set, kind), however often it was met.
  EXPECT_EQ(ReportLines(), (std::vector<std::string>{"err Cmd ( 0 , -1 )", "err Cmd ( 0 , 37 )", "err Cmd ( 0 , 127 )",
                                                     "err Cmd ( 1 , 34 )", "err Cmd ( -1 , 1 )"}));
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 0);
}

TEST_F(FlowRunTest, TheItemDispatchRunsOnlyItemKindsWithTheirBlocks) {
  for (ItemCmdFunc& f : g_pfnItemCmd) f = SpyItem;
  struct Case {
    Cmd command;
    const char* calls;
  };
  // Sets 1 and 2 are both accepted here, set 0 is not. Kind 5 without its movement block is passed
  // over silently, unlike kinds 22 and -1, which are reported.
  const Case cases[] = {
      {Cmd(22).set(1), ""},
      {Cmd(-1).set(1), ""},
      {Cmd(3).set(0), ""},
      {Cmd(5).set(1), ""},
      {Cmd(5).set(1).move(), "item5"},
      {Cmd(3).set(2), "item3"},
      {Cmd(ITEMCMD_NONE).set(1), "item0"},
  };
  cPlayer& player = AddPlayer();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.command.data().m_nSet) + " " + std::to_string(c.command.data().m_nKind));
    g_Calls.clear();
    // The command is in the list twice, so a row that runs must show its call twice, such as
    // "item5 item5".
    cArray<cCommandData> list;
    list.push_back(c.command.data());
    list.push_back(c.command.data());
    player.RunItemCommands(list);
    EXPECT_EQ(g_Calls, std::string(c.calls) + (*c.calls ? std::string(" ") + c.calls : ""));
  }
  EXPECT_EQ(ReportLines(),
            (std::vector<std::string>{"err Cmd ( 1 , 22 )", "err Cmd ( 1 , -1 )", "err Cmd ( 0 , 3 )"}));
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 0);
}

// The item kind "アイテムの取得" stood in for: gives the item list of parameter 0.
std::vector<cArray<cCommandData>> g_ItemLists;
// Counts handler calls, so a refused list can be told from a give command that never ran.
int g_nGiven = 0;
// Passes on the list kept in g_ItemLists, so a give command that leads back to a list already
// running names the same object, and the inner result goes back to the caller.
int GiveListOfParam(cPlayer& player, const cCommandData& command) {
  ++g_nGiven;
  return player.RunItemCommands(g_ItemLists.at(static_cast<std::size_t>(command.m_Params.At(0))));
}

TEST_F(FlowRunTest, AnItemBeingTakenIsNotEnteredAgain) {
  g_pfnItemCmd[9] = GiveListOfParam;
  const auto give = [](int nList) { return Cmd(9).set(1).params({nList, 0}).data(); };
  const auto sound = [](int nSound) { return Cmd(19).set(1).params({nSound}).onScreenOnly(0).data(); };
  // List 1 gives list 2 and then sounds 2; list 2 gives list 1 and then sounds 3. Starting with
  // list 1, the inner give of list 1 is refused, so 3 sounds first and 2 after it, with two
  // handler calls in all.
  g_ItemLists = {{give(0), sound(1)}, {give(2), sound(2)}, {give(1), sound(3)}};
  struct Case {
    const char* name;
    int nList;
    const char* trace;
    int nGiven;
  };
  const Case cases[] = {
      {"an item giving itself", 0, "0:1", 1},
      {"two items giving each other", 1, "0:3 0:2", 2},
  };
  cPlayer& player = AddPlayer();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearTrace();
    g_nGiven = 0;
    // A refused inner list counts as 0 too, so the outer list goes on to its sound.
    EXPECT_EQ(player.RunItemCommands(g_ItemLists.at(static_cast<std::size_t>(c.nList))), 0);
    EXPECT_EQ(Trace().Text(), c.trace);
    EXPECT_EQ(g_nGiven, c.nGiven);
  }
}

TEST_F(FlowRunTest, TheSoundCommandPlaysItsParameterOnScreenOrWhenAllowedOffScreen) {
  struct Case {
    std::vector<int> params;
    int bOnScreenOnly, bOnScreen;
    const char* trace;
  };
  // Silence needs both the on-screen-only flag and an off-screen character. The value 65539 keeps
  // its low 16 bits, 3; an empty parameter list is treated like sound 0.
  const Case cases[] = {
      {{3}, 0, 0, "1:3"}, {{3}, 1, 0, ""},       {{3}, 1, 1, "1:3"}, {{3}, 0, 1, "1:3"},
      {{65536 + 3}, 0, 1, "1:3"},  // a 16-bit number
      {{0}, 0, 1, ""},             // no sound
      {{}, 0, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bOnScreenOnly) + " " + std::to_string(c.bOnScreen));
    cChara& chara = AddChara();
    chara.m_bOnScreen = c.bOnScreen;
    EXPECT_EQ(RunFlow(chara, Flow(19).cmds({Cmd(CMD_SOUND).params(c.params).onScreenOnly(c.bOnScreenOnly)}), 2).Text(),
              c.trace);
  }
}

// Times in sub-steps: time x 6 x N.
TEST_F(FlowRunTest, CommandTimesCountSubSteps) {
  struct Case {
    int nKind, nTime, nSubSteps;
    int nFirstOfNext;  // the sub-step of the probe after the command
    int nSounds;       // the command's own sounds
  };
  // Time 3 at two sub-steps a frame is 3 x 6 x 2 = 36, so the next command starts in 37.
  const Case cases[] = {
      {CMD_WAIT, 3, 2, 37, 0},
      {CMD_SOUND, 5, 1, 31, 30},
      {CMD_SOUND, 5, 2, 61, 60},
      {CMD_SOUND, 5, 3, 91, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.nKind) + " " + std::to_string(c.nTime) + " " + std::to_string(c.nSubSteps));
    // The last argument is the number of sub-steps per frame, confirmed by the next line.
    UseStage({}, 40, 30, c.nSubSteps);
    ASSERT_EQ(SubSteps(), c.nSubSteps);
    cChara& chara = AddChara();
    const Cmd first = c.nKind == CMD_SOUND ? Probe(1, c.nTime) : Cmd(c.nKind).time(c.nTime);
    // A hundred sub-steps cover the longest row, whose second probe comes in 91.
    const FlowTrace trace = RunFlow(chara, Flow(19).cmds({first, Probe(2)}), 100);
    EXPECT_EQ(trace.Count(1), c.nSounds);
    // Must hold before sounds.back() may be read as the second probe's sound.
    ASSERT_EQ(trace.Count(2), 1);
    EXPECT_EQ(trace.sounds.back().nSubStep, c.nFirstOfNext);
  }
}

TEST(ApplyDistance, GivesTheSpeedOrTheDuration) {
  struct Case {
    const char* name;
    int nMode, nDistance, nStep, nUnit;
    short n;
    int nDuration;
    double dSpeed;
    int nDurationAfter;
    double dSpeedAfter;
  };
  // Mode 2 derives the duration: 40 half blocks are 640 px, and 640 / 2.5 = 256. Mode 1 derives
  // the speed: 640 / 64 = 10. With step 5 and n = 2 the distance 10 becomes 20 half blocks, 320
  // px, and 128 sub-steps. Quotients beyond the int range stop at its ends.
  const Case cases[] = {
      {"40 half blocks at 2.5", 2, 40, 0, 0, 0, 7, 2.5, 256, 2.5},
      {"40 pixels at 2.5", 2, 40, 0, 1, 0, 7, 2.5, 16, 2.5},
      {"base + step x n", 2, 10, 5, 0, 2, 7, 2.5, 128, 2.5},
      {"truncated toward zero", 2, -100, 0, 1, 0, 7, 3, -33, 3},
      {"speed 0: no time", 2, 40, 0, 0, 0, 7, 0, 0, 0},
      {"beyond the int range", 2, 32767, 0, 0, 0, 7, 1e-6, 2147483647, 1e-6},
      {"beyond it below", 2, 32767, 0, 0, 0, 7, -1e-6, -2147483647 - 1, -1e-6},
      {"time given", 1, 40, 0, 0, 0, 64, 9, 64, 10},
      {"time 0: no movement", 1, 40, 0, 0, 0, 0, 9, 0, 0},
      {"mode 0 leaves both", 0, 40, 0, 0, 0, 7, 9, 7, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const cCommandData command = Cmd(CMD_MOVE_LINE)
                                     .move([&](cEdMove& m) {
                                       m.m_nTimeSpeedMode = static_cast<signed char>(c.nMode);
                                       m.m_nDistance = static_cast<short>(c.nDistance);
                                       m.m_nDistanceStep = static_cast<short>(c.nStep);
                                       m.m_nDistanceUnit = static_cast<signed char>(c.nUnit);
                                     })
                                     .data();
    cCmdRun cmd;
    // Preset values such as 7 and 9 show which of the two fields a mode overwrites and which it
    // leaves.
    cmd.m_nDuration = c.nDuration;
    cmd.m_dSpeed = c.dSpeed;
    cmd.ApplyDistance(command, c.n);
    EXPECT_EQ(cmd.m_nDuration, c.nDurationAfter);
    EXPECT_EQ(cmd.m_dSpeed, c.dSpeedAfter);
  }
}

TEST_F(FlowRunTest, TheModalLoopRunsTheInstalledRunner) {
  Scene().m_Modal = {0, 0, 0, 90, 0};
  Scene().RunModalLoop();
  ASSERT_EQ(m_ModalRuns.size(), 1u);
  EXPECT_EQ(m_ModalRuns[0], (MODALREQUEST{0, 0, 0, 90, 0}));
  // The default returns at once.
  ModalRunner fnRecording = SetModalRunner({});
  Scene().RunModalLoop();
  EXPECT_EQ(m_ModalRuns.size(), 1u);
  SetModalRunner(std::move(fnRecording));
  Scene().RunModalLoop();
  EXPECT_EQ(m_ModalRuns.size(), 2u);
}

}  // namespace

namespace {

// In an item list the stage clear ends the list with 1 and leaves the stage's request alone.
TEST_F(FlowRunTest, TheStageClearOfAnItemEndsItsList) {
  cPlayer& player = AddPlayer();
  cArray<cCommandData> list;
  // The clear command stands before a sound, so an unfinished list would be heard.
  list.push_back(Cmd(2).set(1).params({2, 0, 0, 0, 0}).data());
  list.push_back(Cmd(19).set(1).params({4}).onScreenOnly(0).data());
  ClearTrace();
  EXPECT_EQ(player.RunItemCommands(list), 1);
  EXPECT_EQ(Scene().m_nRequest, 0);
  EXPECT_EQ(Trace().Text(), "");  // the list ended before the sound
}

}  // namespace
