// The stage scene's scroll axes, shot schedule, life cycle and the states other than play.
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <numeric>

#include "data/option_data.h"
#include "platform/core/messages.h"
#include "scene/menu_cursor.h"
#include "stage/scene_test_support.h"

namespace {

using stagetest::SceneTest;

cScrollAxis Axis(int nMin, int nMax, int nView, double dPos) {
  cScrollAxis axis;
  axis.m_nMin = nMin;
  axis.m_nMax = nMax;
  axis.m_nView = nView;
  axis.m_dPos = dPos;
  axis.m_bAtBound = 7;  // every Clamp must write it
  return axis;
}

TEST(ScrollAxis, ClampHoldsTheViewInsideTheRange) {
  struct Case {
    int nMin, nMax, nView;
    double dPos, dWant;
    int bAtBound;
  } const cases[] = {
      {320, 2000, 640, 319.5, 320, 1},        // below the range
      {320, 2000, 640, 320, 320, 0},          // exactly at the start counts as inside
      {320, 2000, 640, 700.25, 700.25, 0},    // inside
      {320, 2000, 640, 1359.75, 1359.75, 0},  // the view ends just before the far bound
      {320, 2000, 640, 1360, 1360, 1},        // the view touches the far bound
      {320, 2000, 640, 5000, 1360, 1},        // beyond it
      {320, 800, 640, 500, 320, 1},           // a range narrower than the view pins to m_nMin
      {320, 320, 480, 100, 320, 1},
  };
  for (const Case& c : cases) {
    cScrollAxis axis = Axis(c.nMin, c.nMax, c.nView, c.dPos);
    axis.Clamp();
    EXPECT_EQ(axis.m_dPos, c.dWant) << c.dPos << " in [" << c.nMin << ", " << c.nMax << "]";
    EXPECT_EQ(axis.m_bAtBound, c.bAtBound) << c.dPos;
  }
}

TEST(ScrollAxis, StepMovesBySpeedThenClamps) {
  cScrollAxis axis = Axis(320, 1000, 640, 350);
  axis.m_dSpeed = -20;
  axis.Step();
  EXPECT_EQ(axis.m_dPos, 330);
  EXPECT_EQ(axis.m_bAtBound, 0);
  axis.Step();
  EXPECT_EQ(axis.m_dPos, 320);
  EXPECT_EQ(axis.m_bAtBound, 1);
  axis.m_dSpeed = 50;
  for (int i = 0; i < 3; ++i) axis.Step();
  EXPECT_EQ(axis.m_dPos, 360);
  EXPECT_EQ(axis.m_bAtBound, 1);
}

// Tenths of a pixel per frame times 0.1, then divided by N: bit for bit (v / (10 N) differs).
TEST(ScrollAxis, SetSpeedIsTenthsPerFrameOverTheSubSteps) {
  struct Case {
    int nLevel, nValue;
    std::uint64_t nBits;
  } const cases[] = {
      {1, 3, 0x3fd3333333333334},    // 0.30000000000000004
      {3, 7, 0x3fcddddddddddddf},    // 0.23333333333333336
      {2, -7, 0xbfd6666666666667},   // -0.35000000000000003
      {10, 5, 0x3fa999999999999a},   // 0.05
      {7, 480, 0x401b6db6db6db6db},
  };
  const cStageData saved = g_StageData;
  for (const Case& c : cases) {
    g_StageData.SetHitCheckLevel(c.nLevel);
    cScrollAxis axis;
    axis.SetSpeed(1, c.nValue);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(axis.m_dSpeed), c.nBits) << c.nValue << " over " << c.nLevel;
    EXPECT_EQ(axis.m_bAuto, 1);
    axis.SetSpeed(0, c.nValue);
    EXPECT_EQ(axis.m_dSpeed, 0.0);
    EXPECT_EQ(axis.m_bAuto, 0);
  }
  g_StageData = saved;
}

TEST(ScrollAxis, SetRangeFromTheStageCells) {
  struct Case {
    int nFirst, nLast, bFirst, bLast, nMin, nMax;
  } const cases[] = {
      {3, 30, 0, 0, 320, 1600},                  // both switches off: the stage's own edges
      {3, 30, 1, 0, 416, 1600},                  // 320 + 3 x 32
      {3, 30, 0, 1, 320, 1312},                  // 320 + 31 x 32
      {3, 30, 1, 1, 416, 1312},
      {20, 5, 1, 1, 960, 960},                   // last before first: the range closes at m_nMin
      {0, 0, 1, 1, 320, 352},                    // one cell
      {INT_MAX, INT_MAX, 1, 1, INT_MAX, INT_MAX}, // saturated, no overflow
      {-5, INT_MIN, 1, 1, 160, 160},
  };
  for (const Case& c : cases) {
    cScrollAxis axis;
    axis.m_nMarginPx = 320;
    axis.m_nEndPx = 1600;
    axis.SetRange(c.nFirst, c.nLast, c.bFirst, c.bLast);
    EXPECT_EQ(axis.m_nMin, c.nMin) << c.nFirst << ".." << c.nLast;
    EXPECT_EQ(axis.m_nMax, c.nMax) << c.nFirst << ".." << c.nLast;
  }
}

// Entry k is set when some j >= 0 has floor(j N / M) = k and j N / M < N (exact fractions).
std::vector<int> ExactSchedule(int n, int m) {
  std::vector<int> steps(static_cast<std::size_t>(n), 0);
  int nCount = 0;
  for (long long j = 0; j * n < static_cast<long long>(n) * m; ++j) {
    steps[static_cast<std::size_t>(j * n / m)] = 1;
    ++nCount;
  }
  if (nCount < m) steps.back() = 1;
  return steps;
}

TEST(HitSchedule, MatchesTheExactFractions) {
  for (int n = 1; n <= 10; ++n) {
    for (int m = 0; m <= 5; ++m) {
      const cArray<int> got = BuildHitSchedule(n, m);
      const std::vector<int> want = m == 0 ? std::vector<int>(static_cast<std::size_t>(n), 1) : ExactSchedule(n, m);
      EXPECT_EQ(std::vector<int>(got.begin(), got.end()), want) << "N " << n << " M " << m;
      if (m > 0) {
        EXPECT_EQ(std::accumulate(got.begin(), got.end(), 0), std::min(n, m)) << "N " << n << " M " << m;
      }
    }
  }
  EXPECT_EQ(BuildHitSchedule(4, 3), (cArray<int>{1, 1, 1, 0}));
  EXPECT_EQ(BuildHitSchedule(2, 3), (cArray<int>{1, 1}));
}

TEST(HitSchedule, OutOfRangeCountsGiveEmptyOrFullSchedules) {
  EXPECT_TRUE(BuildHitSchedule(0, 3).empty());
  EXPECT_TRUE(BuildHitSchedule(-1, 3).empty());
  EXPECT_TRUE(BuildHitSchedule(-1, -1).empty());
  EXPECT_EQ(BuildHitSchedule(3, -1), (cArray<int>{1, 1, 1}));
  EXPECT_EQ(BuildHitSchedule(3, 1000000000), (cArray<int>{1, 1, 1}));
  EXPECT_EQ(BuildHitSchedule(20, INT_MAX), cArray<int>(20, 1));
}

// ---- Banners.

class BannerTest : public SceneTest {
 protected:
  // Runs the start state until it hands over to play: the frames it took.
  int RunToPlay() {
    scene.m_nState = STAGE_START;
    int nFrames = 0;
    while (scene.m_nState == STAGE_START && nFrames < 1000) {
      scene.Run();
      ++nFrames;
    }
    return nFrames;
  }
};

TEST_F(BannerTest, EachBannerShowsOn79Frames) {
  struct Case {
    int nTitleChoice, bFromEditor, bStartFile, bPicture1, bPicture2;
    std::vector<int> banners;  // the kinds shown, in order
  } const cases[] = {
      {0, 0, 0, 1, 0, {0}},
      {0, 0, 0, 0, 1, {1}},
      {0, 0, 0, 1, 1, {0, 1}},
      {0, 0, 0, 0, 0, {}},
      {kTitleChoiceReplay, 0, 0, 0, 0, {2}},   // replay mode: the replay banner alone
      {kTitleChoiceReplay, 0, 0, 1, 1, {2}},
      {0, 1, 1, 1, 1, {}},                     // the editor's test play of a stage file
      {0, 0, 1, 1, 1, {0, 1}},                 // a start file without the editor shows them
      {0, 1, 0, 1, 0, {0}},
  };
  for (const Case& c : cases) {
    log.clear();
    g_nTitleChoice = c.nTitleChoice;
    g_bFromEditor = c.bFromEditor != 0;
    g_bStartFilePlay = c.bStartFile;
    g_StageData.m_bStartPicture1 = c.bPicture1;
    g_StageData.m_bStartPicture2 = c.bPicture2;
    scene.m_nBannerTime = scene.m_nBanner2Time = 0;
    const int nFrames = RunToPlay();
    std::vector<std::string> want;
    for (int nKind : c.banners) want.insert(want.end(), 79, "banner 0 " + std::to_string(nKind));
    EXPECT_EQ(Calls("banner"), want) << "case " << (&c - cases);
    EXPECT_EQ(nFrames, 79 * static_cast<int>(c.banners.size()) + 1) << "case " << (&c - cases);
    EXPECT_EQ(Calls("draw").size(), static_cast<std::size_t>(nFrames));
    EXPECT_EQ(scene.m_nState, STAGE_PLAY);
    EXPECT_EQ(scene.m_nBannerTime, 0);
  }
}

// ---- Pause menu.

class PauseTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    scene.m_nState = STAGE_PAUSE;
    scene.m_nStep = 0;
    scene.m_nSavedState = STAGE_RESULT;
    scene.m_nSavedStep = 1;
  }
  // One frame of the pause menu with the cursor on an entry and a button pressed.
  void Press(int nEntry, std::uint16_t wButton) {
    if (scene.m_nStep == 0) scene.Run();  // step 0 puts the cursor on "resume"
    g_MenuCursor.m_pState->m_nRow = nEntry;
    g_KeyInput.At(0) = cKeyInput{};
    g_KeyInput.At(0).m_wButton = wButton;
    scene.Run();
  }
};

TEST_F(PauseTest, RetryIsOfferedByMode) {
  struct Case {
    int nPlayMode, bStorySwitch, bChallengeSwitch, nStageIndex, bCleared, bRetry;
  } const cases[] = {
      {PLAYMODE_STORY, 1, 0, 4, 1, 1},
      {PLAYMODE_STORY, 1, 0, 4, 0, 0},
      {PLAYMODE_STORY, 0, 1, 4, 1, 0},
      {PLAYMODE_STORY, 1, 0, 5000, 1, 0},  // an index past the flags: not cleared, no fault
      {PLAYMODE_CHALLENGE, 0, 1, 3, 1, 1},
      {PLAYMODE_CHALLENGE, 1, 0, 3, 1, 0},
      {PLAYMODE_CHALLENGE, 0, 1, 3, 0, 0},
      {PLAYMODE_CHALLENGE, 0, 1, 0, 1, 0},  // challenge number 0 has no clear entry
      {PLAYMODE_FREE, 0, 0, 0, 0, 1},
      {PLAYMODE_REPLAY, 1, 1, 4, 1, 0},
  };
  for (const Case& c : cases) {
    g_nPlayMode = c.nPlayMode;
    g_SystemData.m_bStoryPauseRetry = c.bStorySwitch;
    g_SystemData.m_bChallengePauseRetry = c.bChallengeSwitch;
    g_LiveProgress = cProgressData{};
    g_LiveProgress.m_StageClear.resize(10);
    g_LiveProgress.m_nStageNo = c.nStageIndex;
    if (c.nPlayMode == PLAYMODE_STORY && c.nStageIndex < 1000) {
      g_LiveProgress.m_ClearFlag.At(c.nStageIndex) = c.bCleared;
    }
    if (c.nPlayMode == PLAYMODE_CHALLENGE && c.nStageIndex >= 1) {
      g_LiveProgress.m_StageClear.At(c.nStageIndex - 1).m_bCleared = c.bCleared;
    }
    EXPECT_EQ(scene.PauseHasRetry(), c.bRetry) << "case " << (&c - cases);
  }
}

TEST_F(PauseTest, QuitFromAStartFileClosesOnlyInTheThreeEntryMenu) {
  struct Case {
    int nPlayMode, bStartFile, bClose, nNextScene;
  } const cases[] = {
      {PLAYMODE_FREE, 1, 1, SCENE_STAGE},     // three entries: the program closes
      {PLAYMODE_FREE, 0, 0, SCENE_TITLE},
      {PLAYMODE_REPLAY, 1, 0, SCENE_TITLE},   // two entries: back to the title
  };
  for (const Case& c : cases) {
    TakePosted(plat::WM_CLOSE);
    g_nPlayMode = c.nPlayMode;
    g_bStartFilePlay = c.bStartFile;
    g_nTitleChoice = kTitleChoiceFreePlay;
    scene.m_nState = STAGE_PAUSE;
    scene.m_nStep = 0;
    *scene.m_SceneIds.pnNextScene = SCENE_STAGE;
    Press(0, 1);
    EXPECT_EQ(scene.m_nState, STAGE_FADE_OUT) << "case " << (&c - cases);
    EXPECT_EQ(TakePosted(plat::WM_CLOSE), c.bClose) << "case " << (&c - cases);
    EXPECT_EQ(*scene.m_SceneIds.pnNextScene, c.nNextScene) << "case " << (&c - cases);
  }
}

TEST_F(PauseTest, ResumeAndCancelReturnToTheSavedState) {
  struct Case {
    int nPlayMode, nEntry;
    std::uint16_t wButton;
    int nStep;
  } const cases[] = {
      {PLAYMODE_FREE, 1, 1, 1},    // resume keeps the saved step
      {PLAYMODE_REPLAY, 1, 1, 1},
      {PLAYMODE_FREE, 0, 2, 1},    // cancel in the three-entry menu keeps it too
      {PLAYMODE_REPLAY, 0, 2, 0},  // cancel in the two-entry menu restarts the state
  };
  for (const Case& c : cases) {
    g_nPlayMode = c.nPlayMode;
    scene.m_nState = STAGE_PAUSE;
    scene.m_nStep = 0;
    scene.m_bHoldDecide = 0;
    Press(c.nEntry, c.wButton);
    EXPECT_EQ(scene.m_nState, STAGE_RESULT) << "case " << (&c - cases);
    EXPECT_EQ(scene.m_nStep, c.nStep) << "case " << (&c - cases);
    EXPECT_EQ(scene.m_bHoldDecide, 1);
  }
}

// ---- Clear result.

TEST_F(SceneTest, ResultPanelAndEndFollowTheClearPicture) {
  struct Case {
    int bClearPicture, bSkip;
    int nPanelFrame;  // first frame that draws the result panel; 0 never
    int nEndFrame;    // frame that enters the fade-out without any key
  } const cases[] = {
      {0, 0, 1, 0},
      {1, 0, 50, 0},
      {0, 1, 0, 2},
      {1, 1, 0, 51},
  };
  g_bRankingOn = 1;
  for (const Case& c : cases) {
    log.clear();
    g_StageData.m_bClearPicture = c.bClearPicture;
    g_StageData.m_bSkipResult = c.bSkip;
    scene.m_nState = STAGE_RESULT;
    scene.m_nStep = 0;
    int nPanel = 0, nEnd = 0;
    for (int nFrame = 1; nFrame <= 120 && nEnd == 0; ++nFrame) {
      const std::size_t nBefore = Calls("panel").size();
      scene.Run();
      if (nPanel == 0 && Calls("panel").size() > nBefore) nPanel = nFrame;
      if (scene.m_nState == STAGE_FADE_OUT) nEnd = nFrame;
    }
    EXPECT_EQ(nPanel, c.nPanelFrame) << "case " << (&c - cases);
    EXPECT_EQ(nEnd, c.nEndFrame) << "case " << (&c - cases);
  }
}

TEST_F(SceneTest, ResultEndsOnDecideOnlyAfterItsWait) {
  g_StageData.m_bClearPicture = 1;
  g_StageData.m_bSkipResult = 0;
  scene.m_nState = STAGE_RESULT;
  scene.m_nStep = 0;
  *scene.m_SceneIds.pnNextScene = SCENE_STAGE;
  int nFrame = 0;
  while (scene.m_nState == STAGE_RESULT && nFrame < 200) {
    ++nFrame;
    g_KeyInput.At(0) = cKeyInput{};
    g_KeyInput.At(0).m_wButton = 1;  // a fresh press every frame
    scene.Run();
  }
  EXPECT_EQ(nFrame, 51);  // the picture reaches 200 after 50 frames
  EXPECT_EQ(scene.m_nState, STAGE_FADE_OUT);
  EXPECT_EQ(*scene.m_SceneIds.pnNextScene, SCENE_WORLDMAP);  // FinishStage: a story clear, no map entry
  EXPECT_EQ(scene.m_nStep, 0);
  EXPECT_EQ(Calls("sound"), std::vector<std::string>{"sound 0 1"});
}

// ---- Continue and game over.

TEST_F(SceneTest, ContinueToTheWorldMapAndGameOverToTheTitle) {
  scene.m_nState = STAGE_CONTINUE;
  scene.m_nStep = 0;
  scene.Run();
  EXPECT_EQ(g_MenuCursor.m_pState->m_nRow, 0);
  g_MenuCursor.m_pState->m_nRow = 1;
  g_KeyInput.At(0).m_wButton = 1;
  g_nTitleChoice = 2;
  scene.Run();
  EXPECT_EQ(scene.m_nState, STAGE_FADE_OUT);
  EXPECT_EQ(*scene.m_SceneIds.pnNextScene, SCENE_WORLDMAP);
  EXPECT_EQ(g_LiveProgress.m_bGaveUp, 1);
  EXPECT_EQ(g_MenuCursor.m_pState->m_nRow, 2);

  log.clear();
  scene.m_nState = STAGE_GAME_OVER;
  g_StageData.m_bGameOverPicture = 1;
  g_KeyInput.At(0) = cKeyInput{};
  scene.Run();
  EXPECT_EQ(Calls("banner"), std::vector<std::string>{"banner 0 4"});
  EXPECT_EQ(scene.m_nState, STAGE_GAME_OVER);
  g_KeyInput.At(0).m_wButton = 1;
  scene.Run();
  EXPECT_EQ(scene.m_nState, STAGE_FADE_OUT);
  EXPECT_EQ(*scene.m_SceneIds.pnNextScene, SCENE_TITLE);
}

// ---- Fade-out and the failed set-up.

TEST_F(SceneTest, FadeOutHandsOverToTheNextScene) {
  g_nFadeSpeed = 45;
  g_nFrameRate = 30;
  g_nTitleChoice = 0;
  scene.m_nState = STAGE_FADE_OUT;
  *scene.m_SceneIds.pnScene = SCENE_STAGE;
  *scene.m_SceneIds.pnNextScene = SCENE_WORLDMAP;
  *scene.m_SceneIds.pnPrevScene = SCENE_TITLE;
  for (int i = 0; i < 10 && scene.m_nState == STAGE_FADE_OUT; ++i) scene.Run();
  EXPECT_EQ(scene.m_nState, -1);
  EXPECT_EQ(*scene.m_SceneIds.pnScene, SCENE_WORLDMAP);
  EXPECT_EQ(*scene.m_SceneIds.pnPrevScene, SCENE_STAGE);
  EXPECT_EQ(g_nFrameRate, 60);
}

// A set-up that failed (a thrown fault in Init, a stage the memory cannot hold) closes the
// program and runs no state until then: nothing draws the unbuilt stage.
TEST_F(SceneTest, NoStateRunsAfterAFailedSetup) {
  struct Case {
    int nWidth, nHeight;
    bool bHero;
    int nBoxes;
  } const cases[] = {
      {-1, 15, true, 1},
      {40, -3, true, 1},
      {1 << 20, 1 << 20, true, 1},  // far over the cell limit
      {INT_MAX, 15, true, 1},
      {40, 15, false, 0},  // no hero placement: a fault thrown out of Init
  };
  for (const Case& c : cases) {
    cStageScene fresh;
    fresh.m_pCallLog = &log;
    log.clear();
    const std::size_t nBoxesBefore = boxes.Boxes().size();
    TakePosted(plat::WM_CLOSE);
    cStageData stage = stagetest::SmallStage(c.nWidth, c.nHeight);
    if (!c.bHero) stage.m_vCharas.clear();
    stagetest::UseStage(stage);
    for (int i = 0; i < 5; ++i) fresh.Run();
    EXPECT_TRUE(Calls("draw").empty()) << "case " << (&c - cases);
    EXPECT_EQ(fresh.m_bSetupFailed, 1) << "case " << (&c - cases);
    EXPECT_EQ(static_cast<int>(boxes.Boxes().size() - nBoxesBefore), c.nBoxes) << "case " << (&c - cases);
    EXPECT_GE(TakePosted(plat::WM_CLOSE), 1) << "case " << (&c - cases);
    fresh.m_pCallLog = nullptr;
    fresh.ClearWorld();
  }
}

TEST_F(SceneTest, FirstRunSetsUpAndFadesIn) {
  stagetest::UseStage(stagetest::SmallStage());
  scene.Run();
  EXPECT_EQ(scene.m_bSetupFailed, 0) << ReportText();
  EXPECT_EQ(scene.m_nState, STAGE_FADE_IN);
  EXPECT_EQ(Calls("draw"), std::vector<std::string>{"draw 0 0"});
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 0);
  EXPECT_EQ(scene.m_RankPos.size(), 5u);
  EXPECT_EQ(scene.m_RunValues.size(), 5u);
}

}  // namespace

namespace {

// From creation to play: set-up, the fade-in, the start state, then play frames that draw.
TEST_F(SceneTest, ARunReachesPlay) {
  cStageData stage = stagetest::SmallStage();
  stage.m_bStartPicture1 = 0;
  stage.m_bStartPicture2 = 1;
  stagetest::UseStage(stage);
  g_nFadeSpeed = 10;
  int nFrames = 0;
  while (scene.m_nState != STAGE_PLAY && nFrames < 500) {
    scene.Run();
    ++nFrames;
  }
  ASSERT_EQ(scene.m_nState, STAGE_PLAY);
  EXPECT_EQ(Calls("banner").size(), 79u);
  EXPECT_GT(nFrames, 80);
  log.clear();
  for (int i = 0; i < 3; ++i) scene.Run();
  EXPECT_EQ(Calls("draw"), (std::vector<std::string>(3, "draw 0 1")));
  EXPECT_EQ(scene.m_nSubStepTotal, 3);
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 0);
}

}  // namespace
