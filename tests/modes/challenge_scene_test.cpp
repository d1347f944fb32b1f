/*
 * Tests the challenge stage list by calling the scene's own methods directly, without a driver or
 * a display. A test fills the globals the scene reads (system data, live record, key words of
 * player 0), calls one method and checks the row, the list's top, the sounds and the scene ids.
 * The cursor's row counts from 0 over the whole list, while stages and their files count from 1.
 * The globals are shared between tests, so the fixture resets them before and after each one.
 */
#include "modes/challenge_scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "base/key_input.h"
#include "data/progress_data.h"
#include "data/system_data.h"
#include "player_files_fixture.h"
#include "scene/menu_cursor.h"
#include "stage/stage_scene.h"

namespace {

using modestest::PlayerFilesTest;

class ChallengeSceneTest : public PlayerFilesTest {
 protected:
  void SetUp() override {
    PlayerFilesTest::SetUp();
    g_SystemData.SetDefault();
    g_LiveProgress.Reset();
    g_MenuCursor.Reset();
    g_KeyInput.At(0).m_wDirection = 0;
    g_KeyInput.At(0).m_wButton = 0;
    g_nChallengeRow = 0;
    g_nChallengeTop = 0;
    m_savedMode = g_nPlayMode;
    m_savedRanking = g_bRankingOn;
    g_nPlayMode = PLAYMODE_CHALLENGE;
    g_bRankingOn = 0;
    // The scene holds pointers to the fixture's own ids, so a scene change it asks for ends up in
    // nNextScene and nPrevScene, where a test can read it.
    scene.m_SceneIds = {&nScene, &nNextScene, &nPrevScene};
  }
  void TearDown() override {
    g_SystemData.SetDefault();
    g_LiveProgress.Reset();
    g_MenuCursor.Reset();
    g_KeyInput.At(0).m_wDirection = 0;
    g_KeyInput.At(0).m_wButton = 0;
    g_nPlayMode = m_savedMode;
    g_bRankingOn = m_savedRanking;
    PlayerFilesTest::TearDown();
  }

  // The list as the system data and the live record give it: every stage open, or the unlocked
  // ones.
  void SetList(int nStages, int bAllOpen, int nUnlocked) {
    g_SystemData.m_nChallengeStages = nStages;
    g_SystemData.m_bAllChallengeOpen = bAllOpen;
    g_LiveProgress.m_nUnlockedStage = nUnlocked;
  }
  // The words stay set until the next call, so each press has to give both and thereby clears the
  // other one.
  void Press(unsigned wDirection, unsigned wButton) {
    g_KeyInput.At(0).m_wDirection = static_cast<std::uint16_t>(wDirection);
    g_KeyInput.At(0).m_wButton = static_cast<std::uint16_t>(wButton);
  }

  cChallengeScene scene;
  int nScene = SCENE_CHALLENGE_SELECT;
  int nNextScene = SCENE_CHALLENGE_SELECT;
  int nPrevScene = SCENE_TITLE;

 private:
  int m_savedMode = 0;
  int m_savedRanking = 0;
};

// The total is the number of stages when all are open, otherwise the number unlocked. The rows
// shown are what is left below the top, at most ten: 12 stages from top 5 give 12 - 5 = 7, and 40
// from top 30 give 10.
TEST_F(ChallengeSceneTest, RowCountFollowsTheOpenSwitchAndStopsAtTheListsEnd) {
  struct Case {
    int nStages, bAllOpen, nUnlocked, nTop;
    int nTotal, nRows;
  };
  const Case cases[] = {
      {12, 1, 1, 5, 12, 7},   // the last page shows what is left
      {40, 1, 1, 0, 40, 10},  // ten at a time
      {40, 1, 1, 30, 40, 10},
      {40, 0, 1, 0, 1, 1},    // a fresh record with the switch off: stage 1 only
      {40, 0, 3, 0, 3, 3},
      {0, 1, 1, 0, 0, 0},     // no challenge stage
      {40, 0, 0, 0, 0, 0},    // nothing unlocked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nStages << " stages, open " << c.bAllOpen << ", unlocked " << c.nUnlocked
                                    << ", top " << c.nTop);
    SetList(c.nStages, c.bAllOpen, c.nUnlocked);
    scene.m_nTop = c.nTop;
    scene.UpdateRowCount();
    EXPECT_EQ(scene.m_nTotal, c.nTotal);
    EXPECT_EQ(scene.m_nRows, c.nRows);
  }
}

// A page key moves cursor and top by nine each, and each stops at its own limit. With 40 stages
// the top ends at 40 - 10 = 30 and the cursor at 39, so from row 27 the cursor reaches 36 while
// the top stops at 30. With 5 stages the top stays 0. The moves of one case build on each other.
TEST_F(ChallengeSceneTest, PageKeysMoveNineRowsAndStopAtTheEnds) {
  constexpr unsigned kLeft = 1, kRight = 2, kUp = 4, kDown = 8;
  struct Move {
    unsigned wDirection;
    int nRow, nTop;
  };
  struct Case {
    int nStages;
    std::vector<Move> moves;
  };
  const Case cases[] = {
      {40,
       {{kRight, 9, 9},
        {kRight, 18, 18},
        {kRight, 27, 27},
        {kRight, 36, 30},  // the top stops at the last page
        {kRight, 39, 30},  // then the cursor goes to the last stage
        {kRight, 39, 30},
        {kDown, 39, 30},
        {kLeft, 30, 21},
        {kLeft, 21, 12},
        {kLeft, 12, 3},
        {kLeft, 3, 0},
        {kLeft, 0, 0},  // at the top page the cursor goes to the first stage
        {kUp, 0, 0}}},
      {12, {{kRight, 9, 2}, {kRight, 11, 2}, {kLeft, 2, 0}, {kLeft, 0, 0}}},
      {5, {{kRight, 4, 0}, {kLeft, 0, 0}}},
  };
  for (const Case& c : cases) {
    SetList(c.nStages, 1, 1);
    g_MenuCursor.Reset();
    scene.m_nTop = 0;
    int nStep = 0;
    for (const Move& m : c.moves) {
      SCOPED_TRACE(testing::Message() << c.nStages << " stages, move " << nStep++);
      Press(m.wDirection, 0);
      // The direction is returned even when the cursor is already at an end and does not move, as
      // in the repeated step at row 39.
      EXPECT_EQ(scene.MoveCursor(), m.wDirection);
      EXPECT_EQ(scene.CursorRow(), m.nRow);
      EXPECT_EQ(scene.m_nTop, m.nTop);
      // The height on the screen follows the row within the page: row 36 with top 30 is the
      // seventh line, 160 + 32 * 6 = 352.
      EXPECT_EQ(g_MenuCursor.m_pState->m_nY, 160 + 32 * (m.nRow - m.nTop));
    }
  }
}

TEST_F(ChallengeSceneTest, TheCursorNamesItsStageForTheRanking) {
  SetList(40, 1, 1);
  Press(8, 0);
  scene.MoveCursor();
  Press(8, 0);
  scene.MoveCursor();
  // Two steps down from row 0 give row 2, which is stage 3.
  EXPECT_EQ(g_LiveProgress.m_strStageName, "data\\stg4\\c03.");
  EXPECT_EQ(g_LiveProgress.m_bSequence, 1);
}

TEST_F(ChallengeSceneTest, StageFilesAreNumberedFromOne) {
  struct Case {
    int nStage;
    const char* szName;
  };
  // The number is padded to two digits but not cut to them, so stage 100 keeps all three.
  const Case cases[] = {{1, "data\\stg4\\c01-1.stg4"}, {7, "data\\stg4\\c07-1.stg4"},
                        {40, "data\\stg4\\c40-1.stg4"}, {100, "data\\stg4\\c100-1.stg4"}};
  for (const Case& c : cases) {
    // Text already in the string must be replaced, not added to.
    std::string strName = "old";
    MakeChallengeStageName(strName, c.nStage);
    EXPECT_EQ(strName, c.szName);
  }
}

TEST_F(ChallengeSceneTest, LivesFollowTheChallengeModesSwitchAndStartingLives) {
  struct Case {
    int bUnlimited, nStart;
    int nStartLives, nLives;
  };
  // Without unlimited lives, the life being played is already taken off: 5 starting lives leave 4,
  // and 1 leaves 0. With the switch on, both values become 999999 and the starting number is
  // ignored.
  const Case cases[] = {{1, 5, 999999, 999999}, {0, 5, 5, 4}, {0, 1, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "unlimited " << c.bUnlimited << ", start " << c.nStart);
    g_SystemData.m_InfiniteLives.At(PLAYMODE_CHALLENGE) = c.bUnlimited;
    g_SystemData.m_StartLives.At(PLAYMODE_CHALLENGE) = c.nStart;
    // The other modes' settings do not count.
    g_SystemData.m_InfiniteLives.At(PLAYMODE_STORY) = 1 - c.bUnlimited;
    g_SystemData.m_StartLives.At(PLAYMODE_STORY) = 77;
    cProgressData progress;
    ApplyChallengeLives(progress);
    EXPECT_EQ(progress.m_nStartLives, c.nStartLives);
    EXPECT_EQ(progress.m_nLives, c.nLives);
  }
}

TEST_F(ChallengeSceneTest, ButtonOneIsRefusedWithoutAStageOrAStageFile) {
  struct Case {
    int nStages, bAllOpen, nUnlocked, nRow;
    const char* szBox;  // null: no box
  };
  // The first two lists are empty, so there is no stage to name and only the sound tells of the
  // refusal. In the third, row 6 is stage 7, whose file is missing, and the box names it.
  const Case cases[] = {
      {0, 1, 1, 0, nullptr},
      {40, 0, 0, 0, nullptr},
      {40, 1, 1, 6, "ステージファイル data\\stg4\\c07-1.stg4 が読み込めません！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nStages << " stages, unlocked " << c.nUnlocked);
    SetList(c.nStages, c.bAllOpen, c.nUnlocked);
    s_Sounds.clear();
    // Boxes add up over the cases, so each case compares with the count before its press.
    const std::size_t nBoxes = boxes.Boxes().size();
    g_MenuCursor.Reset();
    g_MenuCursor.m_pState->m_nRow = c.nRow;
    scene.m_nTop = 0;
    scene.m_nState = 1;
    Press(0, 1);
    scene.StateList();
    EXPECT_EQ(s_Sounds, std::vector<int>{3});
    EXPECT_EQ(scene.m_nState, 1);
    EXPECT_EQ(nNextScene, SCENE_CHALLENGE_SELECT);
    if (c.szBox) {
      // Has to stop the test on failure, because back() on an empty list is undefined.
      ASSERT_EQ(boxes.Boxes().size(), nBoxes + 1);
      EXPECT_EQ(boxes.Boxes().back().strText, c.szBox);
    } else {
      EXPECT_EQ(boxes.Boxes().size(), nBoxes);
    }
  }
}

TEST_F(ChallengeSceneTest, ButtonTwoReturnsToTheTitle) {
  SetList(40, 1, 1);
  scene.m_nState = 1;
  Press(0, 2);
  scene.StateList();
  // Leaving has its own sound, 2, where a refused button 1 plays 3.
  EXPECT_EQ(s_Sounds, std::vector<int>{2});
  EXPECT_EQ(scene.m_nState, 2);
  EXPECT_EQ(nNextScene, SCENE_TITLE);
  EXPECT_EQ(nPrevScene, SCENE_CHALLENGE_SELECT);
}

TEST_F(ChallengeSceneTest, RankingButtonsFollowTheChallengeModesSwitch) {
  struct Case {
    int bRanking;
    int nGenresOn;  // the first n genres of the challenge mode
    unsigned wButton;
    int bShownBefore;
    std::vector<int> sounds;
    int bShownAfter, nGenreAfter;
  };
  // Button 3 with the switch off still closes an open window, but silently, and does not open a
  // closed one. Button 4 leaves the window as it is and needs both the switch and a second genre
  // to step to.
  const Case cases[] = {
      {1, 5, 4, 0, {6}, 1, 0},  // button 3 opens the window
      {1, 5, 4, 1, {6}, 0, 0},  // and closes it
      {0, 5, 4, 1, {}, 0, 0},   // off: the window is closed silently
      {0, 5, 4, 0, {}, 0, 0},
      {1, 5, 8, 1, {6}, 1, 1},  // button 4 steps the genre
      {1, 1, 8, 1, {}, 1, 0},   // not with one genre
      {0, 5, 8, 1, {}, 1, 0},   // nor with rankings off
  };
  int nCase = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << nCase++);
    SetList(40, 1, 1);
    cModeRanking& mode = g_SystemData.m_ModeRanking.At(PLAYMODE_CHALLENGE);
    // This is the mode's own switch. SetUp leaves g_bRankingOn at 0, and the buttons work in the
    // cases with this one on.
    mode.m_bEnabled = c.bRanking;
    for (int g = 0; g < static_cast<int>(mode.m_Genres.size()); ++g) mode.m_Genres.At(g) = g < c.nGenresOn ? 1 : 0;
    g_LiveProgress.m_bShowRanking = c.bShownBefore;
    g_LiveProgress.m_nRankingGenre = 0;
    s_Sounds.clear();
    scene.m_nState = 1;
    Press(0, c.wButton);
    scene.StateList();
    EXPECT_EQ(s_Sounds, c.sounds);
    EXPECT_EQ(g_LiveProgress.m_bShowRanking, c.bShownAfter);
    EXPECT_EQ(g_LiveProgress.m_nRankingGenre, c.nGenreAfter);
    EXPECT_EQ(scene.m_nState, 1);
  }
}

}  // namespace
