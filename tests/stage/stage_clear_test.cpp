// The stage clear: run totals and extra lives, the ranking positions of a clear, the follow-up
// stage of a series, the play modes' bookkeeping and next scene, and the ranking entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "base/log_test_fixture.h"
#include "base/main_window.h"
#include "base/paths.h"
#include "base/user_messages.h"
#include "data/option_data.h"
#include "data/rank_data.h"
#include "data/world_map.h"
#include "objects/player.h"
#include "platform/core/messages.h"
#include "platform/input/keyboard.h"
#include "scene/menu_cursor.h"
#include "stage/generated_stage.h"
#include "stage/headless_driver.h"
#include "stage/modal_loop.h"
#include "stage/scene_test_support.h"
#include "ui/name_dialog.h"

namespace {

using stagetest::SceneTest;

// A run holding this life count must leave the tally with the same count and without a notice,
// even when its score passes a step.
constexpr int kUnlimited = cProgressData::kUnlimitedLives;
// Put on the hero by SetUp and expected back as the owner of the extra-life notices.
constexpr int kPlayerSerial = 7;

// What a sub-loop was asked to show.
struct ShownRequest {
  // Held as copies, because the notice leaves the scene's list once its loop is over, before a
  // test looks at it.
  MODALREQUEST request;
  std::size_t nMessages = 0;
  cMessage notice;  // the last message of the list
};

// The test window's answer to UM_NAMEENTRY: the name the dialog was opened on, and the name typed.
struct NameDialogScript {
  std::string strTyped = "ABC";
  std::vector<std::string> opened;  // the edited name when each dialog opened ("(none)" without one)
};
// The window procedure is a plain function and can capture nothing, so it reaches the running
// test's script through this pointer. While it is null, UM_NAMEENTRY is ignored.
NameDialogScript* g_pNameScript = nullptr;

// Plays the whole name dialog in one message: it notes the name the dialog opened on, writes the
// typed name through g_pStageRankName and raises g_bNameDlgDone.
plat::LRESULT NameEntryWindow(plat::HWND, plat::UINT msg, plat::WPARAM, plat::LPARAM) {
  if (msg == UM_NAMEENTRY && g_pNameScript) {
    // Noted before the next statement overwrites the string, otherwise the list would hold the
    // typed name instead of the one offered.
    g_pNameScript->opened.push_back(g_pStageRankName ? *g_pStageRankName : "(none)");
    if (g_pStageRankName) *g_pStageRankName = g_pNameScript->strTyped;
    g_bNameDlgDone = 1;
  }
  return 0;
}

// Runs scene code against a temporary working folder, with each modal loop replaced by a recorder
// that returns at once. The globals these tests overwrite are saved in SetUp and put back in
// TearDown, so that tests stay independent of their order.
class StageClearTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // A quit left in this thread's queue by an earlier test would stop the stage loads.
    plat::MSG msg{};
    // The body is empty because PM_REMOVE already takes each message off the queue; the loop ends
    // when none is left.
    while (plat::PeekMessage(&msg, plat::NULL_HWND, 0, 0, plat::PM_REMOVE)) {
    }
    m_SavedFolder = std::filesystem::current_path();
    // Relative names such as "stg/s-2.stg4_000" and "user_data/free" resolve under the temporary
    // folder from here on.
    std::filesystem::current_path(temp.Path());
    m_SavedRank = g_RankFile;
    m_SavedOption = g_OptionData;
    m_SavedMap = g_WorldMap;
    m_nSavedRow = g_MenuCursor.m_pState->m_nRow;
    g_RankFile = cRankFile{};
    // The runner captures this fixture, so TearDown has to take it out again before the fixture is
    // destroyed.
    SetModalRunner([this](cStageScene& s) {
      ShownRequest shown;
      shown.request = s.m_Modal;
      shown.nMessages = s.m_Messages.size();
      if (!s.m_Messages.empty()) shown.notice = s.m_Messages.back();
      shown_.push_back(shown);
      // Called after the request is recorded, so a hook that removes messages or quits does not
      // alter what was noted for this loop.
      if (fnDuringLoop) fnDuringLoop(s);
    });
    cPlayer& player = g_Players.emplace_back();
    player.m_nSerial = kPlayerSerial;
    // Four play modes with five table switches each, all on. The result switches, rank positions
    // and run values below have the same length of five, one element per ranking table.
    g_SystemData.m_ModeRanking.resize(4);
    for (cModeRanking& mode : g_SystemData.m_ModeRanking) mode.m_Genres.assign(5, 1);
    g_StageData.m_vResultItems.assign(5, 1);
    // -1 stands for no place in that table; 0 is the top place.
    scene.m_RankPos.assign(5, -1);
    scene.m_RunValues.assign(5, 0);
  }
  void TearDown() override {
    // Goes first, so that nothing further down can call into a fixture that is being taken apart.
    SetModalRunner(nullptr);
    g_RankFile = m_SavedRank;
    g_OptionData = m_SavedOption;
    g_WorldMap = m_SavedMap;
    g_MenuCursor.m_pState->m_nRow = m_nSavedRow;
    // The temporary folder must stop being the current one before it is deleted, since some
    // platforms refuse to remove a working folder.
    std::filesystem::current_path(m_SavedFolder);
    SceneTest::TearDown();
  }

  static void MakeFile(const std::string& strOsPath, const std::string& strContent = "x") {
    const std::filesystem::path folder = std::filesystem::path(strOsPath).parent_path();
    // A bare name such as "-2.stg4_000" has an empty parent path, and there is no folder to create
    // for it.
    if (!folder.empty()) std::filesystem::create_directories(folder);
    // The temporary stream closes at the end of the statement, so the content is on disk before
    // the caller goes on.
    std::ofstream(strOsPath, std::ios::binary) << strContent;
  }
  // A playable stage file (a hero and the given width) at an OS path under the current folder.
  static void MakeStageFile(const std::string& strOsPath, int nWidth) {
    // The width is the mark by which a test tells which file was loaded.
    cStageData stage = stagetest::SmallStage(nWidth, 15);
    const std::vector<unsigned char> bytes = stage.SaveBytes();
    // Built from a pair of iterators so that zero bytes inside the stage data do not cut the
    // content short.
    MakeFile(strOsPath, std::string(bytes.begin(), bytes.end()));
  }
  static std::string ReadFile(const std::string& strOsPath) {
    std::ifstream in(strOsPath, std::ios::binary);
    // A file that cannot be opened reads as an empty string, because the stream iterator is at its
    // end from the start.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Counts whole-line matches only, so "sound 0 15" does not count a longer line that starts the
  // same way.
  int CountCalls(const std::string& strLine) const {
    int n = 0;
    for (const std::string& line : log) n += line == strLine ? 1 : 0;
    return n;
  }

  // One entry for each modal loop, in the order the loops ran.
  std::vector<ShownRequest> shown_;
  // Lets a test act while a loop is open, for example to quit or to end the notice; left empty,
  // the loop just returns.
  std::function<void(cStageScene&)> fnDuringLoop;

 private:
  std::filesystem::path m_SavedFolder;
  cRankFile m_SavedRank;
  cOptionData m_SavedOption;
  cWorldMapData m_SavedMap;
  int m_nSavedRow = 0;
};

// Needs a player in g_Players, which SetUp provides; a test that clears the list must not call it
// until a player is there again.
cPlayer& Hero() { return g_Players.front(); }

// ---- Run totals and extra lives.

TEST_F(StageClearTest, ExtraLivesComeWithOneTimedNoticeEach) {
  // The number of lives is the number of step multiples passed: 9500 + 11500 = 21000 passes 10000
  // and 20000, and 19999 + 1 lands on 20000 and counts, while 10000 + 9999 stays below it and
  // gives none. Lives stop at 99 but notices do not: 999999 with a step of 1000 shows 999 of them.
  // A step of 0 gives nothing.
  struct Case {
    int nLives, bSwitch, nStep, nTotal, nStageScore;
    int nWantLives, nNotices;
  } const cases[] = {
      {3, 1, 10000, 9500, 11500, 5, 2},  // 9500 -> 21000: two lives
      {98, 1, 10000, 9500, 11500, 99, 2},
      {99, 1, 10000, 19999, 1, 99, 1},
      {kUnlimited, 1, 10000, 9500, 11500, kUnlimited, 0},
      {3, 0, 10000, 9500, 11500, 3, 0},
      {3, 1, 0, 9500, 11500, 3, 0},
      {3, 1, 10000, 10000, 9999, 3, 0},
      {3, 1, 1000, 0, 999999, 99, 999},
  };
  for (const Case& c : cases) {
    const std::string strCase = "case " + std::to_string(&c - cases);
    // The recorder and the log gather over the whole test, so both are emptied for the counts of a
    // single case.
    shown_.clear();
    log.clear();
    scene.m_Messages.clear();
    g_LiveProgress.m_nLives = c.nLives;
    g_LiveProgress.m_nScore = c.nTotal;
    g_LiveProgress.m_nStageScore = c.nStageScore;
    g_SystemData.m_bExtraLife = c.bSwitch;
    g_SystemData.m_nExtraLifeScore = c.nStep;
    scene.AddRunTotals();
    EXPECT_EQ(g_LiveProgress.m_nScore, c.nTotal + c.nStageScore) << strCase;
    EXPECT_EQ(g_LiveProgress.m_nLives, c.nWantLives) << strCase;
    // Stops here on a wrong count, as the checks in the loop below would otherwise pass without
    // looking at anything when no loop was recorded.
    ASSERT_EQ(shown_.size(), static_cast<std::size_t>(c.nNotices)) << strCase;
    EXPECT_EQ(CountCalls("sound 0 15"), c.nNotices) << strCase;
    for (const ShownRequest& s : shown_) {
      EXPECT_EQ(s.request, (MODALREQUEST{4, 0, 0, 30, 0})) << strCase;
      // Exactly one message in each loop shows that the previous notice had left the list before
      // the next was added.
      EXPECT_EQ(s.nMessages, 1u) << strCase;
      EXPECT_EQ(s.notice.m_nKind, MESSAGE_ICON);
      EXPECT_EQ(s.notice.m_nPosMode, MESSAGE_POS_HERO_ABOVE);
      EXPECT_EQ(s.notice.m_nDisplayMode, MESSAGE_TIMED);
      EXPECT_EQ(s.notice.m_nTime, 30);
      EXPECT_EQ(s.notice.m_bWait, 1);
      EXPECT_EQ(s.notice.m_nOwnerSerial, kPlayerSerial);
      // The values are joined by a bitwise or, which is 0 only when all three are 0.
      EXPECT_EQ(s.notice.m_nOffsetX | s.notice.m_nOffsetY | s.notice.m_bKeepOnScreen, 0);
    }
    EXPECT_TRUE(scene.m_Messages.empty()) << strCase;
  }
}

// Total 0 grows by the time left, 1000 + 45, but stays at 1000 when there is no limit, although
// m_nTimeLimit still holds 45. The play time, HP and SP are added to totals 1 to 3 in both cases.
TEST_F(StageClearTest, RunTotalsTakeTheTimeLeftOnlyWithALimit) {
  struct Case {
    int bNoTimeLimit;
    int nWantTime;
  } const cases[] = {{0, 1000 + 45}, {1, 1000}};
  for (const Case& c : cases) {
    // Set anew for each case because AddRunTotals adds onto these values in place.
    g_LiveProgress.m_nRunTotal[0] = 1000;
    g_LiveProgress.m_nRunTotal[1] = 2000;
    g_LiveProgress.m_nRunTotal[2] = 3000;
    g_LiveProgress.m_nRunTotal[3] = 4000;
    scene.m_bNoTimeLimit = c.bNoTimeLimit;
    scene.m_nTimeLimit = 45;
    scene.m_nPlayTime = 1234;
    Hero().m_nHP = 17;
    Hero().m_nSP = 23;
    scene.AddRunTotals();
    EXPECT_EQ(g_LiveProgress.m_nRunTotal[0], c.nWantTime);
    EXPECT_EQ(g_LiveProgress.m_nRunTotal[1], 2000 + 1234);
    EXPECT_EQ(g_LiveProgress.m_nRunTotal[2], 3000 + 17);
    EXPECT_EQ(g_LiveProgress.m_nRunTotal[3], 4000 + 23);
  }
}

// The notice leaves the list after its loop; a message shown before it stays, also when the frozen
// draw has ended the notice itself.
TEST_F(StageClearTest, TheNoticeRemovesOnlyItself) {
  for (const bool bDrawEndsIt : {false, true}) {
    scene.m_Messages.clear();
    cMessage earlier;
    earlier.m_strText = "earlier";
    scene.m_Messages.push_back(earlier);
    fnDuringLoop = [bDrawEndsIt](cStageScene& s) {
      // The notice is the last message, so this removes it as the draw would. An unconditional
      // removal after the loop would then take the earlier message as well.
      if (bDrawEndsIt) s.m_Messages.pop_back();
    };
    // A total of 0 plus 100 with a step of 100 reaches the step exactly once, so a single notice
    // is shown.
    g_LiveProgress.m_nLives = 3;
    g_LiveProgress.m_nScore = 0;
    g_LiveProgress.m_nStageScore = 100;
    g_SystemData.m_bExtraLife = 1;
    g_SystemData.m_nExtraLifeScore = 100;
    scene.AddRunTotals();
    ASSERT_EQ(scene.m_Messages.size(), 1u) << bDrawEndsIt;
    EXPECT_EQ(scene.m_Messages.front().m_strText, "earlier") << bDrawEndsIt;
  }
}

// The score going from 9500 to 21000 is worth two lives. The quit raised in the first notice's
// loop ends the tally there, so the first life stays counted (3 to 4), the second is not given,
// and one WM_CLOSE is posted.
TEST_F(StageClearTest, ACloseDuringANoticeClosesAndStopsTheLives) {
  fnDuringLoop = [](cStageScene& s) { s.m_bQuit = 1; };
  g_LiveProgress.m_nLives = 3;
  g_LiveProgress.m_nScore = 9500;
  g_LiveProgress.m_nStageScore = 11500;
  g_SystemData.m_bExtraLife = 1;
  g_SystemData.m_nExtraLifeScore = 10000;
  scene.AddRunTotals();
  EXPECT_EQ(shown_.size(), 1u);
  EXPECT_EQ(g_LiveProgress.m_nLives, 4);
  EXPECT_TRUE(scene.m_Messages.empty());
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 1);
}

// ---- Ranking positions of a clear.

TEST_F(StageClearTest, RankingPositionsOnlyAtTheEndOfASeries) {
  // Gives the series a part 2 and no part 3, which is what separates the "part 2 follows" case
  // from the "last part" case.
  MakeFile("stg/s-2.stg4_000");
  // Table 0 is full of better scores: the run enters every table but that one.
  for (cRankEntry& entry : g_RankFile.m_Tables[0].m_Entries) {
    entry.m_bValid = 1;
    entry.m_nScore = 5000;
  }
  // A table takes the run only when both the play mode's switch and the stage's switch for it are
  // on: stage switches 1,0,1,0,0 leave tables 0 and 2, and as table 0 is full of better scores
  // only table 2 gets a place. Start-file play is evaluated with the ranking off and with a part
  // still to follow. Editor test play fills in the values but gets no places.
  struct Case {
    int bRankingOn, bStartFile, bEditor, bSeries, nNextStage;
    std::vector<unsigned char> genres;  // of the play mode
    std::vector<int> stageSwitches;
    bool bValues;
    std::vector<int> wantPos;
    int bWantRankIn;
  } const cases[] = {
      {1, 0, 0, 0, 0, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, true, {-1, 0, 0, 0, 0}, 1},
      {0, 0, 0, 0, 0, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, false, {-1, -1, -1, -1, -1}, 0},
      {0, 1, 0, 0, 0, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, true, {-1, 0, 0, 0, 0}, 1},
      {1, 0, 0, 1, 2, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, false, {-1, -1, -1, -1, -1}, 0},  // part 2 follows
      {1, 0, 0, 1, 3, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, true, {-1, 0, 0, 0, 0}, 1},      // the last part
      {1, 1, 0, 1, 2, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, true, {-1, 0, 0, 0, 0}, 1},      // a start file
      {1, 0, 1, 0, 0, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, true, {-1, -1, -1, -1, -1}, 0},  // editor test play
      {1, 0, 0, 0, 0, {1, 1, 1, 1, 1}, {1, 0, 1, 0, 0}, true, {-1, -1, 0, -1, -1}, 1},
      {1, 0, 0, 0, 0, {1, 0, 0, 0, 1}, {1, 1, 1, 1, 1}, true, {-1, -1, -1, -1, 0}, 1},
      {1, 0, 0, 0, 0, {1, 0, 0, 0, 0}, {1, 1, 1, 1, 1}, true, {-1, -1, -1, -1, -1}, 0},
  };
  for (const Case& c : cases) {
    const std::string strCase = "case " + std::to_string(&c - cases);
    g_bRankingOn = c.bRankingOn;
    g_bStartFilePlay = c.bStartFile;
    g_bFromEditor = c.bEditor != 0;
    g_nPlayMode = PLAYMODE_FREE;
    g_SystemData.m_ModeRanking[PLAYMODE_FREE].m_Genres.assign(c.genres.begin(), c.genres.end());
    g_StageData.m_vResultItems.assign(c.stageSwitches.begin(), c.stageSwitches.end());
    g_LiveProgress.m_bSequence = c.bSeries;
    g_LiveProgress.m_strStageName = "stg\\s.";
    g_LiveProgress.m_nScore = 100;
    g_LiveProgress.m_nStageScore = 0;
    for (int i = 0; i < 4; ++i) g_LiveProgress.m_nRunTotal[i] = 10 * (i + 1);
    scene.m_nNextStage = c.nNextStage;
    scene.m_bNoTimeLimit = 1;
    scene.m_nPlayTime = 7;
    Hero().m_nHP = 5;
    Hero().m_nSP = 6;
    // -99 is a marker: it survives where the clear must not compute any values.
    scene.m_RunValues.assign(5, -99);
    // Both flags start at 1 so that a clear which merely leaves them alone fails the checks below.
    scene.m_bRanked = 1;
    scene.m_bRankIn = 1;
    scene.OnStageClear();
    const std::vector<int> values(scene.m_RunValues.begin(), scene.m_RunValues.end());
    // Score 100 + 0, then the totals 10, 20, 30 and 40 with this stage added: 10 as there is no
    // time limit, 20 + 7 = 27, 30 + 5 = 35 and 40 + 6 = 46.
    const std::vector<int> want = c.bValues ? std::vector<int>{100, 10, 27, 35, 46} : std::vector<int>(5, -99);
    EXPECT_EQ(values, want) << strCase;
    // The positions are not reset between cases, so the row of -1 after a ranked case also shows
    // that OnStageClear drops old places.
    EXPECT_EQ(std::vector<int>(scene.m_RankPos.begin(), scene.m_RankPos.end()), c.wantPos) << strCase;
    EXPECT_EQ(scene.m_bRankIn, c.bWantRankIn) << strCase;
    EXPECT_EQ(scene.m_bRanked, 0) << strCase;
    EXPECT_EQ(scene.m_nState, STAGE_RESULT) << strCase;
  }
}

// ---- The follow-up stage.

TEST_F(StageClearTest, FollowStageNameIsTheNewestNumberedFileOfThePart) {
  // Two files of part 2 differ only in their number, so the choice between them can be seen in the
  // result.
  MakeFile("stg/s-2.stg4_001");
  MakeFile("stg/s-2.stg4_010");
  MakeFile("stg/s-3.stg4_000");
  MakeFile("-2.stg4_000");
  // The name is formed by putting "-" and the part number in place of the final dot: "stg\s." with
  // n = 2 searches for "stg\s-2", and "." alone searches for "-2". No series, a next stage of 0 or
  // an empty name ends the search even though a file for part 2 exists.
  struct Case {
    int bSeries;
    const char* szName;
    int nNextStage, n;
    int nWant;
    const char* szWant;
  } const cases[] = {
      {1, "stg\\s.", 2, 2, 1, "stg\\s-2.stg4_010"},  // _010 over _001
      {1, "stg\\s.", 2, 3, 1, "stg\\s-3.stg4_000"},
      {1, "stg\\s.", 2, 4, 0, ""},
      {0, "stg\\s.", 2, 2, 0, ""},
      {1, "stg\\s.", 0, 2, 0, ""},
      {1, "", 2, 2, 0, ""},  // an empty stage name has no follow-up
      {1, ".", 2, 2, 1, "-2.stg4_000"},
  };
  for (const Case& c : cases) {
    g_LiveProgress.m_bSequence = c.bSeries;
    g_LiveProgress.m_strStageName = c.szName;
    scene.m_nNextStage = c.nNextStage;
    // Filled beforehand to show that a failed search empties the output instead of leaving the old
    // text.
    std::string strOut = "left over";
    EXPECT_EQ(scene.MakeFollowStageName(strOut, c.n), c.nWant) << "case " << (&c - cases);
    EXPECT_EQ(strOut, c.szWant) << "case " << (&c - cases);
    // Must be the exact opposite of the search result under the same globals.
    EXPECT_EQ(HasNoFollowStage(c.n), c.nWant ? 0 : 1) << "case " << (&c - cases);
  }
}

// ---- The end of the result: bookkeeping and the next scene.

TEST_F(StageClearTest, FinishStageNamesTheNextSceneByModeFollowUpAndAfterClearKind) {
  // Widths 33 and 34 tell the two follow-ups apart, and both differ from the width 12 of the stage
  // being finished.
  MakeStageFile("stg/s-2.stg4_000", 33);
  MakeStageFile("stg/c-2.stg4_000", 34);
  // Challenge clears save their progress into this folder; a save that failed would show a box and
  // break the check after the loop.
  std::filesystem::create_directories("user_data/challenge");
  cWorldEvent point;
  cWorldEventItem item;
  point.m_Items.push_back(item);
  // A single map event with a single item, which SetMapEntry(0, 0) selects below; its
  // m_nAfterClear is what the cases vary.
  g_WorldMap.m_Events.assign(1, point);
  g_SystemData.m_nChallengeStages = 40;
  enum { kNone = -1 };
  // Choices 0 and 1 load the follow-up part if there is one, otherwise the after-clear kind picks
  // the scene. Choice 2 does the same but falls back to the challenge selection. Choice 3 stays in
  // the stage scene without loading for a start file or outside a series; within a series it loads
  // the next part or, without one, goes to the title.
  struct Case {
    int nTitleChoice, bSeries, nNextStage, bStartFile, nAfterClear;
    int nWantScene;
    int nWantStageNo;  // nStageNo afterwards (it was 1)
    int nWantWidth;    // the stage loaded (kNone: none)
  } const cases[] = {
      {0, 1, 2, 0, 0, SCENE_STAGE, 2, 33},
      {1, 1, 3, 0, 0, SCENE_WORLDMAP, 1, kNone},  // the series ends: no part 3
      {0, 0, 0, 0, 0, SCENE_WORLDMAP, 1, kNone},
      {0, 0, 0, 0, 1, SCENE_WORLDMAP, 1, kNone},
      {0, 0, 0, 0, 2, SCENE_TITLE, 1, kNone},
      {0, 1, 3, 0, 2, SCENE_TITLE, 3, kNone},  // the title keeps the part number
      {0, 0, 0, 0, 5, SCENE_WORLDMAP, 1, kNone},
      {2, 1, 2, 0, 0, SCENE_STAGE, 2, 34},
      {2, 0, 0, 0, 0, SCENE_CHALLENGE_SELECT, 1, kNone},
      {2, 1, 3, 0, 0, SCENE_CHALLENGE_SELECT, 1, kNone},
      {3, 0, 2, 0, 0, SCENE_STAGE, 1, kNone},
      {3, 1, 2, 1, 0, SCENE_STAGE, 1, kNone},
      {3, 1, 2, 0, 0, SCENE_STAGE, 2, 33},
      {3, 1, 3, 0, 0, SCENE_TITLE, 1, kNone},
      {3, 1, 0, 0, 0, SCENE_TITLE, 1, kNone},
      {4, 1, 2, 0, 0, SCENE_STAGE, 1, kNone},
      {5, 1, 2, 0, 0, SCENE_CHALLENGE_SELECT, 1, kNone},
      {6, 0, 0, 0, 0, SCENE_CHALLENGE_SELECT, 1, kNone},
  };
  for (const Case& c : cases) {
    const std::string strCase = "case " + std::to_string(&c - cases);
    g_StageData = stagetest::SmallStage(12, 15);
    g_nTitleChoice = c.nTitleChoice;
    g_bStartFilePlay = c.bStartFile;
    g_LiveProgress = cProgressData{};
    g_LiveProgress.m_bSequence = c.bSeries;
    g_LiveProgress.m_strStageName = c.nTitleChoice == 2 ? "stg\\c." : "stg\\s.";
    g_LiveProgress.m_nNextStageNo = 1;
    // Selects the clear flag that is checked below, m_ClearFlag.At(3).
    g_LiveProgress.m_nStageNo = 3;
    g_LiveProgress.m_StageClear.resize(40);
    g_LiveProgress.m_nRound = 4;
    g_LiveProgress.SetMapEntry(0, 0);
    g_WorldMap.m_Events[0].m_Items[0].m_nAfterClear = c.nAfterClear;
    // Non-zero seeds serve as markers: loading a follow-up stage clears both replays, while any
    // other outcome keeps this one.
    g_Replay.m_nRandomSeed = 77;
    g_PrevReplay.m_nRandomSeed = 78;
    // A row that no case asks for, so the cursor is seen to move only where the story returns to
    // the title.
    g_MenuCursor.m_pState->m_nRow = 9;
    scene.m_nNextStage = c.nNextStage;
    EXPECT_EQ(scene.FinishStage(), c.nWantScene) << strCase;
    EXPECT_EQ(g_LiveProgress.m_nNextStageNo, c.nWantStageNo) << strCase;
    EXPECT_EQ(g_StageData.m_nWidth, c.nWantWidth == kNone ? 12 : c.nWantWidth) << strCase;
    if (c.nWantWidth != kNone) {
      // The loaded stage must also reach the stage-start copy, not just the live data.
      EXPECT_EQ(g_StageStart.m_nWidth, c.nWantWidth) << strCase;
      EXPECT_EQ(g_Replay.m_nRandomSeed, 0) << strCase;
      EXPECT_EQ(g_PrevReplay.m_nRandomSeed, 0) << strCase;
    } else {
      EXPECT_EQ(g_Replay.m_nRandomSeed, 77) << strCase;
    }
    // The clear flag and the round belong to the end of a story stage. Going straight on to a
    // follow-up part sets neither.
    const bool bStoryEnd = c.nTitleChoice <= 1 && c.nWantWidth == kNone;
    // A new round clears every flag again, the one just set too.
    EXPECT_EQ(g_LiveProgress.m_ClearFlag.At(3), bStoryEnd && c.nAfterClear != 1 ? 1 : 0) << strCase;
    EXPECT_EQ(g_LiveProgress.m_nRound, bStoryEnd && c.nAfterClear == 1 ? 5 : 4) << strCase;
    EXPECT_EQ(g_MenuCursor.m_pState->m_nRow, bStoryEnd && c.nAfterClear == 2 ? c.nTitleChoice : 9) << strCase;
  }
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(StageClearTest, AStoryClearCountsTheBestOfTheStageName) {
  g_nTitleChoice = 0;
  g_LiveProgress.m_strStageName = "stg\\s.";
  g_LiveProgress.m_nStageNo = 2;
  // 300 sets the best, 200 leaves it and 500 raises it. The sum grows by the improvements only,
  // 300 + 0 + 200 = 500, not by every total.
  for (const int nTotal : {300, 200, 500}) {
    g_LiveProgress.m_nScore = nTotal;
    EXPECT_EQ(scene.FinishStage(), SCENE_WORLDMAP);
  }
  EXPECT_EQ(g_LiveProgress.GetNamedCount("stg\\s."), 500);
  EXPECT_EQ(g_LiveProgress.m_nBestTotal, 500);
}

TEST_F(StageClearTest, AChallengeClearKeepsTheBestAndOpensTheNextStage) {
  std::filesystem::create_directories("user_data/challenge");
  // A best going from 300 to 500 adds 200 to the sum of 1000, giving 1200, and a lower total adds
  // nothing. Clearing stage 3 when 3 is the highest open stage opens 4, unless the game has only 3
  // stages; clearing stage 2 with 9 open leaves 9.
  struct Case {
    int nBest, nTotal, nIndex, nUnlocked, nStages;
    int nWantBest, nWantBestSum, nWantUnlocked;
  } const cases[] = {
      {300, 500, 3, 5, 40, 500, 1200, 5},  // the best grows, the sum by the improvement
      {500, 300, 3, 5, 40, 500, 1000, 5},  // never shrinks
      {0, 100, 3, 3, 40, 100, 1100, 4},
      {0, 100, 40, 40, 40, 100, 1100, 40},  // the last stage opens nothing beyond the count
      {0, 100, 3, 3, 3, 100, 1100, 3},
      {0, 100, 2, 9, 40, 100, 1100, 9},
  };
  for (const Case& c : cases) {
    const std::string strCase = "case " + std::to_string(&c - cases);
    g_nTitleChoice = 2;
    g_SystemData.m_nChallengeStages = c.nStages;
    g_LiveProgress = cProgressData{};
    g_LiveProgress.m_StageClear.resize(static_cast<std::size_t>(c.nStages));
    // Stage numbers start at 1 and the entries at 0, hence the - 1.
    g_LiveProgress.m_StageClear.At(c.nIndex - 1).m_nBestScore = c.nBest;
    g_LiveProgress.m_nBestTotal = 1000;
    g_LiveProgress.m_nScore = c.nTotal;
    g_LiveProgress.m_nStageNo = c.nIndex;
    g_LiveProgress.m_nUnlockedStage = c.nUnlocked;
    EXPECT_EQ(scene.FinishStage(), SCENE_CHALLENGE_SELECT) << strCase;
    const cStageClearEntry& entry = g_LiveProgress.m_StageClear.At(c.nIndex - 1);
    EXPECT_EQ(entry.m_bCleared, 1) << strCase;
    EXPECT_EQ(entry.m_nBestScore, c.nWantBest) << strCase;
    EXPECT_EQ(g_LiveProgress.m_nBestTotal, c.nWantBestSum) << strCase;
    EXPECT_EQ(g_LiveProgress.m_nUnlockedStage, c.nWantUnlocked) << strCase;
    // Read back from disk to show that the save came after the best score and the open stage were
    // updated.
    cProgressData file;
    ASSERT_EQ(file.LoadFile(g_szPath[PATH_CHALLENGE_DATA]), 1) << strCase;
    EXPECT_EQ(file.m_StageClear.At(c.nIndex - 1).m_nBestScore, c.nWantBest) << strCase;
    EXPECT_EQ(file.m_nUnlockedStage, c.nWantUnlocked) << strCase;
  }
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(StageClearTest, AFailedChallengeSaveIsReportedAndKeepsTheOldFile) {
  MakeFile("user_data/challenge/Challenge.dat", "old file");
  // A folder under the temporary file's name keeps the save from writing there. The old file is
  // only replaced once that write has worked, so it must survive.
  std::filesystem::create_directories("user_data/challenge/Challenge.dat.tmp");  // in the way
  g_nTitleChoice = 2;
  g_SystemData.m_nChallengeStages = 40;
  g_LiveProgress.m_StageClear.resize(40);
  g_LiveProgress.m_nStageNo = 1;
  // The failed save is reported, but the player still moves on to the selection.
  EXPECT_EQ(scene.FinishStage(), SCENE_CHALLENGE_SELECT);
  EXPECT_EQ(ReadFile("user_data/challenge/Challenge.dat"), "old file");
  const std::vector<cRecordingBoxService::Box> shown = boxes.Boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].strText, std::string(g_szPath[PATH_CHALLENGE_DATA]) + " の保存に失敗しました！");
}

TEST_F(StageClearTest, FinishStageStoresEveryPlayerWhenTheStageSaysSo) {
  // All carry switches are off except the three whose values are compared at the end.
  g_SystemData.m_CarryOver.assign(cProgressData::kCarrySwitches, 0);
  g_SystemData.m_CarryOver.At(CARRY_HP) = 1;
  g_SystemData.m_CarryOver.At(CARRY_TIME_LIMIT) = 1;
  g_SystemData.m_CarryOver.At(CARRY_BGM) = 1;
  g_nTitleChoice = 0;
  Hero().m_nHP = 12;
  scene.m_nTimeLimit = 88;
  g_LiveProgress.m_nBgmNo = 6;
  for (const int bStore : {0, 1}) {
    // Cleared before each pass, so the flag can only come from that pass; the storing pass runs
    // last and leaves its values for the checks below.
    g_LiveProgress.m_bHeroStored = 0;
    g_StageData.m_bStoreHero = bStore;
    scene.FinishStage();
    EXPECT_EQ(g_LiveProgress.m_bHeroStored, bStore);
  }
  // Holds the hero's HP of 12, the time left of 88 and the music number 6, each stored under its
  // own carry switch.
  const cSavedChara& stored = g_LiveProgress.m_SavedChara.At(0);
  EXPECT_EQ(stored.m_nHp, 12);
  EXPECT_EQ(stored.m_nCarry22, 88);
  EXPECT_EQ(stored.m_nCarry24, 6);
}

TEST_F(StageClearTest, AReplayEndsAtItsStageStart) {
  g_nTitleChoice = 4;
  g_LiveProgress.m_nScore = 10;
  g_LiveProgress.m_nLives = 2;
  // Takes the snapshot with score 10 and 2 lives. Finishing the replay must go back to it and
  // discard the 900 and 1 set afterwards.
  g_LiveProgress.SaveStageStart();
  g_LiveProgress.m_nScore = 900;
  g_LiveProgress.m_nLives = 1;
  EXPECT_EQ(scene.FinishStage(), SCENE_STAGE);
  EXPECT_EQ(g_LiveProgress.m_nScore, 10);
  EXPECT_EQ(g_LiveProgress.m_nLives, 2);
}

// A retry from the pause menu after a clear starts from the stage start's run totals: the clear
// that follows adds its results once.
TEST_F(StageClearTest, ARetryAfterAClearAddsTheRunTotalsOnce) {
  stagetest::UseStage(stagetest::SmallStage());
  // Drops the player made by the fixture, so that the one used in Clear comes from SetStage.
  g_Players.clear();
  g_nPlayMode = PLAYMODE_FREE;
  g_nTitleChoice = 3;
  for (int i = 0; i < 4; ++i) g_LiveProgress.m_nRunTotal[i] = 100 * (i + 1);
  g_LiveProgress.m_nScore = 50;
  // The totals and the score have to be in place before this call, since the retry returns to the
  // values the stage started with.
  scene.SetStage(0, 1);
  // Sets the results again on each call, because the retry starts the stage afresh in between.
  const auto Clear = [this] {
    g_LiveProgress.m_nStageScore = 40;
    scene.m_nPlayTime = 300;
    scene.m_bNoTimeLimit = 0;
    scene.m_nTimeLimit = 20;
    Player0()->m_nHP = 3;
    Player0()->m_nSP = 4;
    scene.OnStageClear();
  };
  Clear();
  // 100 + 20 seconds left, 200 + 300 play time, 300 + 3 HP and 400 + 4 SP; the score is 50 + 40.
  const std::vector<int> once(g_LiveProgress.m_nRunTotal, g_LiveProgress.m_nRunTotal + 4);
  EXPECT_EQ(once, (std::vector<int>{120, 500, 303, 404}));
  EXPECT_EQ(g_LiveProgress.m_nScore, 90);
  // Pause menu: the retry entry.
  scene.m_nSavedState = scene.m_nState;
  scene.m_nState = STAGE_PAUSE;
  scene.m_nStep = 0;
  // The first Run opens the pause menu with no button down. The row is chosen after that and the
  // second Run sees a fresh press.
  g_KeyInput.At(0) = cKeyInput{};
  scene.Run();
  g_MenuCursor.m_pState->m_nRow = 2;
  g_KeyInput.At(0) = cKeyInput{};
  g_KeyInput.At(0).m_wButton = 1;
  scene.Run();
  ASSERT_EQ(scene.m_nState, STAGE_START);
  EXPECT_EQ(std::vector<int>(g_LiveProgress.m_nRunTotal, g_LiveProgress.m_nRunTotal + 4),
            (std::vector<int>{100, 200, 300, 400}));
  EXPECT_EQ(g_LiveProgress.m_nScore, 50);
  // If the retry had kept the first clear's totals, this clear would end at 140, 800, 306 and 408
  // with a score of 130.
  Clear();
  EXPECT_EQ(std::vector<int>(g_LiveProgress.m_nRunTotal, g_LiveProgress.m_nRunTotal + 4), once);
  EXPECT_EQ(g_LiveProgress.m_nScore, 90);
}

// ---- The ranking entry.

class RankingEntryTest : public StageClearTest {
 protected:
  void SetUp() override {
    StageClearTest::SetUp();
    std::filesystem::create_directories("user_data/free");
    // The scene sends UM_NAMEENTRY to g_hWnd, so a window with the scripted procedure takes that
    // place for these tests.
    m_hNameWnd = plat::CreateWindowHandle(NameEntryWindow);
    g_hWnd = m_hNameWnd;
    g_pNameScript = &script;
    g_bRankingOn = 1;
    g_nPlayMode = PLAYMODE_FREE;
    g_LiveProgress.m_strStageName = "stg\\r.";
    g_LiveProgress.m_strLastName = "old";
    g_OptionData.m_strRankName = "opt";
    scene.m_bRankIn = 1;
    scene.m_bRanked = 0;
    scene.m_RankPos.assign(5, -1);
    // The run holds first place in tables 0 and 2 only; the other three must stay without an
    // entry.
    scene.m_RankPos[0] = 0;
    scene.m_RankPos[2] = 0;
    // A different value for each table, 11, 22, 33, 44 and 55, so that a value written to the
    // wrong table shows.
    for (int i = 0; i < 5; ++i) scene.m_RunValues[static_cast<std::size_t>(i)] = 11 * (i + 1);
  }
  void TearDown() override {
    // Cleared before the window goes, so the procedure cannot reach a script that is about to be
    // destroyed.
    g_pNameScript = nullptr;
    // The fixture's own window is put back before the scripted one is destroyed, so g_hWnd is not
    // left pointing to a dead window.
    g_hWnd = hWnd;
    plat::DestroyWindow(m_hNameWnd);
    StageClearTest::TearDown();
  }

  NameDialogScript script;

 private:
  plat::HWND m_hNameWnd{};
};

TEST_F(RankingEntryTest, TheNameComesFromTheDialogOrTheOptions) {
  // Rank modes 0 and 2 ask through the dialog and remember the typed name as the last one. Modes 1
  // and 3 take the name from the options without a dialog and leave the last name alone.
  struct Case {
    int nRankMode;
    const char* szWantName;
    std::size_t nDialogs;
    const char* szWantLastName;
  } const cases[] = {
      {0, "ABC", 1, "ABC"},
      {1, "opt", 0, "old"},
      {2, "ABC", 1, "ABC"},
      {3, "opt", 0, "old"},
  };
  for (const Case& c : cases) {
    const std::string strCase = "mode " + std::to_string(c.nRankMode);
    script.opened.clear();
    log.clear();
    g_RankFile = cRankFile{};
    g_LiveProgress.m_strLastName = "old";
    g_OptionData.m_nRankMode = c.nRankMode;
    // An earlier entry leaves this at 1, which would make EnterRanking do nothing in the next
    // case.
    scene.m_bRanked = 0;
    scene.EnterRanking();
    EXPECT_EQ(scene.m_strRankName, c.szWantName) << strCase;
    ASSERT_EQ(script.opened.size(), c.nDialogs) << strCase;
    if (c.nDialogs) {
      EXPECT_EQ(script.opened[0], "old") << strCase;  // opened on the last name
    }
    EXPECT_EQ(g_LiveProgress.m_strLastName, c.szWantLastName) << strCase;
    // The pointer leads to the edited name only while the dialog is open and must not outlive it.
    EXPECT_EQ(g_pStageRankName, nullptr) << strCase;
    EXPECT_EQ(CountCalls("sound 0 16"), 1) << strCase;
    EXPECT_EQ(scene.m_bRanked, 1) << strCase;
    // Tables 0 and 2 took the run's values under the name; the file holds them.
    cRankFile file;
    ASSERT_EQ(LoadRanking(file, PLAYMODE_FREE, "stg\\r."), 1) << strCase;
    // The tables in memory and the ones read back from the file must agree, so both go through the
    // same checks.
    for (const cRankFile* pFile : {&g_RankFile, &file}) {
      for (int i = 0; i < 5; ++i) {
        const cRankEntry& top = pFile->m_Tables.At(i).m_Entries.At(0);
        const bool bEntered = i == 0 || i == 2;
        EXPECT_EQ(top.m_bValid, bEntered ? 1 : 0) << strCase << " table " << i;
        if (bEntered) {
          EXPECT_EQ(top.m_strName, c.szWantName) << strCase;
          EXPECT_EQ(top.m_nScore, 11 * (i + 1)) << strCase;
        }
      }
    }
  }
}

// Each case breaks one condition: ranking off, no place reached, or already entered. Any one of
// them is enough to prevent the dialog, the sound and the file.
TEST_F(RankingEntryTest, NothingWithoutAnEntryToMake) {
  struct Case {
    int bRankingOn, bRankIn, bRanked;
  } const cases[] = {{0, 1, 0}, {1, 0, 0}, {1, 1, 1}};
  g_OptionData.m_nRankMode = 0;
  for (const Case& c : cases) {
    g_bRankingOn = c.bRankingOn;
    scene.m_bRankIn = c.bRankIn;
    scene.m_bRanked = c.bRanked;
    scene.EnterRanking();
    EXPECT_TRUE(script.opened.empty()) << "case " << (&c - cases);
    EXPECT_EQ(CountCalls("sound 0 16"), 0) << "case " << (&c - cases);
    EXPECT_EQ(scene.m_bRanked, c.bRanked) << "case " << (&c - cases);
  }
  // The name "stg\r." would be saved as r.rkg in the free-play folder, so its absence shows that
  // no case wrote a ranking.
  EXPECT_FALSE(std::filesystem::exists("user_data/free/r.rkg"));
}

// The whole way through the headless driver: a clear, F3 in the result, the name its window
// enters, the ranking window left by decide.
TEST(StageClearDriver, F3InTheResultEntersTheRankingUnderTheEnteredName) {
  stagetest::SavedGlobals globals;
  const cOptionData savedOption = g_OptionData;
  const cRankFile savedRank = g_RankFile;
  logtest::TempFolder folder;
  const std::filesystem::path savedFolder = std::filesystem::current_path();
  std::filesystem::current_path(folder.Path());
  std::filesystem::create_directories("user_data/free");
  stagetest::UseDefaultDatabase();
  {
    cHeadlessDriver driver;
    cStageData stage = stagetest::MakeGeneratedStage({});
    stage.m_vResultItems.assign(5, 1);
    stage.m_bClearPicture = 0;
    driver.UseStage(stage);
    driver.Start(eDriverMode::Free);
    g_bRankingOn = 1;
    g_SystemData.m_ModeRanking.At(PLAYMODE_FREE).m_Genres.assign(5, 1);
    g_OptionData.m_nRankMode = 0;
    g_RankFile = cRankFile{};
    g_LiveProgress.m_strStageName = "stg\\d.";
    g_LiveProgress.m_strLastName = "old";
    driver.SetEnteredName("XYZ");
    // Play begins only after the stage's opening, so the driver steps until that state is reached,
    // for at most 400 steps.
    ASSERT_TRUE(driver.StepUntil([](const cHeadlessDriver& d) { return d.Scene().m_nState == STAGE_PLAY; }, 400));
    driver.Scene().m_nRequest = 1;
    driver.Step();
    ASSERT_EQ(driver.Outcome(), ePlayOutcome::Clear);
    ASSERT_EQ(driver.Scene().m_bRankIn, 1);
    EXPECT_EQ(driver.NameEntries(), 0);
    // One entry per frame of the ranking window: nothing on the first, then the decide button, so
    // the window closes after two frames.
    driver.SetModalScript({{0, 0}, {0, 1}});
    int nLoopFrames = 0;
    driver.SetModalHook([&nLoopFrames](int n) {
      nLoopFrames = n;
      // A window that missed the decide press would wait for ever; the quit message ends its loop
      // and the frame count then fails the test.
      if (n > 50) plat::PostThreadMessage(plat::GetCurrentThreadId(), plat::WM_QUIT, 0, 0);  // no hang
    });
    // The function keys have consecutive codes, so F1 + 2 is F3.
    driver.SetKey(plat::VK_F1 + 2, true);
    // This one step contains the name entry, the save and the entire ranking window, as the modal
    // loop runs inside it.
    driver.Step();
    EXPECT_EQ(nLoopFrames, 2);
    EXPECT_EQ(driver.NameEntries(), 1);
    EXPECT_EQ(driver.Scene().m_strRankName, "XYZ");
    EXPECT_EQ(g_LiveProgress.m_strLastName, "XYZ");
    EXPECT_EQ(driver.Scene().m_bRanked, 1);
    const std::vector<int>& sounds = driver.SoundRequests();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 16), 1);
    cRankFile file;
    ASSERT_EQ(LoadRanking(file, PLAYMODE_FREE, "stg\\d."), 1);
    EXPECT_EQ(file.m_Tables.At(0).m_Entries.At(0).m_strName, "XYZ");
    // Entered once: F3 again does nothing.
    driver.Step();
    EXPECT_EQ(driver.NameEntries(), 1);
  }
  std::filesystem::current_path(savedFolder);
  g_OptionData = savedOption;
  g_RankFile = savedRank;
}

}  // namespace
