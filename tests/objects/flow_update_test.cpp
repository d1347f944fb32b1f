#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/log_test_fixture.h"
#include "base/logs.h"
#include "platform/core/win_types.h"
#include "data/command.h"
#include "flow/flow_run.h"
#include "scene/scene.h"
#include "stage/stage_context.h"
#include "test_chara.h"
#include "test_stage.h"

namespace {

using objtest::TestStage;

// The handler calls of one sub-step, as command kinds; a kind equal to g_nBreakKind breaks its
// flow the way a flow-operation command does.
std::string g_Trace;
int g_nBreakKind = -1;

int TraceExec(cCharaBase* /*pChara*/, cCmdRun* pCmd) {
  const int nKind = pCmd->m_lpCommand->m_nKind;
  if (!g_Trace.empty()) g_Trace += ' ';
  g_Trace += std::to_string(nKind);
  if (nKind == g_nBreakKind && g_pStageScene && g_pStageScene->m_pCurFlow) g_pStageScene->m_pCurFlow->m_bBreak = 1;
  return 0;
}

struct Cmd {
  int nKind;
  int nDuration;    // sub-steps
  int nAlongside = 0;
  int nMessageMode = -1;  // kind 19: parameter 6
};

// A running flow over its own definition, outside any character.
class FlowUnderTest {
 public:
  explicit FlowUnderTest(const std::vector<Cmd>& cmds) {
    m_Def.m_nTrigger = 5;
    for (const Cmd& c : cmds) {
      cCommandData& command = m_Def.m_Commands.emplace_back();
      command.m_nKind = static_cast<signed char>(c.nKind);
      command.m_bAlongside = static_cast<signed char>(c.nAlongside);
      // Both blocks, so the dispatch runs the trace handler of every kind.
      command.m_pMove = std::make_shared<cEdMove>();
      command.m_pShot = std::make_shared<cEdShot>();
      if (c.nMessageMode >= 0) {
        command.m_Params.assign(10, 0);
        command.m_Params[6] = c.nMessageMode;
      }
    }
    m_Run.m_lpFlow = &m_Def;
    m_Run.m_Commands.resize(cmds.size());
    for (std::size_t i = 0; i < cmds.size(); ++i) {
      m_Run.m_Commands[i].m_lpCommand = &m_Def.m_Commands[i];
      m_Run.m_Commands[i].m_nDuration = cmds[i].nDuration;
    }
  }
  FlowUnderTest(const FlowUnderTest&) = delete;
  FlowUnderTest& operator=(const FlowUnderTest&) = delete;

  // Up to nSteps sub-steps, stopping after the one that reports the end: per sub-step the
  // handler kinds, "=", the result; sub-steps joined by " | ".
  std::string Steps(int nSteps) {
    std::string out;
    for (int s = 0; s < nSteps; ++s) {
      g_Trace.clear();
      const int r = m_Run.Update();
      if (!out.empty()) out += " | ";
      out += g_Trace + "=" + std::to_string(r);
      if (r == 1) break;
    }
    return out;
  }

  cFlowData m_Def;
  cFlowRun m_Run;
};

class FlowUpdateTest : public logtest::LogFixture {
 protected:
  void SetUp() override {
    logtest::LogFixture::SetUp();
    ASSERT_EQ(SetLogFile(temp.Program("Report_Game.txt").c_str()), 1);
    for (CmdExecFunc& f : g_pfnCmdExec) f = TraceExec;
    g_nBreakKind = -1;
  }
  void TearDown() override {
    for (CmdExecFunc& f : g_pfnCmdExec) f = nullptr;
    logtest::LogFixture::TearDown();
  }

  TestStage stage{{}, 40, 30, 1};
};

TEST_F(FlowUpdateTest, SubStepsRunAlongsideAndSequentialCommandsInOrder) {
  struct Case {
    std::string name;
    std::vector<Cmd> cmds;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"one command of time 0 ends at once", {{1, 0}}, "1=1"},
      {"duration d ends on step d, the next starts a sub-step later", {{1, 3}, {2, 1}}, "1=0 | 1=0 | 1=0 | 2=1"},
      {"alongside commands at the start run with the first sequential one",
       {{1, 3, 1}, {2, 1, 1}, {3, 2}, {4, 1}},
       "1 2 3=0 | 1 3=0 | 1 4=1"},
      {"the last command ends the flow while an alongside one still runs", {{1, 5, 1}, {2, 2}}, "1 2=0 | 1 2=1"},
      {"a last alongside command ends the flow when it runs out", {{1, 1}, {2, 3, 1}}, "1=0 | 2=0 | 2=0 | 2=1"},
      {"a last alongside command after a running one", {{1, 4, 1}, {2, 1}, {3, 2, 1}},
       "1 2=0 | 1 3=0 | 1 3=1"},
      {"alongside byte 2 runs alongside", {{1, 2, 2}, {2, 1}}, "1 2=1"},
  };
  for (const Case& c : cases) {
    FlowUnderTest flow(c.cmds);
    flow.m_Run.Start();
    EXPECT_EQ(flow.Steps(10), c.expected) << c.name;
  }
  EXPECT_TRUE(ReportLines().empty()) << ReportText();
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 0);
}

TEST_F(FlowUpdateTest, ALongLastAlongsideCommandNeverStepsPastTheList) {
  // The current index passes the list's end once the last command has been reached.
  FlowUnderTest flow({{1, 1}, {2, 6, 1}});
  flow.m_Run.Start();
  EXPECT_EQ(flow.Steps(10), "1=0 | 2=0 | 2=0 | 2=0 | 2=0 | 2=0 | 2=1");
  EXPECT_EQ(flow.m_Run.m_nCommand, 2);
  EXPECT_TRUE(ReportLines().empty()) << ReportText();
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 0);
}

TEST_F(FlowUpdateTest, FrameCountsAndTheCurrentFlow) {
  FlowUnderTest flow({{1, 2}, {2, 2}});
  flow.m_Run.Start();
  flow.Steps(3);
  EXPECT_EQ(flow.m_Run.m_nFrame, 3);
  EXPECT_EQ(stage.m_pCurFlow, &flow.m_Run);
  EXPECT_EQ(flow.Steps(1), "2=1");
  EXPECT_EQ(flow.m_Run.m_nFrame, 3);  // the ending sub-step is not counted

  // A negative current index runs nothing.
  FlowUnderTest idle({{1, 2}});
  idle.m_Run.Start();
  idle.m_Run.m_nCommand = -1;
  EXPECT_EQ(idle.Steps(1), "=0");
  EXPECT_EQ(idle.m_Run.m_nFrame, 1);
}

TEST_F(FlowUpdateTest, ABreakStopsTheSubStepAfterItsCommand) {
  g_nBreakKind = 2;
  FlowUnderTest flow({{1, 3, 1}, {2, 3, 1}, {3, 3}});
  flow.m_Run.Start();
  EXPECT_EQ(flow.Steps(1), "1 2=0");
  FlowUnderTest sequential({{2, 3}, {3, 3, 1}});
  sequential.m_Run.Start();
  EXPECT_EQ(sequential.Steps(1), "2=0");
  EXPECT_EQ(sequential.m_Run.m_bBreak, 1);
  // A sequential command that runs out moves on despite the break.
  FlowUnderTest ending({{2, 1}, {3, 1}});
  ending.m_Run.Start();
  EXPECT_EQ(ending.Steps(2), "2=0 | 3=1");
}

TEST_F(FlowUpdateTest, AWaitingMessageMarksTheFlowUntilTheNextSequentialCommandStarts) {
  FlowUnderTest flow({{19, 1, 0, 0}, {19, 2, 0, 0}, {1, 1, 1}, {19, 1, 0, 1}, {19, 1, 0, 0}, {3, 1}, {4, 1}});
  flow.m_Run.Start();
  std::vector<int> waits;
  for (int s = 0; s < 6; ++s) {
    flow.m_Run.Update();
    waits.push_back(flow.m_Run.m_bWait);
  }
  // The first message sets it; the second keeps it while it runs and sets it again; a message of
  // mode 1 clears it and does not set it; command 3 clears it.
  EXPECT_EQ(waits, (std::vector<int>{1, 1, 1, 0, 1, 0}));
}

TEST_F(FlowUpdateTest, ARestartedFlowRunsFromItsFirstCommandWithFullDurations) {
  FlowUnderTest flow({{1, 3}, {2, 2}});
  flow.m_Run.Start();
  EXPECT_EQ(flow.Steps(4), "1=0 | 1=0 | 1=0 | 2=0");
  objtest::TestChara chara;
  flow.m_Run.End(chara);
  flow.m_Run.Start();
  EXPECT_EQ(flow.Steps(10), "1=0 | 1=0 | 1=0 | 2=0 | 2=1");
}

TEST_F(FlowUpdateTest, ResetPreparesANewRun) {
  cCmdRun cmd;
  cmd.m_nDuration = 7;
  cmd.m_nRemain = 2;
  cmd.m_bFinished = 1;
  cmd.m_nStep = 4;
  cmd.m_bBegun = 1;
  cmd.m_dPhaseX = 3;
  cmd.m_dPhaseY = -3;
  cmd.m_dVX = 1.5;
  cmd.Reset();
  EXPECT_EQ(cmd.m_nRemain, 7);
  EXPECT_EQ(cmd.m_bFinished, 0);
  EXPECT_EQ(cmd.m_nStep, 0);
  EXPECT_EQ(cmd.m_bBegun, 0);
  EXPECT_EQ(cmd.m_dPhaseX, 0);
  EXPECT_EQ(cmd.m_dPhaseY, 0);
  EXPECT_EQ(cmd.m_dVX, 1.5);  // a movement keeps its velocity
}

}  // namespace
