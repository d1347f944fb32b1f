// One frame of play: the input path, the ends of a frame (quit, requests, clears), the sub-step
// count and auto-scroll, and the walks that stay valid while the passes erase characters.
#include <gtest/gtest.h>

#include <memory>

#include "base/frame_timer.h"
#include "base/log_test_fixture.h"
#include "flow/flow_run.h"
#include "objects/test_chara.h"
#include "platform/core/messages.h"
#include "stage/generated_stage.h"
#include "stage/scene_test_support.h"
#include "stage/stage_fixture.h"

namespace {

using stagetest::StageFixture;

class PlayFrameTest : public logtest::LogFixture {
 protected:
  void SetUp() override {
    LogFixture::SetUp();
    stagetest::UseDefaultDatabase();
    g_KeyInput.assign(1, cKeyInput{});
    g_nTitleChoice = 0;
    g_SystemData.m_bRecordReplay = 0;
    g_SystemData.m_bKeepDefeatedChara = 0;
    g_Replay = cReplayData{};
  g_ReplayProgress = cProgressData{};
    Make(1);
  }
  void TearDown() override {
    f.reset();
    LogFixture::TearDown();
  }
  // A fresh stage of N sub-steps with the player in the open.
  void Make(int nSubSteps) {
    f.reset();
    f = std::make_unique<StageFixture>(std::vector<std::string>{}, 40, 30, nSubSteps);
    f->AddPlayer(640, 600);
    scene().m_nState = STAGE_PLAY;
  }
  cStageScene& scene() { return f->m_Scene; }
  std::vector<std::string> Calls(const std::string& word) const {
    std::vector<std::string> lines;
    for (const std::string& line : f->m_Log) {
      if (line.compare(0, word.size() + 1, word + " ") == 0) lines.push_back(line);
    }
    return lines;
  }
  // The serials whose every-frame trigger fired, in order.
  std::vector<int> Stepped() const {
    std::vector<int> serials;
    for (const std::string& line : f->m_Log) {
      int nSerial = 0, nTrigger = 0;
      if (std::sscanf(line.c_str(), "trigger %d %d", &nSerial, &nTrigger) == 2 && nTrigger == 0) serials.push_back(nSerial);
    }
    return serials;
  }
  std::vector<int> CharaSerials() const {
    std::vector<int> serials;
    for (const cChara& chara : g_Charas) serials.push_back(chara.m_nSerial);
    return serials;
  }
  // Acting everywhere, whoever judges it (the skip flags keep it active off screen).
  cChara& Active(cChara& chara, bool bSolid = false) {
    chara.m_bActive = 1;
    chara.m_bSkipScreenX = chara.m_bSkipScreenY = 1;
    chara.m_Data.m_bBlockChara = bSolid ? 1 : 0;
    return chara;
  }

  stagetest::SavedGlobals saved;
  std::unique_ptr<StageFixture> f;
};

TEST_F(PlayFrameTest, AQuitRequestPostsTheCloseAndPlaysNothing) {
  scene().m_bQuit = 1;
  scene().StatePlay();
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 1);
  EXPECT_TRUE(f->m_Log.empty());
  EXPECT_EQ(scene().m_nSubStepTotal, 0);
}

// While the hold is on every button reads 0 (and is recorded so) until all are released.
TEST_F(PlayFrameTest, HoldDecideRecordsZeroUntilRelease) {
  g_SystemData.m_bRecordReplay = 1;
  const std::uint16_t pressed[] = {1, 3, 2, 0, 1, 1, 0, 4};
  const std::uint16_t want[] = {0, 0, 0, 0, 1, 1, 0, 4};
  const int hold[] = {1, 1, 1, 0, 0, 0, 0, 0};
  scene().m_bHoldDecide = 1;
  std::vector<std::uint16_t> recorded;
  for (std::size_t i = 0; i < std::size(pressed); ++i) {
    g_KeyInput.At(0).m_wButton = pressed[i];
    scene().StatePlay();
    EXPECT_EQ(g_KeyInput.At(0).m_wButton, want[i]) << "frame " << i;
    EXPECT_EQ(scene().m_bHoldDecide, hold[i]) << "frame " << i;
    EXPECT_EQ(g_KeyInput.At(0).GetHistoryWord(1, 0), want[i]) << "frame " << i;
  }
  const cReplayData& replay = g_Replay;
  for (std::size_t v = 0; v < replay.m_BtnValue.size(); ++v) {
    for (int n = 0; n < replay.m_BtnRun[v]; ++n) recorded.push_back(static_cast<std::uint16_t>(replay.m_BtnValue[v]));
  }
  EXPECT_EQ(recorded, std::vector<std::uint16_t>(std::begin(want), std::end(want)));
  EXPECT_EQ(replay.m_DirValue.size(), 1u);  // the direction word stayed 0
}

TEST_F(PlayFrameTest, ReplayModePlaysTheRecordedWordsThenRestarts) {
  TraceOn();
  stagetest::UseStage(stagetest::SmallStage());
  g_nTitleChoice = kTitleChoiceReplay;
  cReplayData& replay = g_Replay;
  const short w1[2] = {2, 1};
  const short w2[2] = {10, 0};
  replay.RecordFrame(w1);
  replay.RecordFrame(w1);
  replay.RecordFrame(w2);
  const struct {
    std::uint16_t wDir, wBtn;
    int nCode;
  } want[] = {{2, 1, 6}, {2, 1, 6}, {10, 0, 9}};
  for (const auto& w : want) {
    g_KeyInput.At(0).m_wButton = 0x80;  // live input is not read
    scene().StatePlay();
    EXPECT_EQ(g_KeyInput.At(0).m_wDirection, w.wDir);
    EXPECT_EQ(g_KeyInput.At(0).m_wButton, w.wBtn);
    EXPECT_EQ(g_KeyInput.At(0).m_nDirCode, w.nCode);
    EXPECT_EQ(scene().m_nState, STAGE_PLAY);
  }
  const std::size_t nDraws = Calls("draw").size();
  scene().StatePlay();  // the words have run out: the stage starts again
  EXPECT_EQ(scene().m_nState, STAGE_START);
  EXPECT_EQ(Calls("draw").size(), nDraws);
  EXPECT_EQ(logtest::SplitLines(TraceText()).front(), "In SetStage");
  EXPECT_EQ(replay.m_nDirPos, 0);  // ready to play from the start
  EXPECT_EQ(replay.m_nBtnPos, 0);
}

// The request field ends the frame in the player's step of sub-step 1: nothing more runs and
// nothing is drawn. Other values are ignored.
TEST_F(PlayFrameTest, RequestsEndTheFrameUndrawn) {
  struct Case {
    int nRequest, nState, bDying, bDrawn, nSubSteps;
    std::vector<std::string> sounds;
  } const cases[] = {
      {1, STAGE_RESULT, 0, 0, 1, {}},
      {2, STAGE_PLAY, 1, 0, 1, {"sound 0 8"}},
      {5, STAGE_PLAY, 0, 1, 2, {}},
      {-1, STAGE_PLAY, 0, 1, 2, {}},
  };
  for (const Case& c : cases) {
    Make(2);
    cChara& after = Active(f->AddChara(500, 600, 16, 16));
    scene().m_nRequest = c.nRequest;
    scene().StatePlay();
    EXPECT_EQ(scene().m_nState, c.nState) << c.nRequest;
    EXPECT_EQ(Player0()->m_bDying, c.bDying) << c.nRequest;
    EXPECT_EQ(Calls("draw").size(), static_cast<std::size_t>(c.bDrawn)) << c.nRequest;
    EXPECT_EQ(scene().m_nSubStepTotal, c.nSubSteps) << c.nRequest;
    EXPECT_EQ(Calls("sound"), c.sounds) << c.nRequest;
    // The other characters step after the player: not when the frame ended there.
    const std::vector<int> want = c.bDrawn ? std::vector<int>{0, after.m_nSerial, 0, after.m_nSerial}
                                           : std::vector<int>{0};
    EXPECT_EQ(Stepped(), want) << c.nRequest;
  }
}

// A dying player: the passes, life timers and judgements stop, the scroll and the drawing go on.
TEST_F(PlayFrameTest, ADyingPlayerStopsThePassesButNotTheScroll) {
  Make(2);
  Player0()->m_bDying = 1;
  cChara& chara = Active(f->AddChara(500, 600, 16, 16));
  chara.m_nLife = 0;
  scene().m_AxisX.m_dSpeed = 1.5;
  const double dStart = scene().m_AxisX.m_dPos;
  scene().StatePlay();
  EXPECT_TRUE(Stepped().empty());
  EXPECT_EQ(g_Charas.size(), 1u);
  EXPECT_EQ(chara.m_nLife, 0);
  EXPECT_EQ(scene().m_AxisX.m_dPos, dStart + 3.0);
  EXPECT_EQ(Calls("draw"), std::vector<std::string>{"draw 0 1"});
}

// The axes step once per sub-step by speeds already divided by N: the distance per frame is the
// same for every N.
TEST_F(PlayFrameTest, AutoScrollDistancePerFrameDoesNotDependOnN) {
  for (const int n : {1, 2, 3, 5, 7, 10}) {
    Make(n);
    scene().m_AxisX.SetSpeed(1, 30);
    scene().m_AxisY.SetSpeed(1, -25);
    scene().m_AxisY.m_dPos = 600;
    const double dX = scene().m_AxisX.m_dPos, dY = scene().m_AxisY.m_dPos;
    scene().StatePlay();
    EXPECT_EQ(scene().m_nSubStepTotal, n);
    EXPECT_EQ(scene().m_nSubStep, n);
    EXPECT_NEAR(scene().m_AxisX.m_dPos - dX, 3.0, 1e-12) << "N " << n;
    EXPECT_NEAR(scene().m_AxisY.m_dPos - dY, -2.5, 1e-12) << "N " << n;
    EXPECT_EQ(Stepped().size(), static_cast<std::size_t>(n));  // the player once per sub-step
  }
}

// Life timers erase the current character, runs of neighbours and the last one while their walk
// runs; the passes after them visit just the survivors.
TEST_F(PlayFrameTest, LifeTimersEraseInsideTheirWalk) {
  struct Spec {
    bool bSolid;
    int nLife;
  } const specs[] = {{true, 2147483647}, {true, 0}, {false, 5}, {false, 0}, {false, 0}, {false, 2147483647}, {false, 0}};
  std::vector<int> serials;
  for (const Spec& s : specs) {
    cChara& chara = Active(f->AddChara(500 + 20.0 * static_cast<double>(serials.size()), 600, 16, 16), s.bSolid);
    chara.m_nLife = s.nLife;
    serials.push_back(chara.m_nSerial);
  }
  for (const int nLife : {0, 2147483647, 0}) {
    cItem& item = g_Items.emplace_back();
    stagetest::SetBox(item, 1200, 1200, 16, 16);  // away from the player's pick-up box
    item.m_nLife = nLife;
  }
  scene().StatePlay();
  EXPECT_EQ(Stepped(), (std::vector<int>{serials[0], 0, serials[2], serials[5]}));
  EXPECT_EQ(CharaSerials(), (std::vector<int>{serials[0], serials[2], serials[5]}));
  EXPECT_EQ(g_Charas.begin()->m_nLife, 2147483647);
  EXPECT_EQ(std::next(g_Charas.begin())->m_nLife, 4);
  EXPECT_EQ(g_Items.size(), 1u);
  EXPECT_EQ(scene().m_Groups.At(1).size(), 3u);
}

// Objects outside their active areas go in sub-step 1; the next sub-step steps the survivors.
TEST_F(PlayFrameTest, AreaRemovalsEraseInsideTheirWalk) {
  Make(2);
  g_StageData.m_RemoveArea[0].Set(1, 1, 1, 1, 0);
  g_StageData.m_RemoveArea[3].Set(1, 1, 1, 1, 0);
  scene().m_bAreaChara = 1;
  const int nIn1 = Active(f->AddChara(400, 400, 16, 16)).m_nSerial;
  const int nOut1 = Active(f->AddChara(1000, 400, 16, 16)).m_nSerial;
  const int nOut2 = Active(f->AddChara(1100, 400, 16, 16)).m_nSerial;
  const int nIn2 = Active(f->AddChara(500, 500, 16, 16)).m_nSerial;
  const int nOut3 = Active(f->AddChara(1200, 400, 16, 16)).m_nSerial;
  for (const double x : {400.0, 1000.0, 1010.0, 420.0}) {
    cShot& shot = scene().m_Shots.emplace_back();
    stagetest::SetBox(shot, x, 400, 8, 8);
    shot.m_nFaction = 0;
    scene().m_TeamShots.At(0).push_back(&shot);
  }
  scene().StatePlay();
  EXPECT_EQ(Stepped(), (std::vector<int>{0, nIn1, nOut1, nOut2, nIn2, nOut3, 0, nIn1, nIn2}));
  EXPECT_EQ(CharaSerials(), (std::vector<int>{nIn1, nIn2}));
  EXPECT_EQ(scene().m_Shots.size(), 2u);
  EXPECT_EQ(scene().m_TeamShots.At(0).size(), 2u);
  EXPECT_EQ(scene().m_Shots.front().m_dX, 400);
  EXPECT_EQ(scene().m_Shots.back().m_dX, 420);
}

// ---- With the stage world.

// The HP test inside a pass erases the next and every other character; each pass goes on with the
// survivors only. The test is asked for by a flow of the stepped object (a command that sets the
// stage's HP-test request), as the status commands do.
int RequestHpTest(cCharaBase* /*pChara*/, cCmdRun* /*pCmd*/) {
  g_pStageScene->m_bCheckHp = 1;
  return 1;
}

void GiveHpTestFlow(cCharaBase& obj) {
  obj.m_Data.m_Flows.push_back(objtest::MakeFlow(0, {1}));
  obj.SetFlows(obj.m_Data.m_Flows, obj.m_nFacing, 0, -1);
}

TEST_F(PlayFrameTest, HpTestErasesInsideBothPasses) {
  const CmdExecFunc pfnSaved = g_pfnCmdExec[1];
  g_pfnCmdExec[1] = RequestHpTest;
  struct Spec {
    bool bSolid;
    int nHp;
    bool bAsks;  // its flow asks for the HP test
  };
  struct Case {
    bool bPlayerAsks;
    std::vector<Spec> charas;
    std::vector<int> stepped;    // indexes of the characters stepped, -1 the player
    std::vector<int> survivors;  // indexes
  } const cases[] = {
      // A solid's test erases the next solid, an ordinary character and the last.
      {false, {{true, 10, true}, {true, 0, false}, {false, 0, false}, {false, 10, false}, {false, 0, false}},
       {0, -1, 3}, {0, 3}},
      // Every other character.
      {false, {{true, 10, true}, {true, 0, false}, {false, 0, false}, {false, 0, false}}, {0, -1}, {0}},
      // No solids: the player's test erases characters of the ordinary pass before it runs.
      {true, {{false, 10, false}, {false, 0, false}, {false, 0, false}, {false, 10, false}}, {-1, 0, 3}, {0, 3}},
      // Inside the ordinary pass: the next one and the one after it.
      {false, {{false, 10, true}, {false, 0, false}, {false, 0, false}, {false, 10, false}}, {-1, 0, 3}, {0, 3}},
  };
  for (const Case& c : cases) {
    Make(1);
    if (c.bPlayerAsks) GiveHpTestFlow(g_Players.front());
    std::vector<int> serials;
    for (const Spec& s : c.charas) {
      cChara& chara = Active(f->AddChara(500 + 20.0 * static_cast<double>(serials.size()), 600, 16, 16), s.bSolid);
      chara.m_nHP = s.nHp;
      if (s.bAsks) GiveHpTestFlow(chara);
      serials.push_back(chara.m_nSerial);
    }
    scene().StatePlay();
    std::vector<int> want, survivors;
    for (const int i : c.stepped) want.push_back(i < 0 ? 0 : serials[static_cast<std::size_t>(i)]);
    for (const int i : c.survivors) survivors.push_back(serials[static_cast<std::size_t>(i)]);
    EXPECT_EQ(Stepped(), want) << "case " << (&c - cases);
    EXPECT_EQ(CharaSerials(), survivors) << "case " << (&c - cases);
  }
  g_pfnCmdExec[1] = pfnSaved;
}

// The time limit runs out on the 60th frame: sound 8, the player dies, the frame is not drawn.
TEST_F(PlayFrameTest, TimeUpKillsThePlayerUndrawn) {
  scene().m_bNoTimeLimit = 0;
  scene().m_nTimeLimit = 1;
  CountFrames(0, 60);
  for (int i = 1; i < 60; ++i) scene().StatePlay();
  EXPECT_EQ(Calls("draw").size(), 59u);
  EXPECT_TRUE(Calls("sound").empty());
  scene().StatePlay();
  EXPECT_EQ(scene().m_nTimeLimit, 0);
  EXPECT_EQ(Calls("draw").size(), 59u);
  EXPECT_EQ(Calls("sound"), std::vector<std::string>{"sound 0 8"});
  EXPECT_EQ(Player0()->m_bDying, 1);
}

}  // namespace
