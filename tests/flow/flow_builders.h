// Support of the flow tests: command and flow definitions built in one line
// (Cmd(kind).time(5).alongside(), Flow(trigger).cmds({...})), made into running flows by the
// character's own SetFlows; a stage-play scene with characters and a player; flows run sub-step by
// sub-step through the character update's flow stepping; one handler call for one command state;
// the main window's sound requests recorded with the sub-step they came in; the modal sub-loop
// replaced by a recorder that returns at once.
//
// Kind 34 with its own sound number per command is the scheduler's probe: the recorded
// (sub-step, sound) list of a run is the trace of which command stepped when.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/log_test_fixture.h"
#include "data/command.h"
#include "data/flow.h"
#include "flow/flow_run.h"
#include "objects/item_commands.h"
#include "platform/core/win_types.h"
#include "stage/stage_fixture.h"
#include "stage/stage_scene.h"

class cChara;
class cPlayer;

namespace flowtest {

class Flow;

// A command definition. Without move() or shot() it has no block; sound only on screen is 1 as in
// a new record.
class Cmd {
 public:
  explicit Cmd(int nKind);
  Cmd& set(int nSet);                   // the set byte: 0 the full set, else the item set
  Cmd& time(int nBase, int nStep = 0);  // tenths of a second
  Cmd& alongside(int nByte = 1);
  Cmd& params(std::vector<int> values);
  Cmd& param(int nIndex, int nValue);  // the vector grows with zeros up to the index
  Cmd& sound(int nSound);              // the command's own sound (database number)
  Cmd& onScreenOnly(int bOnly);
  Cmd& anime(int nAnime);
  Cmd& text(std::string strText);
  // A movement (launch) block of the block's defaults, then edited.
  Cmd& move(const std::function<void(cEdMove&)>& fnEdit = {});
  Cmd& shot(const std::function<void(cEdShot&)>& fnEdit = {});
  // Nested flows (the item command "フローの変更").
  Cmd& flows(const std::vector<Flow>& nested);

  const cCommandData& data() const { return m_Data; }
  cCommandData m_Data;
};

// The probe: kind 34 playing a sound whether or not the character is on screen, of a time.
Cmd Probe(int nSound, int nTime = 0);

// A flow definition of a trigger (FLOW_TRIGGER_*).
class Flow {
 public:
  explicit Flow(int nTrigger);
  Flow& cmds(const std::vector<Cmd>& commands);  // appended in order
  Flow& id(int nId);                             // the flow ID (1..26, 0 none)
  Flow& exclusive(int nNumber);                  // the exclusive number (1..26, 0 none)

  const cFlowData& data() const { return m_Data; }
  cFlowData m_Data;
};

// One sound request that reached the main window: the sub-step of the run it came in (0 before
// the first step, e.g. inside a start) and the effect number (a database sound n is 16 + n).
struct SoundAt {
  int nSubStep = 0;
  int nEffect = 0;
  bool operator==(const SoundAt&) const = default;
};

// What a run did: the sounds, and each flow's ends (sub-step, flow index).
struct FlowTrace {
  std::vector<SoundAt> sounds;
  std::vector<std::pair<int, int>> ends;

  // "s:n s:n ...": the database sound n by sub-step s (a built-in effect k as "s:#k").
  std::string Text() const;
  // The sub-step in which a flow first ended (0 inside its start); -1 when it did not.
  int EndStep(int nFlow = 0) const;
  // How many times a database sound was requested.
  int Count(int nSound) const;
};

// The fixture of the flow tests: a stage-play scene (g_pStageScene) with the report and trace log
// of LogFixture, the real handler tables (put back after each test), a main window that records
// sound requests and queues what is posted to it (TakePosted), and the recording modal runner.
class FlowTest : public logtest::LogFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new stage in place of the current one (its characters and players go with it): a map grid
  // as stagetest::StageFixture reads it, the size in cells, the hit-check level (N sub-steps per
  // frame, see SubSteps) and the gravity.
  void UseStage(const std::vector<std::string>& grid = {}, int nCellsX = 40, int nCellsY = 30,
                int nHitCheckLevel = 1, double dGravity = 0.4);
  stagetest::StageFixture& Stage() { return *m_pStage; }
  cStageScene& Scene() { return m_pStage->m_Scene; }
  // Collision sub-steps per frame of the current stage.
  static int SubSteps();

  // A computer character (16 x 24 box at x, y), set up by Init with an empty definition of its
  // faction: in the character list and its team list, HP 10, appeared, on screen. Move type as
  // the object root's SetMoveType takes it (0 falls, 1 flies through blocks).
  cChara& AddChara(double x = 400, double y = 400, int nFacing = 0, int nMoveType = 0, int nTeam = 1,
                   int nFaction = 1);
  // Player 0 (or the next player) likewise, team 0, faction 0, serial 0.
  cPlayer& AddPlayer(double x = 200, double y = 400, int nFacing = 1, int nMoveType = 0);

  // The flows become the character's definition list and its running flows (SetFlows, bInsert 0,
  // at the character's facing; the init handlers run). None is started.
  cArray<cFlowRun>& GiveFlows(cCharaBase& chara, const std::vector<Flow>& flows);
  // One flow of trigger 19 with one command: that command's state.
  cCmdRun& GiveCommand(cCharaBase& chara, const Cmd& command);
  // Starts flow i as a trigger does (the character current while it starts).
  void StartFlow(cCharaBase& chara, int nFlow = 0);
  // n sub-steps of the character's flow stepping (StepRunningFlows as the character update runs
  // it, the character current), numbered on from the last one.
  void Steps(cCharaBase& chara, int nSubSteps);
  // The trace since the last RunFlow or ClearTrace.
  const FlowTrace& Trace() const { return m_Trace; }
  void ClearTrace();
  // ClearTrace, GiveFlows({flow}), StartFlow, Steps(n): the trace.
  FlowTrace RunFlow(cCharaBase& chara, const Flow& flow, int nSubSteps);
  // One call of the state's execute handler through the character's dispatch, as a step of its
  // flow makes it (the character, the flow that owns the state, and the state current), without
  // counting the step. The handler's result.
  int StepKind(cCharaBase& chara, cCmdRun& state);

  // The modal requests run, each m_Modal as the runner received it; m_fnOnModal runs inside.
  std::vector<MODALREQUEST> m_ModalRuns;
  std::function<void(cStageScene&)> m_fnOnModal;

 private:
  static plat::LRESULT OnWindowMessage(plat::HWND hWnd, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam);
  void NoteEnds(cCharaBase& chara);

  std::unique_ptr<stagetest::StageFixture> m_pStage;
  FlowTrace m_Trace;
  int m_nSubStep = 0;
  std::vector<int> m_Active;  // flow 0.. active after the last start or sub-step
  std::vector<CmdExecFunc> m_SavedExec;
  std::vector<CmdInitFunc> m_SavedInit;
  std::vector<ItemCmdFunc> m_SavedItem;
};

}  // namespace flowtest
