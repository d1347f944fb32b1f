// Stage set-up (SetStage), the start of a run (ResetRun) and the lives of its attempts (UseLife).
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "base/frame_timer.h"
#include "data/record.h"
#include "data/replay_data.h"
#include "platform/core/clock.h"
#include "platform/core/crt_random.h"
#include "platform/core/messages.h"
#include "stage/generated_stage.h"
#include "stage/scene_test_support.h"

namespace {

using stagetest::SceneTest;
using stagetest::SmallStage;
using stagetest::UseStage;

// The platform generator's first value after srand(seed).
int FirstRand(unsigned nSeed) {
  const unsigned nState = nSeed * 214013u + 2531011u;
  return static_cast<int>((nState >> 16) & 0x7FFF);
}

std::vector<short> Words(const cArray<short>& values) { return {values.begin(), values.end()}; }

TEST_F(SceneTest, SetStageSizesBothAxesFromTheStage) {
  struct Case {
    int w, h;
    int nCellsX, nPitchX, nShiftX, nEndX, nCellsY, nEndY;
  } const cases[] = {
      {1, 1, 21, 32, 5, 352, 21, 352},     // bit length of 20 is 5
      {12, 15, 32, 32, 5, 704, 35, 800},
      {13, 15, 33, 64, 6, 736, 35, 800},
      {0, 0, 20, 32, 5, 320, 20, 320},
      {200, 40, 220, 256, 8, 6720, 60, 1600},
  };
  for (const Case& c : cases) {
    UseStage(SmallStage(c.w, c.h));
    scene.SetStage(0, 1);
    const cScrollAxis& x = scene.m_AxisX;
    const cScrollAxis& y = scene.m_AxisY;
    EXPECT_EQ(scene.m_bSetupFailed, 0) << c.w;
    EXPECT_EQ(x.m_nCells, c.nCellsX) << c.w;
    EXPECT_EQ(x.m_nPitch, c.nPitchX) << c.w;
    EXPECT_EQ(x.m_nShift, c.nShiftX) << c.w;
    EXPECT_EQ(x.m_nEndPx, c.nEndX) << c.w;
    EXPECT_EQ(x.m_nOuter, 640 + c.w * 32) << c.w;
    EXPECT_EQ(x.m_nView, 640);
    EXPECT_EQ(x.m_nMin, 320);
    EXPECT_EQ(x.m_nMax, c.nEndX);
    EXPECT_EQ(y.m_nCells, c.nCellsY) << c.h;
    EXPECT_EQ(y.m_nPitch, c.nCellsY) << c.h;
    EXPECT_EQ(y.m_nShift, 0);
    EXPECT_EQ(y.m_nEndPx, c.nEndY) << c.h;
    EXPECT_EQ(y.m_nOuter, 640 + c.h * 32) << c.h;
    EXPECT_EQ(y.m_nView, 480);
    EXPECT_EQ(y.m_bVertical, 1);
  }
}

TEST_F(SceneTest, SetStageWritesItsTraceLinesInOrder) {
  TraceOn();
  UseStage(SmallStage());
  scene.SetStage(0, 1);
  EXPECT_EQ(Trace(), (std::vector<std::string>{"In SetStage", "A", "B", "10", "11", "12", "C", "D", "Out SetStage"}));
}

TEST_F(SceneTest, SetStageResetsTheAttemptsCounters) {
  cStageData stage = SmallStage();
  stage.m_nHitCheckLevel = 4;
  stage.m_nTeamHitLevel = 3;
  stage.m_nFps = 50;
  UseStage(stage);
  scene.m_nRequest = 2;
  scene.m_nCharaSerial = scene.m_nItemSerial = scene.m_nShotSerial = 9;
  scene.m_StageVars.assign(3, 7);
  scene.m_nSubStepTotal = 44;
  scene.m_nTimeLimit = 5;
  g_LiveProgress.m_nStageScore = 1234;
  CountFrames(1, 1000);
  scene.SetStage(0, 1);
  EXPECT_EQ(scene.m_HitSteps, (cArray<int>{1, 1, 1, 0}));
  EXPECT_EQ(scene.m_nRequest, 0);
  EXPECT_EQ(scene.m_nCharaSerial, 1);  // the player took serial 0
  EXPECT_EQ(scene.m_nItemSerial, 0);
  EXPECT_EQ(scene.m_nShotSerial, 0);
  EXPECT_EQ(scene.m_StageVars, cArray<int>(255, 0));
  EXPECT_EQ(scene.m_nSubStepTotal, 0);
  EXPECT_EQ(scene.m_nTimeLimit, 999);  // no time limit shows 999
  EXPECT_EQ(scene.m_bNoTimeLimit, 1);
  EXPECT_EQ(g_LiveProgress.m_nStageScore, 0);
  EXPECT_EQ(g_nFrameRate, 50);
  EXPECT_EQ(CountFrames(2, 60), 1);  // the frame counter stands at 0

  stage.m_bTimeLimit = 1;
  stage.m_nTimeLimit = 120;
  UseStage(stage);
  scene.SetStage(1, 0);
  EXPECT_EQ(scene.m_nTimeLimit, 120);
  EXPECT_EQ(scene.m_bNoTimeLimit, 0);
}

TEST_F(SceneTest, SetStageRequestsTheStageMusic) {
  struct Case {
    int bFromStart, bKeep, nPlaying, nStageBgm;
    std::vector<std::string> want;
  } const cases[] = {
      {0, 0, 3, 3, {}},             // a restart keeps the music that plays
      {0, 0, 2, 3, {"bgm 3 1"}},    // and switches another
      {0, 1, 2, 3, {"bgm 3 1"}},
      {1, 0, 3, 3, {"bgm 3 1"}},    // the first set-up asks even for the same tune
      {1, 1, 3, 3, {}},             // unless the stage keeps its music
      {1, 1, 0, 0, {"bgm 0 1"}},    // a kept silence is asked as silence
      {1, 1, 2, 3, {"bgm 3 1"}},
      {1, 0, 0, 0, {"bgm 0 1"}},
  };
  for (const Case& c : cases) {
    cStageData stage = SmallStage();
    stage.m_nBgm = c.nStageBgm;
    stage.m_bBgmLoop = 1;
    stage.m_bKeepBgm = c.bKeep;
    UseStage(stage);
    g_LiveProgress.m_nBgmNo = c.nPlaying;
    log.clear();
    scene.SetStage(1, c.bFromStart);
    EXPECT_EQ(Calls("bgm"), c.want) << "case " << (&c - cases);
  }
}

// Outside replay mode every set-up takes the clock as its seed, recorded or not; a replay plays
// with its stored seed. The generator starts from the seed.
TEST_F(SceneTest, SetStageSeedsTheGenerator) {
  EXPECT_EQ(scene.m_nRandomSeed, 0);
  struct Case {
    int nTitleChoice, bRecord;
    unsigned nClock;
    int nWant;
  } const cases[] = {
      {0, 1, 123456, 123456},
      {0, 0, 654321, 654321},
      {kTitleChoiceFreePlay, 0, 777, 777},
      {kTitleChoiceReplay, 1, 999, 4242},
      {kTitleChoiceReplay, 0, 999, 4242},
  };
  UseStage(SmallStage());
  for (const Case& c : cases) {
    plat::FakeClock clock(c.nClock);
    g_nTitleChoice = c.nTitleChoice;
    g_SystemData.m_bRecordReplay = c.bRecord;
    g_Replay.m_nRandomSeed = 4242;
    scene.SetStage(0, 1);
    EXPECT_EQ(scene.m_nRandomSeed, c.nWant) << "case " << (&c - cases);
    EXPECT_EQ(plat::rand(), FirstRand(static_cast<unsigned>(c.nWant))) << "case " << (&c - cases);
    if (c.nTitleChoice != kTitleChoiceReplay && c.bRecord) {
      EXPECT_EQ(g_Replay.m_nRandomSeed, c.nWant);
    }
  }
}

TEST_F(SceneTest, RecordingSetStageMovesTheAttemptToThePreviousReplay) {
  UseStage(SmallStage());
  g_SystemData.m_bRecordReplay = 1;
  const short w1[2] = {2, 1};
  const short w2[2] = {4, 0};
  g_Replay.m_nRandomSeed = 11;
  g_Replay.RecordFrame(w1);
  g_Replay.RecordFrame(w2);
  g_Replay.m_nDirPos = 1;
  g_ReplayProgress.m_nLives = 7;
  g_LiveProgress.m_nLives = 4;
  plat::FakeClock clock(5000);
  scene.SetStage(1, 0);
  EXPECT_EQ(g_PrevReplay.m_nRandomSeed, 11);
  EXPECT_EQ(Words(g_PrevReplay.m_DirValue), (std::vector<short>{2, 4}));
  EXPECT_EQ(Words(g_PrevReplay.m_BtnValue), (std::vector<short>{1, 0}));
  EXPECT_EQ(g_PrevReplayProgress.m_nLives, 7);
  EXPECT_EQ(g_ReplayProgress.m_nLives, 4);
  EXPECT_TRUE(g_Replay.m_DirValue.empty());
  EXPECT_TRUE(g_Replay.m_BtnRun.empty());
  EXPECT_EQ(g_Replay.m_nDirPos, 0);
  EXPECT_EQ(g_Replay.m_nRandomSeed, 5000);
}

TEST(UseLife, TakesALifeUnlessFreeOrUnlimited) {
  struct Case {
    int bStartFile, nTitleChoice, nLives, nResult, nLivesAfter;
  } const cases[] = {
      {0, 0, 3, 1, 2},
      {0, 0, 1, 1, 0},
      {0, 0, 0, 0, 0},
      {0, 0, -4, 0, -4},
      {0, 0, cProgressData::kUnlimitedLives, 1, cProgressData::kUnlimitedLives},
      {1, 0, 0, 1, 0},                    // a start-file run never takes one
      {0, kTitleChoiceReplay, 3, 1, 3},   // a replay keeps the lives it recorded
      {0, kTitleChoiceReplay, 0, 1, 0},
  };
  stagetest::SavedGlobals saved;
  cStageScene scene;
  for (const Case& c : cases) {
    g_bStartFilePlay = c.bStartFile;
    g_nTitleChoice = c.nTitleChoice;
    cProgressData progress;
    progress.m_nLives = c.nLives;
    EXPECT_EQ(scene.UseLife(progress), c.nResult) << "case " << (&c - cases);
    EXPECT_EQ(progress.m_nLives, c.nLivesAfter) << "case " << (&c - cases);
  }
}

TEST_F(SceneTest, ResetRunStartsTheRunButKeepsAReplaysProgress) {
  struct Case {
    int nTitleChoice, bStartFile;
    int nLives, nScore, nRunTotal, nSeriesPart;
    bool bReplaysCleared;
  } const cases[] = {
      {0, 0, 5, 0, 0, 3, true},
      {0, 1, 5, 0, 0, 1, true},                   // a start file begins at part 1
      {kTitleChoiceReplay, 0, 2, 900, 77, 3, false},
  };
  for (const Case& c : cases) {
    g_nTitleChoice = c.nTitleChoice;
    g_bStartFilePlay = c.bStartFile;
    g_LiveProgress.m_nStartLives = 5;
    g_LiveProgress.m_nLives = 2;
    g_LiveProgress.m_nScore = 900;
    g_LiveProgress.m_nRunTotal[2] = 77;
    g_LiveProgress.m_nNextStageNo = 3;
    const short w[2] = {1, 1};
    g_Replay.RecordFrame(w);
    g_PrevReplay.RecordFrame(w);
    scene.m_AxisX.m_dPos = scene.m_AxisY.m_dPos = 50;
    scene.m_bHoldDecide = 1;
    scene.ResetRun();
    EXPECT_EQ(g_LiveProgress.m_nLives, c.nLives) << "case " << (&c - cases);
    EXPECT_EQ(g_LiveProgress.m_nScore, c.nScore) << "case " << (&c - cases);
    EXPECT_EQ(g_LiveProgress.m_nRunTotal[2], c.nRunTotal) << "case " << (&c - cases);
    EXPECT_EQ(g_LiveProgress.m_nNextStageNo, c.nSeriesPart) << "case " << (&c - cases);
    EXPECT_EQ(g_Replay.m_DirValue.empty(), c.bReplaysCleared) << "case " << (&c - cases);
    EXPECT_EQ(g_PrevReplay.m_DirValue.empty(), c.bReplaysCleared) << "case " << (&c - cases);
    EXPECT_EQ(scene.m_AxisX.m_dPos, 0);
    EXPECT_EQ(scene.m_AxisY.m_dPos, 0);
    EXPECT_EQ(scene.m_bHoldDecide, 0);
  }
}

// The first pass of a replay plays with the progress stored with it: entering the scene takes no
// life and resets no total, so the lives match the recording.
TEST_F(SceneTest, ReplayFirstPassKeepsTheStoredProgress) {
  UseStage(SmallStage());
  g_nTitleChoice = kTitleChoiceReplay;
  g_LiveProgress.m_nStartLives = 5;
  g_LiveProgress.m_nLives = 2;
  g_LiveProgress.m_nRunTotal[0] = 40;
  scene.Run();  // Init: ResetRun, UseLife, SetStage
  EXPECT_EQ(scene.m_bSetupFailed, 0);
  EXPECT_EQ(g_LiveProgress.m_nLives, 2);
  EXPECT_EQ(g_LiveProgress.m_nStartLives, 5);
}

class ReplayFileTest : public SceneTest {
 protected:
  // A replay file of the small stage: seed 31, two runs of words, lives 6 in its progress.
  std::string WriteReplay() {
    const std::string strPath = temp.Program("stage.rpl4_544");
    cStageData stage = SmallStage();
    cStageData start;
    stage.MakeStartSnapshot(start);
    cReplayData replay;
    replay.m_nRandomSeed = 31;
    const short w1[2] = {2, 1};
    const short w2[2] = {8, 0};
    for (int i = 0; i < 3; ++i) replay.RecordFrame(w1);
    replay.RecordFrame(w2);
    cProgressData progress;
    progress.m_nLives = 6;
    std::unique_ptr<cRecordWriter> w = OpenRecordWrite(strPath.c_str());
    EXPECT_TRUE(w);
    SaveReplayRecords(*w, stage, start, replay, progress);
    EXPECT_EQ(CloseRecordFile(w), 1);
    return strPath;
  }
};

// A replay's restart reads the file again: its seed, its words and its progress.
TEST_F(ReplayFileTest, ReplayRestartRereadsTheFile) {
  const std::string strPath = WriteReplay();
  UseStage(SmallStage());
  g_StageData.m_strPath = strPath;
  g_nTitleChoice = kTitleChoiceReplay;
  g_Replay.m_nRandomSeed = 5;
  g_Replay.m_nDirPos = 1;
  g_LiveProgress.m_nLives = 1;
  scene.SetStage(1, 1);
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 0);
  EXPECT_EQ(scene.m_nRandomSeed, 31);
  EXPECT_EQ(Words(g_Replay.m_DirValue), (std::vector<short>{2, 8}));
  EXPECT_EQ(g_Replay.m_DirRun, (cArray<int>{3, 1}));
  EXPECT_EQ(g_Replay.m_nDirPos, 0);
  EXPECT_EQ(g_LiveProgress.m_nLives, 6);
  EXPECT_EQ(g_StageData.m_strPath, strPath);
}

TEST_F(ReplayFileTest, AnUnreadableReplayClosesButTheSetupCompletes) {
  TraceOn();
  UseStage(SmallStage());
  g_StageData.m_strPath = temp.Program("missing.rpl4_544");
  g_nTitleChoice = kTitleChoiceReplay;
  g_LiveProgress.m_nLives = 1;
  scene.SetStage(1, 1);
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 1);
  EXPECT_EQ(Trace().back(), "Out SetStage");
  EXPECT_EQ(g_LiveProgress.m_nLives, 1);
  EXPECT_EQ(scene.m_bSetupFailed, 0);
}

// A map that cannot be held stops the set-up with the memory box and the close, before anything
// is allocated for it; sizes never overflow.
TEST_F(SceneTest, AnUnholdableMapTakesTheMemoryFailurePath) {
  struct Case {
    int w, h;
  } const cases[] = {{-1, 10}, {10, -1}, {INT_MIN, 10}, {INT_MAX, 10}, {10, INT_MAX}, {4000, 4000}, {2028, 1024}};
  TraceOn();
  for (const Case& c : cases) {
    cStageScene fresh;
    const std::size_t nBoxes = boxes.Boxes().size();
    TakePosted(plat::WM_CLOSE);
    UseStage(SmallStage(c.w, c.h));
    fresh.SetStage(0, 1);
    EXPECT_EQ(fresh.m_bSetupFailed, 1) << c.w << " x " << c.h;
    ASSERT_EQ(boxes.Boxes().size(), nBoxes + 1) << c.w << " x " << c.h;
    EXPECT_EQ(boxes.Boxes().back().strText, "メモリ不足により、ステージの初期設定に失敗しました！");
    EXPECT_EQ(TakePosted(plat::WM_CLOSE), 1);
    EXPECT_NE(Trace().back(), "Out SetStage");
    EXPECT_TRUE(g_BlockMap.empty());
    EXPECT_TRUE(g_Players.empty());
  }
  // A long authored stage is set up.
  cStageScene fresh;
  UseStage(SmallStage(1000, 100));
  fresh.SetStage(0, 1);
  EXPECT_EQ(fresh.m_bSetupFailed, 0);
  EXPECT_EQ(fresh.m_AxisX.m_nPitch, 1024);
  fresh.ClearWorld();
}

// ---- With the stage world.

// The world of a generated stage: the player first with serial 0, the characters with serials
// that follow in placement order, a carried item taken out of the free items, a character placed
// with HP 0 gone before the first frame, the team lists, the view centred on the player.
TEST_F(SceneTest, SetStageBuildsTheWorld) {
  stagetest::UseDefaultDatabase();
  stagetest::GeneratedStageOptions options;
  options.nCharas = 4;
  options.nSolids = 0;
  options.nItems = 2;
  options.nAutoScrollX = 0;
  cStageData stage = stagetest::MakeGeneratedStage(options);
  int nFirstChara = -1, nDoomed = -1, nPlaced = 0;
  for (int i = 0; i < static_cast<int>(stage.m_vCharas.size()); ++i) {
    if (stage.m_vCharas[static_cast<std::size_t>(i)].m_nFaction == CHARA_FACTION_PLAYER) continue;
    ++nPlaced;
    if (nFirstChara < 0) {
      nFirstChara = i;
    } else if (nDoomed < 0) {
      nDoomed = i;
    }
  }
  ASSERT_GE(nDoomed, 0);
  stage.m_vCharas.At(nFirstChara).m_nCarriedItem = 0;  // carries the first item placement
  stage.m_vCharas.At(nDoomed).m_nMaxHP = 0;
  UseStage(stage);
  scene.SetStage(0, 1);
  ASSERT_EQ(g_Players.size(), 1u);
  const cPlayer& player = g_Players.front();
  EXPECT_EQ(player.m_nSerial, 0);
  // Serials follow the placements; the second character's (2) went with it.
  std::vector<int> serials, want;
  for (const cChara& chara : g_Charas) serials.push_back(chara.m_nSerial);
  for (int n = 1; n <= nPlaced; ++n) {
    if (n != 2) want.push_back(n);
  }
  EXPECT_EQ(serials, want);
  EXPECT_EQ(static_cast<int>(g_Charas.size()), nPlaced - 1);  // the one placed with HP 0 is gone
  ASSERT_FALSE(g_Charas.empty());
  EXPECT_EQ(g_Charas.front().m_Item.m_nSerial, 0);
  EXPECT_NE(g_Charas.front().GetCarriedItem(), nullptr);
  EXPECT_EQ(g_Items.size(), 1u);
  EXPECT_EQ(g_Items.front().m_nSerial, 1);
  EXPECT_EQ(scene.m_Groups.At(0).front(), &player);
  std::size_t nInTeams = 0;
  for (int t = 1; t < kTeamCount; ++t) nInTeams += scene.m_Groups.At(t).size();
  EXPECT_EQ(nInTeams, g_Charas.size());
  // The player stands on the hero's cell: x at the cell plus the centred graphic offset and the
  // half pixel, y with the bottom-aligned box.
  const cCharaData& hero = stage.m_vCharas.At(stage.FindHero());
  const STAGEBOXES& stageBoxes = g_StageData;
  EXPECT_EQ(player.m_dX, (hero.m_nX + 10) * 32 + ((32 - stageBoxes.m_nPlayerCellW) >> 1) + 0.5);
  EXPECT_EQ(player.m_dY, (hero.m_nY + 10) * 32 + (32 - stageBoxes.m_nPlayerCellH));
  cScrollAxis x = scene.m_AxisX;
  x.m_dPos = player.m_dX - 320 + player.m_nHitW / 2;
  x.Clamp();
  EXPECT_EQ(scene.m_AxisX.m_dPos, x.m_dPos);
}

}  // namespace
