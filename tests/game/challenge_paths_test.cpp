// The challenge select driven through the scene manager on the generated project (its challenge
// stages c01-1 and c02-1), stage play stood in for by a scene that returns at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include "data/progress_data.h"
#include "data/rank_data.h"
#include "data/stage_data.h"
#include "data/system_data.h"
#include "dd/dd_types.h"
#include "dd/golden_image.h"
#include "game/scene_driver.h"
#include "game/scene_manager.h"
#include "modes/challenge_scene.h"
#include "project_fixture.h"
#include "scripted_keys.h"
#include "scene/menu_cursor.h"
#include "stage/stage_scene.h"

namespace {

using namespace gametest::keys;


// Stage play as far as the challenge select sees it: back to scene 3 on its first frame.
class ReturningStage : public cScene {
 public:
  // Sets the previous scene as well as the next one, since the challenge select can see where it
  // was entered from. The counter lets a test tell that stage play was entered and for how many
  // frames.
  void Run() override {
    ++s_nRuns;
    g_SceneManager.m_nPrevScene = SCENE_STAGE;
    g_SceneManager.m_nScene = SCENE_CHALLENGE_SELECT;
  }
  // Static because the scene is built by a creator function and gone again after a frame, so a
  // test has no object to ask.
  static int s_nRuns;
};
int ReturningStage::s_nRuns = 0;

// Drives one cSceneDriver over global game state. A test calls Load first, then changes
// g_SystemData, g_LiveProgress or the remembered row, then calls OpenList, because the scene picks
// these up when it opens. Load and OpenList hold fatal assertions, which leave only the function
// they are in, so callers wrap them in ASSERT_NO_FATAL_FAILURE.
class ChallengePathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_nChallengeRow = 0;
    g_nChallengeTop = 0;
    ReturningStage::s_nRuns = 0;
  }
  void TearDown() override {
    // The driver goes before the globals are reset, so none of its scenes is left while they
    // change.
    pDriver.reset();
    // The project's records and the run the tests changed: back to the program's start.
    g_SystemData.SetDefault();
    g_LiveProgress.Reset();
    g_nChallengeRow = 0;
    g_nChallengeTop = 0;
  }

  // The project loaded in the display, the play state as the title's challenge entry leaves it.
  void Load(cDriverDisplay display = {}) {
    std::string strError;
    ASSERT_FALSE(gametest::GeneratedProject().empty());
    pDriver.reset();  // one driver at a time
    pDriver = std::make_unique<cSceneDriver>();
    cSceneDriver& driver = *pDriver;
    ASSERT_TRUE(driver.LoadProject(gametest::GeneratedProject(), strError, display)) << strError;
    g_nTitleChoice = 2;
    g_nPlayMode = PLAYMODE_CHALLENGE;
    // g_bRankingOn is a separate copy of the mode's switch; changing the project's data alone
    // leaves it behind, which is why SetRanking writes both.
    g_bRankingOn = g_SystemData.m_ModeRanking.At(PLAYMODE_CHALLENGE).m_bEnabled;
    g_LiveProgress.Reset();
    // Must follow LoadProject: the record is fitted to the loaded project's stages, which gives
    // two clear entries for the generated project.
    g_LiveProgress.NormalizeProgress();
    // Tests that need real stage play replace this creator with nullptr after Load.
    driver.SetSceneCreator(SCENE_STAGE, [] { return NewScene<ReturningStage>(); });
  }
  // Enables the first nGenres genres and disables the rest: with nGenres 1 the flags become 1, 0,
  // 0 and so on. Call it after Load, which sets g_bRankingOn from the project again.
  void SetRanking(int bOn, int nGenres) {
    cModeRanking& mode = g_SystemData.m_ModeRanking.At(PLAYMODE_CHALLENGE);
    mode.m_bEnabled = bOn;
    for (int g = 0; g < static_cast<int>(mode.m_Genres.size()); ++g) mode.m_Genres.At(g) = g < nGenres ? 1 : 0;
    g_bRankingOn = bOn;
  }
  // Null while another scene is current, so conditions that wait for a scene change test the
  // pointer before using it.
  cChallengeScene* Challenge() const { return dynamic_cast<cChallengeScene*>(pDriver->Scene()); }
  // Started at scene 3 and stepped until its list answers the keys.
  void OpenList() {
    cSceneDriver& driver = *pDriver;
    driver.Start(SCENE_CHALLENGE_SELECT);
    // State 1 is the one in which the list takes keys. The wait is limited to 60 frames so that a
    // scene that gets stuck fails the test instead of hanging it.
    ASSERT_TRUE(driver.StepUntil(
        [this](const cSceneDriver&) { return Challenge() != nullptr && Challenge()->m_nState == 1; }, 60));
  }
  // One frame with the words, one without (so the next press counts again).
  void Press(std::uint16_t wDirection, std::uint16_t wButton) {
    // Two frames are enough for a key the list handles itself. A press that leaves the scene takes
    // longer, so those tests set the script themselves or step on afterwards.
    cSceneDriver& driver = *pDriver;
    driver.SetScript({{wDirection, wButton}, {0, 0}});
    driver.StepN(2);
  }
  // Sounds requested since the caller noted the list's size. A start beyond the end is clamped and
  // gives an empty result, not an invalid range.
  std::vector<int> SoundsAfter(std::size_t nFrom) const {
    const std::vector<int>& all = pDriver->SoundRequests();
    return std::vector<int>(all.begin() + static_cast<std::ptrdiff_t>(std::min(nFrom, all.size())), all.end());
  }
  qmtest::XrgbPicture Frame() const { return qmtest::SurfacePicture(pDriver->PresentedFrame(), 640, 480); }

  std::unique_ptr<cSceneDriver> pDriver;
};

// The pixels of a rectangle of a picture.
std::vector<std::uint32_t> Region(const qmtest::XrgbPicture& picture, int x, int y, int w, int h) {
  // Copied row by row, so two regions of the same size compare equal only if every pixel matches.
  // The rectangle must lie inside the picture, as nothing is clipped here.
  std::vector<std::uint32_t> out;
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) out.push_back(picture.pixels[static_cast<std::size_t>(j * picture.nWidth + i)]);
  return out;
}

TEST_F(ChallengePathsTest, APlayedStageIsTheCursorRowOnReturn) {
  ASSERT_NO_FATAL_FAILURE(Load());
  cSceneDriver& driver = *pDriver;
  ASSERT_NO_FATAL_FAILURE(OpenList());
  EXPECT_EQ(Challenge()->m_nTotal, 2);
  Press(kDown, 0);
  ASSERT_EQ(Challenge()->CursorRow(), 1);
  // Noted after the down key, so the cursor's own sound is not counted with the one button 1
  // makes.
  const std::size_t nSounds = driver.SoundRequests().size();
  driver.SetScript({{0, kButton1}});
  ASSERT_TRUE(driver.StepUntil([](const cSceneDriver& d) { return d.CurrentScene() == SCENE_STAGE; }, 60));
  EXPECT_EQ(SoundsAfter(nSounds), std::vector<int>{1});
  // Rows count from 0 and stages from 1: row 1 is stage 2, hence c02, and the next stage number 1
  // makes it start at c02-1.
  EXPECT_EQ(g_LiveProgress.m_strStageName, "data\\stg4\\c02.");
  EXPECT_EQ(g_LiveProgress.m_nStageNo, 2);
  EXPECT_EQ(g_LiveProgress.m_nNextStageNo, 1);
  EXPECT_EQ(g_LiveProgress.m_bSequence, 1);
  const int bUnlimited = g_SystemData.m_InfiniteLives.At(PLAYMODE_CHALLENGE);
  const int nStart = g_SystemData.m_StartLives.At(PLAYMODE_CHALLENGE);
  // With unlimited lives both numbers are 999999. Otherwise the lives left are one below the start
  // value: 3 start lives leave 2.
  EXPECT_EQ(g_LiveProgress.m_nStartLives, bUnlimited ? 999999 : nStart);
  EXPECT_EQ(g_LiveProgress.m_nLives, bUnlimited ? 999999 : nStart - 1);
  EXPECT_EQ(g_SceneManager.m_nPrevScene, SCENE_CHALLENGE_SELECT);

  // The scene number can change before the new scene object exists, so both are waited for.
  ASSERT_TRUE(driver.StepUntil(
      [this](const cSceneDriver& d) { return d.CurrentScene() == SCENE_CHALLENGE_SELECT && Challenge(); }, 10));
  driver.StepN(1);
  EXPECT_EQ(ReturningStage::s_nRuns, 1);
  EXPECT_EQ(Challenge()->CursorRow(), 1);
  EXPECT_EQ(Challenge()->m_nTop, 0);
  // The first row is at y 160 and rows are 32 high, so row 1 puts the cursor at 192.
  EXPECT_EQ(g_MenuCursor.m_pState->m_nY, 160 + 32);
}

TEST_F(ChallengePathsTest, TheChosenStageRunsInStagePlay) {
  ASSERT_NO_FATAL_FAILURE(Load());
  cSceneDriver& driver = *pDriver;
  driver.SetSceneCreator(SCENE_STAGE, nullptr);
  ASSERT_NO_FATAL_FAILURE(OpenList());
  driver.SetScript({{0, kButton1}});
  ASSERT_TRUE(driver.StepUntil([](const cSceneDriver& d) { return d.CurrentScene() == SCENE_STAGE; }, 60));
  // Thirty more frames show that the stage keeps running; a failed load would show up as a message
  // box, a close request or another scene.
  driver.StepN(30);
  EXPECT_EQ(driver.CurrentScene(), SCENE_STAGE);
  EXPECT_NE(g_pStageScene, nullptr);
  EXPECT_EQ(g_StageData.m_strPath, "data\\stg4\\c01-1.stg4_000");
  EXPECT_TRUE(driver.Boxes().empty());
  EXPECT_FALSE(driver.CloseRequested());
}

TEST_F(ChallengePathsTest, AMissingStageIsRefusedAndNamed) {
  ASSERT_NO_FATAL_FAILURE(Load());
  cSceneDriver& driver = *pDriver;
  // Claims ten stages while the project has files for two. The record is normalized again to fit
  // the new count before the list opens.
  g_SystemData.m_nChallengeStages = 10;
  g_LiveProgress.NormalizeProgress();
  // Row 6 is stage 7, so the refused file is c07-1. The list takes its cursor from this global on
  // opening, so it has to be set before OpenList.
  g_nChallengeRow = 6;
  ASSERT_NO_FATAL_FAILURE(OpenList());
  ASSERT_EQ(Challenge()->CursorRow(), 6);
  const std::size_t nSounds = driver.SoundRequests().size();
  const std::size_t nBoxes = driver.Boxes().size();
  Press(0, kButton1);
  EXPECT_EQ(SoundsAfter(nSounds), std::vector<int>{3});
  ASSERT_EQ(driver.Boxes().size(), nBoxes + 1);
  EXPECT_EQ(driver.Boxes().back().strText, "ステージファイル data\\stg4\\c07-1.stg4 が読み込めません！");
  EXPECT_EQ(driver.CurrentScene(), SCENE_CHALLENGE_SELECT);
  // Still state 1: after the refusal the list goes on taking keys.
  EXPECT_EQ(Challenge()->m_nState, 1);
  EXPECT_EQ(g_nChallengeRow, 6);  // unchanged until a stage starts
}

TEST_F(ChallengePathsTest, RankingButtonsWithTheModesSwitchOnAndOff) {
  struct Case {
    int bOn;
    int nGenres;
    std::uint16_t wButton;
    std::vector<int> sounds;
    int bShown;
    int nGenre;
  };
  // Button 3 shows the window, and button 4 moves to the next enabled genre, here from 0 to 1.
  // With a single genre there is nowhere to move, and with the switch off neither button does
  // anything or makes a sound.
  const Case cases[] = {
      {1, 5, kButton3, {6}, 1, 0},
      {0, 5, kButton3, {}, 0, 0},
      {1, 5, kButton4, {6}, 0, 1},
      {1, 1, kButton4, {}, 0, 0},
      {0, 5, kButton4, {}, 0, 0},
  };
  ASSERT_NO_FATAL_FAILURE(Load());
  cSceneDriver& driver = *pDriver;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "switch " << c.bOn << ", button word " << c.wButton);
    SetRanking(c.bOn, c.nGenres);
    // Cleared for each case, because the case before may have left the window shown or another
    // genre chosen.
    g_LiveProgress.m_bShowRanking = 0;
    g_LiveProgress.m_nRankingGenre = 0;
    ASSERT_NO_FATAL_FAILURE(OpenList());
    const std::size_t nSounds = driver.SoundRequests().size();
    Press(0, c.wButton);
    EXPECT_EQ(SoundsAfter(nSounds), c.sounds);
    EXPECT_EQ(g_LiveProgress.m_bShowRanking, c.bShown);
    EXPECT_EQ(g_LiveProgress.m_nRankingGenre, c.nGenre);
    EXPECT_EQ(driver.CurrentScene(), SCENE_CHALLENGE_SELECT);
  }
}

TEST_F(ChallengePathsTest, TheColumnTitleIsHiddenWhileTheRankingWindowIsSet) {
  // Above the best scores; with rankings off no window covers it.
  const auto columnTitle = [this] { return Region(Frame(), 320, 128, 160, 32); };
  ASSERT_NO_FATAL_FAILURE(Load());
  SetRanking(0, 5);
  g_SystemData.m_bChallengeShowHigh = 0;
  ASSERT_NO_FATAL_FAILURE(OpenList());
  // The reference picture of the area without a title; the same area must look like this again
  // when the title is hidden.
  const std::vector<std::uint32_t> noHighScores = columnTitle();
  g_SystemData.m_bChallengeShowHigh = 1;
  ASSERT_NO_FATAL_FAILURE(OpenList());
  const std::vector<std::uint32_t> withTitle = columnTitle();
  EXPECT_NE(withTitle, noHighScores);
  // The switch in the record hides the title even though rankings are off and no window is drawn.
  // The record is changed before reopening the list.
  g_LiveProgress.m_bShowRanking = 1;  // as a record saved with rankings on leaves it
  ASSERT_NO_FATAL_FAILURE(OpenList());
  EXPECT_EQ(columnTitle(), noHighScores);
  // Button 3 with rankings off clears the switch, and the title is back at once.
  Press(0, kButton3);
  EXPECT_EQ(g_LiveProgress.m_bShowRanking, 0);
  EXPECT_EQ(columnTitle(), withTitle);
}

TEST_F(ChallengePathsTest, ListsFollowTheOpenSwitch) {
  struct Case {
    int bAllOpen;
    int nUnlocked;
    int nTotal;
    int nSound;  // of button 1
    int bPlayed;
  };
  // With all stages open the list holds the project's two; otherwise it holds as many as are
  // unlocked, down to none.
  const Case cases[] = {
      {0, 1, 1, 1, 1},  // one stage listed, and it plays
      {0, 0, 0, 3, 0},  // none listed: refused
      {1, 1, 2, 1, 1},
  };
  ASSERT_NO_FATAL_FAILURE(Load());
  cSceneDriver& driver = *pDriver;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "all open " << c.bAllOpen << ", unlocked " << c.nUnlocked);
    g_SystemData.m_bAllChallengeOpen = c.bAllOpen;
    g_LiveProgress.m_nUnlockedStage = c.nUnlocked;
    g_nChallengeRow = 0;
    ReturningStage::s_nRuns = 0;
    ASSERT_NO_FATAL_FAILURE(OpenList());
    EXPECT_EQ(Challenge()->m_nTotal, c.nTotal);
    EXPECT_EQ(Challenge()->m_nRows, c.nTotal);
    Press(kDown, 0);
    Press(kDown, 0);
    // Two down presses are more than any of these lists needs, so the cursor must stop at the last
    // row: 1 for two stages, 0 for one. The max keeps an empty list at row 0 instead of -1.
    EXPECT_EQ(Challenge()->CursorRow(), std::max(c.nTotal - 1, 0));
    const std::size_t nSounds = driver.SoundRequests().size();
    driver.SetScript({{0, kButton1}});
    driver.StepN(30);
    EXPECT_EQ(SoundsAfter(nSounds), std::vector<int>{c.nSound});
    EXPECT_EQ(ReturningStage::s_nRuns > 0, c.bPlayed != 0);
    if (c.bPlayed) {
      // The cursor was on the last row, and the last row's stage number equals the list's length.
      EXPECT_EQ(g_LiveProgress.m_nStageNo, c.nTotal);
    }
  }
}

TEST_F(ChallengePathsTest, ARememberedRowPastTheListOpensOnItsLastStage) {
  ASSERT_NO_FATAL_FAILURE(Load());
  cSceneDriver& driver = *pDriver;
  // Both values lie beyond a list of two. The row must come back to 1 and the top to 0, or the
  // window would begin past the last stage.
  g_nChallengeRow = 12;
  g_nChallengeTop = 8;
  ASSERT_NO_FATAL_FAILURE(OpenList());
  EXPECT_EQ(Challenge()->CursorRow(), 1);
  EXPECT_EQ(Challenge()->m_nTop, 0);
  EXPECT_EQ(Challenge()->m_nRows, 2);
  Press(0, kButton1);
  driver.StepN(20);
  // Starting the stage shows that the corrected row is the one used for the choice, not the
  // remembered 12.
  EXPECT_EQ(g_LiveProgress.m_nStageNo, 2);
}

TEST_F(ChallengePathsTest, StagesWithoutAClearEntryListAsNotCleared) {
  ASSERT_NO_FATAL_FAILURE(Load());
  cSceneDriver& driver = *pDriver;
  g_SystemData.m_bChallengeShowHigh = 1;
  ASSERT_NO_FATAL_FAILURE(OpenList());
  // Taken while stage 2 still has its clear entry, which is not cleared; the shortened record must
  // draw the same row.
  const qmtest::XrgbPicture whole = Frame();
  // Leaves an entry for row 0 only, so drawing or selecting row 1 asks for one that does not
  // exist.
  g_LiveProgress.m_StageClear.resize(1);  // a record shorter than the list
  ASSERT_NO_FATAL_FAILURE(OpenList());
  Press(kDown, 0);
  Press(0, 0);
  EXPECT_FALSE(driver.CloseRequested());
  for (const std::string& line : driver.TraceLines()) EXPECT_EQ(line.find("err V"), std::string::npos) << line;
  // The second row, at y 192. The cursor was on row 0 in the first picture and is on row 1 now, so
  // the rectangle must leave out whatever the cursor changes.
  EXPECT_EQ(Region(Frame(), 64, 192, 500, 32), Region(whole, 64, 192, 500, 32));
}

TEST_F(ChallengePathsTest, ButtonTwoFadesOutToTheTitle) {
  ASSERT_NO_FATAL_FAILURE(Load());
  cSceneDriver& driver = *pDriver;
  // An empty scene in place of the title, so that nothing there reacts to the held key or moves
  // on.
  driver.SetSceneCreator(SCENE_TITLE, [] { return NewScene<cScene>(); });
  ASSERT_NO_FATAL_FAILURE(OpenList());
  const std::size_t nSounds = driver.SoundRequests().size();
  driver.SetScript({{0, kButton2}});
  ASSERT_TRUE(driver.StepUntil([](const cSceneDriver& d) { return d.CurrentScene() == SCENE_TITLE; }, 60));
  EXPECT_EQ(SoundsAfter(nSounds), std::vector<int>{2});
  EXPECT_EQ(g_SceneManager.m_nPrevScene, SCENE_CHALLENGE_SELECT);
  ASSERT_FALSE(driver.MusicRequests().empty());
  EXPECT_EQ(driver.MusicRequests().front().first, 2);
}

TEST_F(ChallengePathsTest, ADamagedChallengeFileFromTheTitleStartsAFreshRecord) {
  ASSERT_NO_FATAL_FAILURE(Load());
  cSceneDriver& driver = *pDriver;
  const std::string strFolder = driver.ProjectFolder() + "/user_data/challenge";
  std::filesystem::create_directories(strFolder);
  // The first four bytes are the little-endian number 0x220, or 544, and the file ends two bytes
  // later, inside the next value. The length 6 is given because the text contains zero bytes and
  // would otherwise stop after two. The temporary stream is closed at the end of the statement, so
  // the file is complete before the title starts.
  std::ofstream(strFolder + "/Challenge.dat", std::ios::binary) << std::string("\x20\x02\x00\x00\x07\x00", 6);
  // Values that a fresh record does not have, so leftovers from the old record would be noticed
  // below.
  g_LiveProgress.m_nUnlockedStage = 2;
  g_LiveProgress.m_StageClear.At(1).m_bCleared = 1;
  g_nTitleChoice = 2;  // the title opens on its challenge row
  driver.Start(SCENE_TITLE);
  // Gives the title some frames to come up before the button is pressed.
  ASSERT_TRUE(driver.StepUntil([](const cSceneDriver& d) { return d.Steps() > 15; }, 20));
  driver.SetScript({{0, kButton1}});
  ASSERT_TRUE(driver.StepUntil(
      [this](const cSceneDriver& d) { return d.CurrentScene() == SCENE_CHALLENGE_SELECT && Challenge(); }, 60));
  driver.StepN(1);
  EXPECT_EQ(g_nPlayMode, PLAYMODE_CHALLENGE);
  EXPECT_EQ(g_LiveProgress.m_nUnlockedStage, 1);
  ASSERT_EQ(g_LiveProgress.m_StageClear.size(), 2u);
  EXPECT_EQ(g_LiveProgress.m_StageClear.At(1).m_bCleared, 0);
  int nLines = 0;
  // Each matching line adds 1. Exactly one is wanted: the damage is reported, but not repeatedly
  // and not in a message box.
  for (const std::string& line : driver.ReportLines()) nLines += line.find("Challenge.dat") != std::string::npos;
  EXPECT_EQ(nLines, 1);
  EXPECT_TRUE(driver.Boxes().empty());
  EXPECT_FALSE(driver.CloseRequested());
  // Two rows with only one stage unlocked, as in the all-open case of ListsFollowTheOpenSwitch.
  EXPECT_EQ(Challenge()->m_nTotal, 2);
}

// Golden frames of the list without and with its ranking window, in each display, and again after
// a lost Direct3D device.
TEST_F(ChallengePathsTest, ListFramesMatchTheirGoldens) {
  struct Case {
    cDriverDisplay display;
    const char* szName;
  };
  const Case cases[] = {{{1, 32}, "d3d32"}, {{0, 8}, "dd8"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    // Each display gets a new driver and a reset record, so the ranking switch and scores are set
    // again after this call.
    ASSERT_NO_FATAL_FAILURE(Load(c.display));
    SetRanking(1, 5);
    g_LiveProgress.m_StageClear.At(0).m_bCleared = 1;
    g_LiveProgress.m_StageClear.At(0).m_nBestScore = 1200;
    g_LiveProgress.m_nBestTotal = 1200;
    g_LiveProgress.m_bShowRanking = 0;
    ASSERT_NO_FATAL_FAILURE(OpenList());
    Press(0, 0);
    const std::string strList = std::string("challenge_list_") + c.szName;
    EXPECT_TRUE(qmtest::MatchesGolden("scenes", strList, Frame()));
    Press(0, kButton3);
    ASSERT_EQ(g_LiveProgress.m_bShowRanking, 1);
    const std::string strRanking = std::string("challenge_ranking_") + c.szName;
    EXPECT_TRUE(qmtest::MatchesGolden("scenes", strRanking, Frame()));
    // Only the Direct3D display has a device to lose. The frame after the loss is compared with
    // the same golden as before it, so a picture that was not restored shows as a difference.
    if (c.display.bD3D) {
      pDriver->InjectDeviceLoss();
      Press(0, 0);
      EXPECT_TRUE(qmtest::MatchesGolden("scenes", strRanking, Frame()));
    }
  }
}

}  // namespace
