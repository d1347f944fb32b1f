/*
 * Turns one-line command and flow definitions into running flows on a character, drives them and
 * records what happens. Definitions are copied into the character, SetFlows builds the running
 * state from them, and starting or stepping a flow advances it. Sounds arrive through the window
 * procedure and ends are found by comparing active flags after each start or sub-step; both are
 * stamped with the same sub-step counter. File-level pointers link the static callbacks to the
 * running fixture, so SetUp must set them before a stage runs and TearDown clears them.
 */
#include "flow/flow_builders.h"

#include <algorithm>
#include <utility>

#include "base/logs.h"
#include "base/main_window.h"
#include "base/user_messages.h"
#include "data/stage_data.h"
#include "objects/chara.h"
#include "objects/flow_steps.h"
#include "objects/player.h"
#include "platform/core/messages.h"
#include "stage/modal_loop.h"
#include "stage/stage_world.h"

namespace flowtest {

// ---- Definitions.

Cmd::Cmd(int nKind) { m_Data.m_nKind = static_cast<signed char>(nKind); }

Cmd& Cmd::set(int nSet) {
  m_Data.m_nSet = static_cast<signed char>(nSet);
  return *this;
}

Cmd& Cmd::time(int nBase, int nStep) {
  m_Data.m_nTime = static_cast<short>(nBase);
  m_Data.m_nTimeStep = static_cast<short>(nStep);
  return *this;
}

Cmd& Cmd::alongside(int nByte) {
  m_Data.m_bAlongside = static_cast<signed char>(nByte);
  return *this;
}

Cmd& Cmd::params(std::vector<int> values) {
  m_Data.m_Params.assign(values.begin(), values.end());
  return *this;
}

Cmd& Cmd::param(int nIndex, int nValue) {
  // On an empty list, param(3, 7) resizes to 4 and gives 0, 0, 0, 7; a smaller index later
  // overwrites in place without shrinking. The index must not be negative.
  if (static_cast<int>(m_Data.m_Params.size()) <= nIndex) m_Data.m_Params.resize(static_cast<std::size_t>(nIndex) + 1, 0);
  m_Data.m_Params[static_cast<std::size_t>(nIndex)] = nValue;
  return *this;
}

Cmd& Cmd::sound(int nSound) {
  m_Data.m_nSound = static_cast<short>(nSound);
  return *this;
}

Cmd& Cmd::onScreenOnly(int bOnly) {
  m_Data.m_bSoundOnScreen = static_cast<signed char>(bOnly);
  return *this;
}

Cmd& Cmd::anime(int nAnime) {
  m_Data.m_nAnime = static_cast<short>(nAnime);
  return *this;
}

Cmd& Cmd::text(std::string strText) {
  m_Data.m_strText = std::move(strText);
  return *this;
}

Cmd& Cmd::move(const std::function<void(cEdMove&)>& fnEdit) {
  cEdMove block;
  // With no edit function the command still gets a block, holding the defaults, which differs from
  // a command that has none. A second call replaces the block instead of editing the earlier one.
  if (fnEdit) fnEdit(block);
  m_Data.m_pMove = std::make_shared<cEdMove>(block);
  return *this;
}

Cmd& Cmd::shot(const std::function<void(cEdShot&)>& fnEdit) {
  cEdShot block;
  if (fnEdit) fnEdit(block);
  m_Data.m_pShot = std::make_shared<cEdShot>(block);
  return *this;
}

Cmd& Cmd::flows(const std::vector<Flow>& nested) {
  // Appends, so repeated calls add up, unlike params(), which replaces the list.
  for (const Flow& flow : nested) m_Data.m_Flows.push_back(flow.data());
  return *this;
}

// The number goes into parameter 0, not into the command's own sound field that sound() sets.
Cmd Probe(int nSound, int nTime) { return Cmd(CMD_SOUND).param(0, nSound).onScreenOnly(0).time(nTime); }

Flow::Flow(int nTrigger) { m_Data.m_nTrigger = static_cast<signed char>(nTrigger); }

Flow& Flow::cmds(const std::vector<Cmd>& commands) {
  for (const Cmd& command : commands) m_Data.m_Commands.push_back(command.data());
  return *this;
}

Flow& Flow::id(int nId) {
  m_Data.m_nID = static_cast<signed char>(nId);
  return *this;
}

Flow& Flow::exclusive(int nNumber) {
  m_Data.m_nLetter = static_cast<signed char>(nNumber);
  return *this;
}

// ---- Traces.

std::string FlowTrace::Text() const {
  std::string out;
  for (const SoundAt& s : sounds) {
    if (!out.empty()) out += ' ';
    out += std::to_string(s.nSubStep) + ':';
    // Effect 21 prints as "5" (21 - 16), while effect 3 is below 16 and prints as "#3".
    out += s.nEffect >= 16 ? std::to_string(s.nEffect - 16) : '#' + std::to_string(s.nEffect);
  }
  return out;
}

int FlowTrace::EndStep(int nFlow) const {
  // Ends are stored in the order they were noted, so the first match is the earliest, even if the
  // flow was restarted and ended again.
  for (const auto& [nSubStep, nIndex] : ends) {
    if (nIndex == nFlow) return nSubStep;
  }
  return -1;
}

int FlowTrace::Count(int nSound) const {
  return static_cast<int>(
      std::count_if(sounds.begin(), sounds.end(), [nSound](const SoundAt& s) { return s.nEffect == nSound + 16; }));
}

// ---- Fixture.

namespace {

// The window procedure is static and the modal runner captures nothing, so both reach the fixture
// through these pointers. Null means no test is being recorded.
FlowTest* g_pCurrent = nullptr;
// The recording fixture's trace and sub-step, reached from the window procedure.
FlowTrace* g_pTrace = nullptr;
const int* g_pnSubStep = nullptr;

}  // namespace

plat::LRESULT FlowTest::OnWindowMessage(plat::HWND /*hWnd*/, plat::UINT msg, plat::WPARAM wParam,
                                        plat::LPARAM /*lParam*/) {
  if (msg == UM_PLAYSE && g_pTrace && g_pnSubStep)
    g_pTrace->sounds.push_back({*g_pnSubStep, static_cast<int>(wParam)});
  return 0;
}

void FlowTest::SetUp() {
  logtest::LogFixture::SetUp();
  ASSERT_EQ(SetLogFile(temp.Program("Report_Game.txt").c_str()), 1);
  // The window of the fixture records the sound requests; what is posted still queues for it.
  plat::DestroyWindow(hWnd);
  hWnd = plat::CreateWindowHandle(&FlowTest::OnWindowMessage);
  ASSERT_TRUE(hWnd);
  g_hWnd = hWnd;
  g_pCurrent = this;
  g_pTrace = &m_Trace;
  g_pnSubStep = &m_nSubStep;
  // The handler tables are global, so a test may swap entries freely; these copies are what
  // TearDown writes back.
  m_SavedExec.assign(std::begin(g_pfnCmdExec), std::end(g_pfnCmdExec));
  m_SavedInit.assign(std::begin(g_pfnCmdInit), std::end(g_pfnCmdInit));
  m_SavedItem.assign(std::begin(g_pfnItemCmd), std::end(g_pfnItemCmd));
  ForgetCommandReports();
  SetModalRunner([](cStageScene& scene) {
    if (!g_pCurrent) return;
    // The request is stored before the callback runs, so a callback already finds its own request
    // at the end of m_ModalRuns.
    g_pCurrent->m_ModalRuns.push_back(scene.m_Modal);
    if (g_pCurrent->m_fnOnModal) g_pCurrent->m_fnOnModal(scene);
  });
  UseStage();
}

void FlowTest::TearDown() {
  // The stage goes first, while the window, trace pointers and handler tables that its objects
  // might still use are in place.
  m_pStage.reset();
  SetModalRunner({});
  std::copy(m_SavedExec.begin(), m_SavedExec.end(), std::begin(g_pfnCmdExec));
  std::copy(m_SavedInit.begin(), m_SavedInit.end(), std::begin(g_pfnCmdInit));
  std::copy(m_SavedItem.begin(), m_SavedItem.end(), std::begin(g_pfnItemCmd));
  ForgetCommandReports();
  g_pTrace = nullptr;
  g_pnSubStep = nullptr;
  g_pCurrent = nullptr;
  logtest::LogFixture::TearDown();
}

void FlowTest::UseStage(const std::vector<std::string>& grid, int nCellsX, int nCellsY, int nHitCheckLevel,
                        double dGravity) {
  // Without this reset, make_unique would build the new stage while the old one still existed, and
  // the old destructor would run after the new setup.
  m_pStage.reset();
  m_pStage = std::make_unique<stagetest::StageFixture>(grid, nCellsX, nCellsY, nHitCheckLevel, dGravity);
  m_Active.clear();
}

int FlowTest::SubSteps() { return g_StageData.m_nSubSteps; }

namespace {

void SetUpObject(cCharaBase& chara, double x, double y, int nFacing, int nMoveType, int nTeam, int nFaction) {
  // Read first because the root Init takes the serial as an argument; passing it back keeps the
  // number the stage gave.
  const int nSerial = chara.m_nSerial;
  chara.cGameObject::Init(nSerial, nFaction, 0, nTeam, 1, nullptr, 0, 0, 0, 16, 24, 32, 32, nFacing, nMoveType, 0);
  cCharaData data;
  data.m_nFaction = static_cast<decltype(data.m_nFaction)>(nFaction);
  data.m_nFacing = static_cast<decltype(data.m_nFacing)>(nFacing);
  chara.Init(&data, x, y, 0);
  // Comes after both Init calls so that the box is 16 x 24 whatever the empty definition led to.
  stagetest::SetBox(chara, x, y, 16, 24);
  // Later size changes scale from this factor: going from 1 to 2 turns the 16 wide hit box into
  // 32.
  chara.m_Data.m_nSizeFactor = 1;
  chara.m_nHP = 10;
  chara.m_bAppeared = 1;
  chara.m_bOnScreen = 1;
}

}  // namespace

cChara& FlowTest::AddChara(double x, double y, int nFacing, int nMoveType, int nTeam, int nFaction) {
  cChara& chara = Stage().AddChara(x, y, 16, 24, nTeam, nFaction);
  SetUpObject(chara, x, y, nFacing, nMoveType, nTeam, nFaction);
  return chara;
}

cPlayer& FlowTest::AddPlayer(double x, double y, int nFacing, int nMoveType) {
  cPlayer& player = Stage().AddPlayer(x, y);
  SetUpObject(player, x, y, nFacing, nMoveType, 0, 0);
  return player;
}

cArray<cFlowRun>& FlowTest::GiveFlows(cCharaBase& chara, const std::vector<Flow>& flows) {
  chara.m_Data.m_Flows.clear();
  for (const Flow& flow : flows) chara.m_Data.m_Flows.push_back(flow.data());
  chara.SetFlows(chara.m_Data.m_Flows, chara.m_nFacing, 0, -1);
  // The flags are indexed by flow alone and shared by all characters, so giving flows to a second
  // character discards what was tracked for the first.
  m_Active.assign(chara.m_Flows.size(), 0);
  return chara.m_Flows;
}

cCmdRun& FlowTest::GiveCommand(cCharaBase& chara, const Cmd& command) {
  // The returned state lives inside the character's running flows, so use it before giving that
  // character new flows.
  return GiveFlows(chara, {Flow(FLOW_TRIGGER_NONE).cmds({command})}).At(0).m_Commands.At(0);
}

void FlowTest::NoteEnds(cCharaBase& chara) {
  // Flows can be added while running; new entries begin as inactive, so their first sighting is
  // never taken for an end.
  if (m_Active.size() < chara.m_Flows.size()) m_Active.resize(chara.m_Flows.size(), 0);
  for (std::size_t i = 0; i < chara.m_Flows.size(); ++i) {
    const int bActive = chara.m_Flows[i].m_bActive;
    // Only a change from active to inactive between two looks counts. A flow that ends and
    // restarts within one sub-step looks active both times and leaves no entry.
    if (m_Active[i] && !bActive) m_Trace.ends.emplace_back(m_nSubStep, static_cast<int>(i));
    m_Active[i] = bActive;
  }
}

void FlowTest::StartFlow(cCharaBase& chara, int nFlow) {
  if (m_Active.size() < chara.m_Flows.size()) m_Active.resize(chara.m_Flows.size(), 0);
  cFlowRun& flow = chara.m_Flows.At(nFlow);
  // A flow that ends inside its own start (one the start ran for) counts as active at its start.
  const int bStartedBefore = std::exchange(flow.m_bStarted, 0);
  Scene().m_pCurChara = &chara;
  flow.Start();
  ClearCurrentObject();
  // If a flow's only command finishes inside Start, the flow is already inactive here. Marking it
  // active lets NoteEnds see 1 turn to 0 and record the end, at sub-step 0 after a fresh
  // ClearTrace. A start that was refused leaves the mark alone.
  if (flow.m_bStarted) m_Active.at(static_cast<std::size_t>(nFlow)) = 1;
  // Puts back the history that was cleared above, so a refused start does not make an earlier one
  // look as if it never happened.
  flow.m_bStarted |= bStartedBefore;
  NoteEnds(chara);
}

void FlowTest::Steps(cCharaBase& chara, int nSubSteps) {
  for (int s = 0; s < nSubSteps; ++s) {
    // Counted before the step runs, so sounds of the first step carry 1 and 0 stays reserved for
    // what happens before it.
    ++m_nSubStep;
    Scene().m_pCurChara = &chara;
    StepRunningFlows(chara, chara.m_bDying, 0);
    ClearCurrentObject();
    NoteEnds(chara);
  }
}

void FlowTest::ClearTrace() {
  m_Trace = FlowTrace();
  m_nSubStep = 0;
}

FlowTrace FlowTest::RunFlow(cCharaBase& chara, const Flow& flow, int nSubSteps) {
  // Must precede GiveFlows and StartFlow, since sounds requested by init handlers or by the start
  // belong to this run at sub-step 0.
  ClearTrace();
  GiveFlows(chara, {flow});
  StartFlow(chara, 0);
  Steps(chara, nSubSteps);
  return m_Trace;
}

int FlowTest::StepKind(cCharaBase& chara, cCmdRun& state) {
  cStageScene& scene = Scene();
  scene.m_pCurChara = &chara;
  scene.m_pCurFlow = nullptr;
  for (cFlowRun& flow : chara.m_Flows) {
    for (cCmdRun& cmd : flow.m_Commands) {
      // The owner is found by address, so the state must be the one held in the character's flows;
      // a copy would leave the current flow null.
      if (&cmd == &state) scene.m_pCurFlow = &flow;
    }
  }
  scene.m_pCurCmd = &state;
  // Neither the counter nor the active flags are updated here, so if a tracked flow ends in this
  // call, the end is noted at the next start or sub-step.
  const int nResult = chara.ExecCommand(state);
  ClearCurrentObject();
  return nResult;
}

}  // namespace flowtest
