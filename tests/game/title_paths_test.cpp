// The title driven through the scene manager on the generated project: every menu path to the
// scene it leads to (the scenes after the title stood in for by scenes that do nothing), the
// play state each leaves, the sounds, the save-slot list, and the title's pictures.
#include <gtest/gtest.h>

#include <iterator>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "data/progress_data.h"
#include "data/replay_data.h"
#include "data/save_slots.h"
#include "data/stage_data.h"
#include "data/stage_loader.h"
#include "data/system_data.h"
#include "data/world_map.h"
#include "dd/golden_image.h"
#include "game/scene_driver.h"
#include "game/scene_manager.h"
#include "modes/title_scene.h"
#include "project_fixture.h"
#include "scripted_keys.h"
#include "scene/menu_cursor.h"
#include "scene/scene.h"
#include "stage/stage_scene.h"

namespace {

using namespace gametest::keys;


// The scenes the title leads to, as far as the title sees them.
class cStandIn : public cScene {};

// Runs the title on a driver of its own. The game keeps its state in globals that outlive the
// driver, so the fixture saves the title's choice and puts it back, and each test sets up the
// other globals it depends on. A test calls Load, then changes settings or files, then calls
// OpenMenu and presses keys.
class TitlePathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(gametest::GeneratedProject().empty());
    m_nTitleChoice = g_nTitleChoice;
    g_nTitleChoice = 0;
  }
  void TearDown() override {
    // The driver goes first, so that the globals below are put back after its teardown has run.
    driver.reset();
    g_nTitleChoice = m_nTitleChoice;
    g_ptTitleMenu = {192, 240};
  }

  void Load(cDriverDisplay display = {}) {
    // Replaces a driver left from an earlier Load, so a test may load several times, as
    // GoldenFrames does for each display and menu kind.
    driver.emplace();
    g_ptTitleMenu = {192, 240};  // as at program start
    std::string strError;
    ASSERT_TRUE(driver->LoadProject(gametest::GeneratedProject(), strError, display)) << strError;
    // Set before Start. A switch still shows in CurrentScene, but no map, option or stage code
    // runs behind it to change the globals the tests then check.
    for (const int nScene : {SCENE_WORLDMAP, SCENE_CHALLENGE_SELECT, SCENE_STAGE, SCENE_OPTION})
      driver->SetSceneCreator(nScene, [] { return NewScene<cStandIn>(); });
    // std::ofstream does not create folders, so WriteFile needs these to be there already.
    std::filesystem::create_directories(Os("user_data/story"));
    std::filesystem::create_directories(Os("user_data/challenge"));
    std::filesystem::create_directories(Os("user_data/rpl4"));
  }
  // A full path with forward slashes, for the standard library and the dialog answers. The game's
  // own load and save calls in these tests take paths relative to the project, with backslashes.
  std::string Os(const std::string& strRelative) const { return driver->ProjectFolder() + "/" + strRelative; }
  // Null while another scene is current, so the waits test it before they read the state.
  cTitleScene* Title() const { return dynamic_cast<cTitleScene*>(driver->Scene()); }
  // Started at the title and stepped until its menu answers the keys.
  void OpenMenu() {
    driver->Start(SCENE_TITLE);
    ASSERT_TRUE(driver->StepUntil([this](const cSceneDriver&) { return Title() && Title()->m_nState == 1; }, 60));
  }
  // One frame with the words, one without (so the next press counts again).
  void Press(std::uint16_t wDirection, std::uint16_t wButton) {
    driver->SetScript({{wDirection, wButton}, {0, 0}});
    driver->StepN(2);
  }
  // Down to the row, then button 1.
  void Choose(int nRow) {
    // Counts from the row the cursor is on, so nRow is the menu row only when the cursor starts on
    // row 0, as it does after OpenMenu with g_nTitleChoice at 0. Choose(2) is two downs and a
    // button, six frames in all.
    for (int i = 0; i < nRow; ++i) Press(kDown, 0);
    Press(0, kButton1);
  }
  bool ReachesScene(int nScene) {
    return driver->StepUntil([nScene](const cSceneDriver& d) { return d.CurrentScene() == nScene; }, 60);
  }
  std::vector<int> SoundsAfter(std::size_t nFrom) const {
    const std::vector<int>& all = driver->SoundRequests();
    // The start is held to the list's end, so a count past it gives an empty list and not an
    // invalid iterator. With requests {1, 1, 3} and nFrom 2 the result is {3}.
    return std::vector<int>(all.begin() + static_cast<std::ptrdiff_t>(std::min(nFrom, all.size())), all.end());
  }
  int CursorRow() const { return g_MenuCursor.m_pState->m_nRow; }
  void WriteFile(const std::string& strRelative, const std::string& strBytes) const {
    std::ofstream(Os(strRelative), std::ios::binary) << strBytes;
  }
  qmtest::XrgbPicture Frame() const { return qmtest::SurfacePicture(driver->PresentedFrame(), 640, 480); }

  std::optional<cSceneDriver> driver;
  int m_nTitleChoice = 0;
};

TEST_F(TitlePathsTest, NewGameReachesTheWorldMapWithTheNewGameRecord) {
  Load();
  g_SystemData.m_InfiniteLives.At(PLAYMODE_STORY) = 0;
  g_SystemData.m_StartLives.At(PLAYMODE_STORY) = 3;
  // Leftovers of an earlier game: the zeros expected below show that the new game cleared them.
  g_LiveProgress.m_nScore = 500;
  g_LiveProgress.m_ClearFlag.At(4) = 1;
  OpenMenu();
  EXPECT_EQ(driver->MusicRequests().at(0), (std::pair<int, int>{0, 0})) << "the title's music";
  Choose(0);
  ASSERT_TRUE(ReachesScene(SCENE_WORLDMAP));
  // The full list since Load: row 0 needs no cursor move, so the decide sound stands alone.
  EXPECT_EQ(driver->SoundRequests(), std::vector<int>{1});
  EXPECT_EQ(g_nTitleChoice, 0);
  EXPECT_EQ(g_nPlayMode, PLAYMODE_STORY);
  EXPECT_EQ(g_bRankingOn, g_SystemData.m_ModeRanking.At(PLAYMODE_STORY).m_bEnabled);
  EXPECT_EQ(g_LiveProgress.m_nMapX, g_WorldMap.m_nStartX);
  EXPECT_EQ(g_LiveProgress.m_nMapY, g_WorldMap.m_nStartY);
  EXPECT_EQ(g_LiveProgress.m_nStartLives, 3);
  // One below the start lives: 3 set above gives 2 here.
  EXPECT_EQ(g_LiveProgress.m_nLives, 2);
  EXPECT_EQ(g_LiveProgress.m_nScore, 0);
  EXPECT_EQ(g_LiveProgress.m_ClearFlag.At(4), 0);
  EXPECT_EQ(g_SceneManager.m_nPrevScene, SCENE_TITLE);
  EXPECT_EQ(driver->SceneSwitches(), std::vector<int>{SCENE_WORLDMAP});
}

TEST_F(TitlePathsTest, ContinueWithNoSavesRefusesAndButtonTwoReturnsOnItsRow) {
  Load();
  OpenMenu();
  Choose(1);
  ASSERT_EQ(Title()->m_nState, 2);
  ASSERT_EQ(g_SaveSlots.size(), static_cast<std::size_t>(kSaveSlotCount));
  EXPECT_EQ(Title()->m_nSlotRows, kSaveSlotRows);
  std::size_t nSounds = driver->SoundRequests().size();
  // The cursor is on a slot without a save: sound 3 refuses it and the list stays open in state 2.
  Press(0, kButton1);
  EXPECT_EQ(SoundsAfter(nSounds), std::vector<int>{3});
  EXPECT_EQ(Title()->m_nState, 2);
  nSounds = driver->SoundRequests().size();
  Press(0, kButton2);
  EXPECT_EQ(SoundsAfter(nSounds), std::vector<int>{2});
  EXPECT_EQ(Title()->m_nState, 1);
  driver->StepN(1);
  EXPECT_EQ(CursorRow(), 1) << "on the continue row";
  EXPECT_EQ(driver->CurrentScene(), SCENE_TITLE);
}

TEST_F(TitlePathsTest, ContinueLoadsASavedSlotAndRefusesADamagedOne) {
  Load();
  cProgressData saved;
  saved.m_nMapX = 9;
  saved.m_nScore = 4321;
  // File names count from 1 and g_SaveSlots from 0, so Story01.dat is entry 0 and Story02.dat
  // entry 1.
  ASSERT_TRUE(saved.SaveFile("user_data\\story\\Story01.dat"));
  WriteFile("user_data/story/Story02.dat", "damaged");
  // Still a good save when the list is read; it is overwritten once the list is open, so that only
  // choosing it can find the damage.
  ASSERT_TRUE(saved.SaveFile("user_data\\story\\Story03.dat"));
  OpenMenu();
  Choose(1);
  ASSERT_EQ(Title()->m_nState, 2);
  EXPECT_EQ(g_SaveSlots.at(1).bDamaged, 1);

  struct Step {
    const char* szWhat;
    std::uint16_t wDirection;
    int nSound;
  };
  // The damaged slot, then a slot that was saved when listed but is damaged when chosen: each
  // refused with SE 3, shown damaged, the list kept.
  WriteFile("user_data/story/Story03.dat", "damaged now");
  // Each step moves down once before choosing, so from row 0 the two tries fall on rows 1 and 2.
  const Step steps[] = {{"listed damaged", kDown, 3}, {"damaged since listed", kDown, 3}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.szWhat);
    Press(s.wDirection, 0);
    const std::size_t nSounds = driver->SoundRequests().size();
    Press(0, kButton1);
    EXPECT_EQ(SoundsAfter(nSounds), std::vector<int>{3});
    EXPECT_EQ(Title()->m_nState, 2);
    // Row 1 had this flag from the listing; row 2 gets it only by being chosen.
    EXPECT_EQ(g_SaveSlots.at(static_cast<std::size_t>(CursorRow())).bDamaged, 1);
  }
  EXPECT_NE(g_LiveProgress.m_nScore, 4321) << "nothing loaded yet";

  // Two rows up from row 2, to the one good save.
  Press(kUp, 0);
  Press(kUp, 0);
  ASSERT_EQ(CursorRow(), 0);
  const std::size_t nSounds = driver->SoundRequests().size();
  Press(0, kButton1);
  ASSERT_TRUE(ReachesScene(SCENE_WORLDMAP));
  EXPECT_EQ(SoundsAfter(nSounds), std::vector<int>{1});
  EXPECT_EQ(g_LiveProgress.m_nMapX, 9);
  EXPECT_EQ(g_LiveProgress.m_nScore, 4321);
  EXPECT_EQ(g_nPlayMode, PLAYMODE_STORY);
}

TEST_F(TitlePathsTest, ChallengeWithoutItsFileStartsAFreshRecord) {
  Load();
  // Removing a file that is not there is no error, so the test starts without it either way.
  std::filesystem::remove(Os("user_data/challenge/Challenge.dat"));
  // A leftover score, which the fresh record has to replace with 0.
  g_LiveProgress.m_nScore = 77;
  OpenMenu();
  Choose(2);
  ASSERT_TRUE(ReachesScene(SCENE_CHALLENGE_SELECT));
  EXPECT_EQ(g_nPlayMode, PLAYMODE_CHALLENGE);
  EXPECT_EQ(g_bRankingOn, g_SystemData.m_ModeRanking.At(PLAYMODE_CHALLENGE).m_bEnabled);
  EXPECT_EQ(g_LiveProgress.m_nScore, 0);
  ASSERT_EQ(g_LiveProgress.m_StageClear.size(), 2u) << "one entry per challenge stage";
  for (const cStageClearEntry& entry : g_LiveProgress.m_StageClear) {
    EXPECT_EQ(entry.m_bCleared, 0);
    EXPECT_EQ(entry.m_nBestScore, 0);
  }
  EXPECT_EQ(g_LiveProgress.m_nUnlockedStage, 1);
}

TEST_F(TitlePathsTest, ChallengeTakesItsFileWithTheModesLives) {
  Load();
  g_SystemData.m_InfiniteLives.At(PLAYMODE_CHALLENGE) = 1;
  cProgressData saved;
  // The two values part ways below: the unlocked stage comes from the file, while the 3 lives give
  // way to the mode's unlimited lives.
  saved.m_nUnlockedStage = 2;
  saved.m_nLives = 3;
  ASSERT_TRUE(saved.SaveFile("user_data\\challenge\\Challenge.dat"));
  OpenMenu();
  Choose(2);
  ASSERT_TRUE(ReachesScene(SCENE_CHALLENGE_SELECT));
  EXPECT_EQ(g_LiveProgress.m_nUnlockedStage, 2);
  EXPECT_EQ(g_LiveProgress.m_nLives, cProgressData::kUnlimitedLives);
}

TEST_F(TitlePathsTest, FreePlayOpensAFileCancelledOrDamagedStaysOnTheTitle) {
  Load();
  // The length is given because the bytes contain zeros; without it the string would end after its
  // first byte.
  WriteFile("data/stg4/broken.stg4_000", std::string("\x64\0\0\0\1\2\3", 7));
  // A stage of the current version whose end mark is damaged.
  std::string strMeadow;
  {
    std::ifstream in(Os("data/stg4/meadow-1.stg4_000"), std::ios::binary);
    strMeadow.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Stops the test if the stage could not be read, since back() needs a string that is not empty.
  ASSERT_GT(strMeadow.size(), 4u);
  // XOR with a value other than zero changes the last byte whatever it was, and the file keeps its
  // length.
  strMeadow.back() = static_cast<char>(strMeadow.back() ^ 0x5A);
  WriteFile("data/stg4/unmarked.stg4_000", strMeadow);
  // The answers are used in this order, one for each dialog: the cancel, the two damaged files,
  // then the good stage.
  driver->AnswerOpenStage("");
  driver->AnswerOpenStage(Os("data/stg4/broken.stg4_000"));
  driver->AnswerOpenStage(Os("data/stg4/unmarked.stg4_000"));
  driver->AnswerOpenStage(Os("data/stg4/meadow-1.stg4_000"));
  OpenMenu();
  // Moved here only once: a failed try leaves the cursor on row 3, so each later try needs just
  // button 1.
  for (int i = 0; i < 3; ++i) Press(kDown, 0);
  struct Try {
    const char* szWhat;
    int nBoxes;
  };
  const Try tries[] = {{"cancelled", 0}, {"damaged", 1}, {"damaged end mark", 1}};
  for (const Try& t : tries) {
    SCOPED_TRACE(t.szWhat);
    const std::size_t nSounds = driver->SoundRequests().size();
    const std::size_t nBoxes = driver->Boxes().size();
    Press(0, kButton1);
    // A few frames more, so that a late sound, box or scene switch would still be caught by the
    // checks below.
    driver->StepN(3);
    EXPECT_EQ(SoundsAfter(nSounds), std::vector<int>{1}) << "no second sound";
    // Counted from before this press: the cancel adds no box, each damaged file adds one.
    EXPECT_EQ(driver->Boxes().size(), nBoxes + static_cast<std::size_t>(t.nBoxes));
    EXPECT_EQ(Title()->m_nState, 1);
    EXPECT_FALSE(driver->CloseRequested());
    EXPECT_EQ(CursorRow(), 3);
  }
  g_SystemData.m_InfiniteLives.At(PLAYMODE_FREE) = 1;
  Press(0, kButton1);
  ASSERT_TRUE(ReachesScene(SCENE_STAGE));
  // The three failed tries and the one that worked each asked once.
  EXPECT_EQ(driver->Dialogs(), std::vector<std::string>(4, "open stage"));
  EXPECT_EQ(g_nPlayMode, PLAYMODE_FREE);
  EXPECT_EQ(g_nTitleChoice, TITLE_FREE);
  EXPECT_EQ(g_bRankingOn, g_SystemData.m_ModeRanking.At(PLAYMODE_FREE).m_bEnabled);
  EXPECT_NE(g_StageData.m_strPath.find("meadow-1"), std::string::npos) << g_StageData.m_strPath;
  EXPECT_EQ(g_LiveProgress.m_nStageNo, 1);
  EXPECT_EQ(g_LiveProgress.m_nLives, cProgressData::kUnlimitedLives) << "the free mode's unlimited lives";
  EXPECT_FALSE(driver->CloseRequested());
}

TEST_F(TitlePathsTest, ReplayReachesStagePlayInReplayMode) {
  Load();
  // The replay is saved from the loaded stage and its start values, so the stage has to be loaded
  // first.
  ASSERT_EQ(LoadStageForPlay("data\\stg4\\meadow-1.stg4_000", 0, &g_StageStart), 1);
  g_Replay.Clear();
  ASSERT_TRUE(SaveReplayFile(g_Replay, "user_data\\rpl4\\t.rpl4_544", g_StageData, g_StageStart, g_LiveProgress));
  driver->AnswerOpenReplay("");
  driver->AnswerOpenReplay(Os("user_data/rpl4/t.rpl4_544"));
  OpenMenu();
  for (int i = 0; i < 4; ++i) Press(kDown, 0);
  Press(0, kButton1);
  driver->StepN(3);
  EXPECT_EQ(driver->CurrentScene(), SCENE_TITLE) << "a cancelled replay dialog keeps the title";
  EXPECT_EQ(Title()->m_nState, 1);
  // The cursor is still on the replay row after the cancel, so the button alone asks again and
  // gets the second answer.
  Press(0, kButton1);
  ASSERT_TRUE(ReachesScene(SCENE_STAGE));
  EXPECT_EQ(g_nPlayMode, PLAYMODE_REPLAY);
  EXPECT_EQ(g_nTitleChoice, TITLE_REPLAY);
  EXPECT_EQ(driver->Dialogs(), std::vector<std::string>(2, "open replay"));
}

TEST_F(TitlePathsTest, OptionsAndQuit) {
  Load();
  OpenMenu();
  Choose(5);
  ASSERT_TRUE(ReachesScene(SCENE_OPTION));
  EXPECT_EQ(g_nTitleChoice, TITLE_OPTIONS);

  // Back on the title: the cursor on the options row; then the last row closes the program.
  driver->Start(SCENE_TITLE);
  ASSERT_TRUE(driver->StepUntil([this](const cSceneDriver&) { return Title() && Title()->m_nState == 1; }, 60));
  driver->StepN(1);
  // The row comes from g_nTitleChoice, which still holds the options choice from before.
  EXPECT_EQ(CursorRow(), 5);
  Press(kDown, 0);
  Press(0, kButton1);
  // Quitting only asks the driver to close; there is no scene switch, so the title stays current.
  EXPECT_TRUE(driver->CloseRequested());
  EXPECT_EQ(driver->CurrentScene(), SCENE_TITLE);
}

// The GameMode picture may be left out of a project: the menu is then drawn as text.
TEST_F(TitlePathsTest, WithoutTheGameModePictureTheMenuIsText) {
  Load();
  // The picture is switched on, so the text menu can only come from the missing file and not from
  // the setting.
  g_SystemData.m_bTitleMenuPicture = 1;
  std::filesystem::remove(Os("bmp/GameMode.bmp"));
  OpenMenu();
  Press(kDown, 0);
  // The same golden frame as the text menu in GoldenFrames, so both ways to the text menu have to
  // draw alike.
  EXPECT_TRUE(qmtest::MatchesGolden("scenes", "title_text_d3d32", Frame()));
  EXPECT_FALSE(driver->CloseRequested());
}

// The pictures: the menu as the GameMode picture and as text, and the continue list; each again
// after a lost Direct3D device.
TEST_F(TitlePathsTest, GoldenFrames) {
  struct Case {
    cDriverDisplay display;
    const char* szName;
  };
  const Case cases[] = {{{1, 32}, "d3d32"}, {{0, 8}, "dd8"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    for (const int bPicture : {1, 0}) {
      Load(c.display);
      // Choosing the continue row in an earlier round may have moved the choice; from 0, one down
      // always lands on the continue row.
      g_nTitleChoice = 0;
      g_SystemData.m_bTitleMenuPicture = bPicture;
      OpenMenu();
      Press(kDown, 0);
      const std::string strMenu = std::string(bPicture ? "title_picture_" : "title_text_") + c.szName;
      EXPECT_TRUE(qmtest::MatchesGolden("scenes", strMenu, Frame()));
      if (c.display.bD3D) {
        driver->InjectDeviceLoss();
        // Two frames are run after the loss, then the picture has to match the same golden frame
        // as before it.
        driver->StepN(2);
        EXPECT_TRUE(qmtest::MatchesGolden("scenes", strMenu, Frame())) << "after the device loss";
      }
      // The continue list is compared once for each display, in the round with the picture menu.
      if (!bPicture) continue;
      cProgressData saved;
      // A fixed time, so that the list's picture is the same on every run.
      saved.m_SaveTime.wYear = 2024;
      saved.m_SaveTime.wMonth = 5;
      saved.m_SaveTime.wDay = 17;
      saved.m_SaveTime.wHour = 9;
      saved.m_SaveTime.wMinute = 41;
      // Written before the continue row is chosen, so that the list shows a saved slot and a
      // damaged one.
      ASSERT_TRUE(saved.SaveFile("user_data\\story\\Story02.dat"));
      WriteFile("user_data/story/Story03.dat", "damaged");
      Press(0, kButton1);  // the continue row
      Press(kDown, 0);
      const std::string strList = std::string("title_continue_") + c.szName;
      EXPECT_TRUE(qmtest::MatchesGolden("scenes", strList, Frame()));
      if (c.display.bD3D) {
        driver->InjectDeviceLoss();
        driver->StepN(2);
        EXPECT_TRUE(qmtest::MatchesGolden("scenes", strList, Frame())) << "after the device loss";
      }
    }
  }
}

}  // namespace
