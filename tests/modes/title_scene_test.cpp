// The title's rules without a display: the menu rows and the cursor row they start on, the menu
// picture's geometry, the new-game record, and the start of a free play from a file with its
// lives.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>
#include "base/key_input.h"
#include "data/progress_data.h"
#include "data/stage_data.h"
#include "data/system_data.h"
#include "data/world_map.h"
#include "modes/title_scene.h"
#include "player_files_fixture.h"
#include "scene/menu_cursor.h"
#include "scene/scene.h"
#include "stage/stage_reload.h"
#include "stage/stage_scene.h"

namespace {

// Entries without a label of their own take "x", so the row tests can leave the labels out.
cArray<cMenuEntry> MenuTable(const std::vector<int>& shown, const std::vector<std::string>& labels = {}) {
  cArray<cMenuEntry> table(shown.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    table[i].m_bShow = shown[i];
    table[i].m_strLabel = i < labels.size() ? labels[i] : "x";
  }
  return table;
}

// The buffer has exactly kTitleEntryCount slots, so BuildTitleRows must stop there however long
// the table is; the nine-entry case depends on it.
std::vector<int> Rows(const cArray<cMenuEntry>& table) {
  int nEntries[kTitleEntryCount] = {};
  const int nCount = BuildTitleRows(table, nEntries);
  return std::vector<int>(nEntries, nEntries + nCount);
}

TEST(TitleMenu, RowsAreTheShownEntriesInTableOrder) {
  struct Case {
    std::vector<int> shown;
    std::vector<int> rows;
  };
  const Case cases[] = {
      {{1, 1, 1, 1, 1, 1, 1}, {0, 1, 2, 3, 4, 5, 6}},
      {{0, 0, 0, 0, 0, 0, 0}, {0}},  // none shown: one row of the first entry
      {{0, 1, 0, 1, 0, 0, 1}, {1, 3, 6}},
      {{0, 0, 0, 0, 0, 1, 0}, {5}},
      {{1, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 1, 2, 3, 4, 5, 6}},  // more than seven shown: the first seven
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.shown));
    EXPECT_EQ(Rows(MenuTable(c.shown)), c.rows);
  }
}

// The row the cursor shows after the menu's first frame (no key pressed).
int FirstFrameRow(const std::vector<int>& shown, int nChoice) {
  const cArray<cMenuEntry> table = MenuTable(shown);
  int nEntries[kTitleEntryCount] = {};
  const int nCount = BuildTitleRows(table, nEntries);
  g_MenuCursor.Reset();
  g_MenuCursor.m_pState->m_nRow = TitleCursorRow(nEntries, nCount, nChoice);
  cKeyInput keys;
  // No key is pressed, so the row returned is the joint result of TitleCursorRow and this call; a
  // choice that lands past the nCount rows ends up at 0.
  g_MenuCursor.MoveGridCursor(keys, 192, 240, 0, 32, 1, nCount);
  return g_MenuCursor.m_pState->m_nRow;
}

// A shown choice goes to its place among the visible rows: with entries 0, 3, 5 and 6 shown,
// options (entry 5) is row 2. A hidden choice is expected on the row of its own entry number if
// that row exists, so free (entry 3) gives row 3 of six, but row 0 when there are three.
TEST(TitleMenu, TheCursorStartsOnTheLastChoice) {
  struct Case {
    const char* szWhat;
    std::vector<int> shown;
    int nChoice;
    int nRow;
  };
  const Case cases[] = {
      {"back from options", {1, 1, 1, 1, 1, 1, 1}, TITLE_OPTIONS, 5},
      {"back from options, some hidden", {1, 0, 0, 1, 0, 1, 1}, TITLE_OPTIONS, 2},
      {"last choice hidden, past the rows", {1, 1, 0, 0, 0, 0, 1}, TITLE_OPTIONS, 0},
      {"start file, free hidden, row 3 exists", {1, 1, 1, 0, 1, 1, 1}, TITLE_FREE, 3},
      {"start file, free hidden, three rows", {1, 1, 0, 0, 0, 0, 1}, TITLE_FREE, 0},
      {"all hidden", {0, 0, 0, 0, 0, 0, 0}, TITLE_QUIT, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szWhat);
    EXPECT_EQ(FirstFrameRow(c.shown, c.nChoice), c.nRow);
  }
  g_MenuCursor.Reset();
}

TEST(TitleMenu, PictureAndTextGeometry) {
  // Both results fit 288 - width / 2 with the width halved first: 255 / 2 is 127, which leaves
  // 161, whereas (576 - 255) / 2 would give 160.
  EXPECT_EQ(TitleMenuX(256), 160);
  EXPECT_EQ(TitleMenuX(255), 161);  // integer halving
  // Hidden entry 3 has nine double-byte characters, so measuring it by mistake would show as 32 *
  // 9 in the last case. Entry 4 has twelve single-byte characters, which must count as twelve and
  // not six.
  const cArray<cMenuEntry> table =
      MenuTable({1, 1, 1, 0, 1, 1, 1}, {"はじめから", "つづきから", "チャレンジ", "フリーフリーフリー", "ABCDEFGHIJKL", "オプション", "しゅうりょう"});
  struct Case {
    const char* szWhat;
    int bPicture;
    std::vector<int> rows;
    TITLEMENUSIZE size;
  };
  // The height is 32 per row plus 2 in both modes, so three rows give 98. In text mode the width
  // is 32 per character of the widest listed label plus 34: six characters give 226, whatever
  // picture width is passed in.
  const Case cases[] = {
      {"picture: its width and the cursor's 32", 1, {0, 1, 2}, {256 + 32, 32 * 3 + 2}},
      {"text: five double-byte characters", 0, {0, 1}, {32 * 5 + 34, 32 * 2 + 2}},
      {"text: the widest label counts", 0, {0, 6}, {32 * 6 + 34, 32 * 2 + 2}},
      {"text: single-byte characters count one each", 0, {0, 4}, {32 * 12 + 34, 32 * 2 + 2}},
      {"text: a hidden entry's label is not measured", 0, {0, 5}, {32 * 5 + 34, 32 * 2 + 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szWhat);
    EXPECT_EQ(TitleMenuSize(c.bPicture, 256, table, c.rows.data(), static_cast<int>(c.rows.size())), c.size);
  }
}

// The program-wide records a play start touches, put back after each test.
class PlayStartTest : public modestest::PlayerFilesTest {
 protected:
  // The globals are copied before anything here changes them. The four start lives all differ, so
  // an expected number shows which mode's slot was read: 5 for story, 7 for free play. The
  // switches start off, so a test has to ask for unlimited lives.
  void SetUp() override {
    PlayerFilesTest::SetUp();
    m_Stage = g_StageData;
    m_Start = g_StageStart;
    m_Live = g_LiveProgress;
    m_StartLives = g_SystemData.m_StartLives;
    m_InfiniteLives = g_SystemData.m_InfiniteLives;
    m_nStartX = g_WorldMap.m_nStartX;
    m_nStartY = g_WorldMap.m_nStartY;
    m_bStartFilePlay = g_bStartFilePlay;
    g_SystemData.m_StartLives = {5, 6, 7, 8};
    g_SystemData.m_InfiniteLives = {0, 0, 0, 0};
  }
  // A test that changes another field of g_SystemData or g_WorldMap needs it added here and in
  // SetUp, since those two records are not saved whole.
  void TearDown() override {
    g_StageData = m_Stage;
    g_StageStart = m_Start;
    g_LiveProgress = m_Live;
    g_SystemData.m_StartLives = m_StartLives;
    g_SystemData.m_InfiniteLives = m_InfiniteLives;
    g_WorldMap.m_nStartX = m_nStartX;
    g_WorldMap.m_nStartY = m_nStartY;
    g_bStartFilePlay = m_bStartFilePlay;
    PlayerFilesTest::TearDown();
  }
  // A stage with a hero, of the given width, as data/stg4/<name>.
  void WriteStage(const std::string& strName, int nWidth) {
    // The width works as the file's mark: a test gives each stage a different one and reads
    // g_StageData.m_nWidth to learn which file was loaded.
    cStageData stage;
    stage.m_nWidth = nWidth;
    cCharaData hero;
    hero.m_nFaction = CHARA_FACTION_PLAYER;
    hero.m_nGraphicNumber = 1;
    stage.m_vCharas.push_back(hero);
    std::filesystem::create_directories(Os("data/stg4"));
    const auto bytes = stage.SaveBytes();
    Write("data/stg4/" + strName, modestest::Bytes(bytes.begin(), bytes.end()));
  }
  // A live record with something of a played game in it.
  static void PlayedBefore() {
    // Each value differs from what a fresh record should hold, so a checked field that the reset
    // skips makes the test fail.
    g_LiveProgress.m_ClearFlag.At(3) = 1;
    g_LiveProgress.m_Variable.At(7) = 9;
    g_LiveProgress.m_nScore = 1234;
    g_LiveProgress.m_nRound = 2;
    g_LiveProgress.m_nMapX = 4;
    g_LiveProgress.m_nStageNo = 6;
  }

  cStageData m_Stage;
  cStageData m_Start;
  cProgressData m_Live;
  cArray<int> m_StartLives;
  cArray<int> m_InfiniteLives;
  int m_nStartX = 0;
  int m_nStartY = 0;
  int m_bStartFilePlay = 0;
};

TEST_F(PlayStartTest, ANewGameStartsAtTheMapStartWithTheStoryLives) {
  g_WorldMap.m_nStartX = 3;
  g_WorldMap.m_nStartY = 8;
  for (const int bUnlimited : {0, 1}) {
    SCOPED_TRACE(bUnlimited);
    g_SystemData.m_InfiniteLives.At(PLAYMODE_STORY) = bUnlimited;
    // The record is filled again on each pass, otherwise the second would start from the values
    // the first reset left.
    PlayedBefore();
    ResetGameData();
    EXPECT_EQ(g_LiveProgress.m_nMapX, 3);
    EXPECT_EQ(g_LiveProgress.m_nMapY, 8);
    EXPECT_EQ(g_LiveProgress.m_nRound, 0);
    EXPECT_EQ(g_LiveProgress.m_nScore, 0);
    EXPECT_EQ(g_LiveProgress.m_ClearFlag.At(3), 0);
    EXPECT_EQ(g_LiveProgress.m_ClearFlag.At(0), 1);
    EXPECT_EQ(g_LiveProgress.m_Variable, cArray<int>(256, 0));
    EXPECT_EQ(g_LiveProgress.m_nStartLives, bUnlimited ? cProgressData::kUnlimitedLives : 5);
    // A limited count begins one below the start lives, 5 giving 4; the unlimited marker is the
    // same in both fields.
    EXPECT_EQ(g_LiveProgress.m_nLives, bUnlimited ? cProgressData::kUnlimitedLives : 4);
  }
}

TEST_F(PlayStartTest, AFreePlayHasUnlimitedLivesForAStartFileOrTheModesSwitch) {
  struct Case {
    int bStartFile;
    int bFreeUnlimited;
    int bOtherModesUnlimited;
    int nStartLives;
    int nLives;
  };
  constexpr int kUnlimited = cProgressData::kUnlimitedLives;
  const Case cases[] = {
      {0, 0, 0, 7, 6},
      {0, 0, 1, 7, 6},  // only the free mode's switch counts
      {0, 1, 0, kUnlimited, kUnlimited},
      {1, 0, 0, kUnlimited, kUnlimited},
      {1, 1, 1, kUnlimited, kUnlimited},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start file " << c.bStartFile << " free switch " << c.bFreeUnlimited);
    // The third slot is the free mode's, the same place its 7 start lives come from. The other
    // three change together to show that they have no effect on a free play.
    g_SystemData.m_InfiniteLives = {c.bOtherModesUnlimited, c.bOtherModesUnlimited, c.bFreeUnlimited,
                                    c.bOtherModesUnlimited};
    cProgressData progress;
    SetFreePlayLives(progress, c.bStartFile);
    EXPECT_EQ(progress.m_nStartLives, c.nStartLives);
    EXPECT_EQ(progress.m_nLives, c.nLives);
  }
}

TEST_F(PlayStartTest, AFileLoadedForPlayStartsAFreshRecordAtStageOne) {
  WriteStage("free.stg4_000", 21);
  WriteStage("c03-1.stg4_000", 22);
  struct Case {
    std::string strName;
    int bStartFile;
    int nWidth;
    std::string strStageName;
    int bSequence;
  };
  // The stage name keeps the folder and the file name up to the dot. For c03-1 the "-1" is dropped
  // too and m_bSequence becomes 1, while free has no such ending and gives 0.
  const Case cases[] = {
      {"data\\stg4\\free.stg4_000", 0, 21, "data\\stg4\\free.", 0},
      // An absolute name becomes relative to the working folder.
      {temp.Program("data/stg4/free.stg4_000"), 1, 21, ".\\data\\stg4\\free.", 0},
      {"data\\stg4\\c03-1.stg4_000", 0, 22, "data\\stg4\\c03.", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strName);
    // This must be set before the load, which picks the lives by it: unlimited for a start file,
    // otherwise 7 - 1 = 6 from the free mode's slot.
    g_bStartFilePlay = c.bStartFile;
    PlayedBefore();
    ASSERT_EQ(LoadStageOrReplay(c.strName.c_str(), 0), 1);
    EXPECT_EQ(g_StageData.m_nWidth, c.nWidth);
    EXPECT_EQ(g_StageStart.m_nWidth, c.nWidth);
    EXPECT_EQ(g_LiveProgress.m_nStageNo, 1);
    EXPECT_EQ(g_LiveProgress.m_nNextStageNo, 1);
    EXPECT_EQ(g_LiveProgress.m_nScore, 0);
    EXPECT_EQ(g_LiveProgress.m_nRound, 0);
    EXPECT_EQ(g_LiveProgress.m_ClearFlag.At(3), 0);
    EXPECT_EQ(g_LiveProgress.m_Variable.At(7), 0);
    EXPECT_EQ(g_LiveProgress.m_nLives, c.bStartFile ? cProgressData::kUnlimitedLives : 6);
    EXPECT_EQ(g_LiveProgress.m_bSequence, c.bSequence);
    EXPECT_EQ(g_LiveProgress.m_strStageName, c.strStageName);
  }
  EXPECT_TRUE(boxes.Boxes().empty());
}

// The requested _000 does not exist here; with the second argument at 1 the load picks among the
// numbered variants, and width 12 shows that _012 won over _004.
TEST_F(PlayStartTest, TheNumberedFlagLoadsTheNewestVariant) {
  WriteStage("start.stg4_004", 4);
  WriteStage("start.stg4_012", 12);
  g_bStartFilePlay = 1;
  ASSERT_EQ(LoadStageOrReplay("data\\stg4\\start.stg4_000", 1), 1);
  EXPECT_EQ(g_StageData.m_nWidth, 12);
  EXPECT_EQ(g_LiveProgress.m_nLives, cProgressData::kUnlimitedLives);
}

TEST_F(PlayStartTest, AFileThatFailsGivesZeroWithTheLoadersBoxAndNoClose) {
  WriteStage("good.stg4_000", 9);
  // This load has to succeed first, or the width of 9 checked after each failure would prove
  // nothing.
  ASSERT_EQ(LoadStageOrReplay("data\\stg4\\good.stg4_000", 0), 1);
  // A file of a version before the end mark, cut short: the load refuses it with its box.
  Write("data/stg4/bad.stg4_000", {100, 0, 0, 0, 1, 2, 3});
  for (const char* szName : {"data\\stg4\\bad.stg4_000", "data\\stg4\\missing.stg4_000"}) {
    SCOPED_TRACE(szName);
    // Boxes add up over the test, so the count is taken before each load and a failure must add
    // exactly one.
    const std::size_t nBoxes = boxes.Boxes().size();
    EXPECT_EQ(LoadStageOrReplay(szName, 0), 0);
    EXPECT_EQ(boxes.Boxes().size(), nBoxes + 1);
    EXPECT_EQ(g_StageData.m_nWidth, 9);  // the stage played before stays
    EXPECT_EQ(TakeMainPosted(plat::WM_CLOSE), 0);
  }
}

}  // namespace
