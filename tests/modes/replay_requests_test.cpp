// Replay files through the game modes' requests: saving and opening, refusals that change nothing
// and close nothing, the offered file name, the open request, and the F1 / F2 save keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <tuple>
#include <string>
#include "base/main_window.h"
#include "data/progress_data.h"
#include "data/replay_data.h"
#include "data/stage_data.h"
#include "data/system_data.h"
#include "modes/replay_requests.h"
#include "platform/core/messages.h"
#include "platform/input/keyboard.h"
#include "platform/ui/toolkit.h"
#include "player_files_fixture.h"
#include "scene/scene.h"
#include "stage/replay_hotkeys.h"

namespace {

using modestest::Bytes;

Bytes ToBytes(const std::vector<unsigned char>& v) { return Bytes(v.begin(), v.end()); }

// The program-wide records replays touch, kept as a test found them.
class ReplayTest : public modestest::PlayerFilesTest {
 protected:
  // The stage, its start snapshot, the live progress and two settings are copied for TearDown; the
  // two replays are simply emptied, before and after the test.
  void SetUp() override {
    PlayerFilesTest::SetUp();
    m_Stage = g_StageData;
    m_Start = g_StageStart;
    m_Live = g_LiveProgress;
    m_nTitleChoice = g_nTitleChoice;
    m_bRecord = g_SystemData.m_bRecordReplay;
    g_Replay.Clear();
    g_PrevReplay.Clear();
  }
  void TearDown() override {
    for (int vk : {plat::VK_F1, plat::VK_F1 + 1}) plat::input::SetKeyDown(vk, false);
    g_StageData = m_Stage;
    g_StageStart = m_Start;
    g_LiveProgress = m_Live;
    g_nTitleChoice = m_nTitleChoice;
    g_SystemData.m_bRecordReplay = m_bRecord;
    g_Replay.Clear();
    g_PrevReplay.Clear();
    // The cooldown outlives a test, so a refusal here could otherwise silence the first refusal of
    // the next one.
    ResetReplayHotkeyCooldown();
    PlayerFilesTest::TearDown();
  }
  // Two equal frames collapse into a single run of length 2 in each channel. Tests rely on that 2,
  // both in m_DirRun and when they patch the saved bytes.
  static void Record(cReplayData& replay, int nSeed, short nDir) {
    replay.m_nRandomSeed = nSeed;
    const short words[2] = {nDir, 1};
    replay.RecordFrame(words);
    replay.RecordFrame(words);
  }
  // Everything a replay open may change, as bytes.
  struct State {
    // Comparing the saved form catches a change in any field that is written, without naming the
    // fields one by one. The stage path is held beside the bytes and compared on its own.
    Bytes stage, start, replay, live;
    std::string strPath;
    bool operator==(const State&) const = default;
  };
  static State Now() {
    return {ToBytes(g_StageData.SaveBytes()), ToBytes(g_StageStart.SaveBytes()), ToBytes(g_Replay.SaveBytes()),
            ToBytes(g_LiveProgress.SaveBytes()), g_StageData.m_strPath};
  }

  cStageData m_Stage;
  cStageData m_Start;
  cProgressData m_Live;
  int m_nTitleChoice = 0;
  int m_bRecord = 0;
};

TEST_F(ReplayTest, ASavedReplayOpensWithItsStageReplayAndProgress) {
  g_StageData.m_nTimeLimit = 77;
  // The snapshot is taken between the two assignments: it holds 77 while the stage goes on to 12.
  // Both files must bring back 77.
  g_StageData.MakeStartSnapshot(g_StageStart);
  g_StageData.m_nTimeLimit = 12;  // changed in play: the file keeps the start's header
  Record(g_Replay, 11, 4);
  Record(g_PrevReplay, 22, 8);
  g_ReplayProgress.m_nScore = 100;
  g_PrevReplayProgress.m_nScore = 200;
  // The first argument picks the pair that is saved: 0 takes g_Replay with g_ReplayProgress, 1
  // takes g_PrevReplay with g_PrevReplayProgress.
  ASSERT_EQ(ModeRequests().SaveReplayFile(0, "user_data\\rpl4\\a.rpl4_544"), 1);
  ASSERT_EQ(ModeRequests().SaveReplayFile(1, "user_data\\rpl4\\b.rpl4_544"), 1);

  for (const auto& [szPath, nSeed, nScore] :
       {std::tuple{"user_data\\rpl4\\a.rpl4_544", 11, 100}, std::tuple{"user_data\\rpl4\\b.rpl4_544", 22, 200}}) {
    SCOPED_TRACE(szPath);
    // What the load should fill is emptied first, so a value left over from the previous pass
    // cannot satisfy the checks.
    g_Replay.Clear();
    g_LiveProgress.m_nScore = 0;
    g_StageData.m_nTimeLimit = 0;
    ASSERT_EQ(ModeRequests().LoadReplayFile(szPath), 1);
    EXPECT_EQ(g_Replay.m_nRandomSeed, nSeed);
    // The two recorded frames come back as one run of 2.
    EXPECT_EQ(g_Replay.m_DirRun.At(0), 2);
    EXPECT_EQ(g_LiveProgress.m_nScore, nScore);
    EXPECT_EQ(g_StageData.m_nTimeLimit, 77);
    // The load fills the start snapshot as well as the stage, and both carry the 77 from the file.
    EXPECT_EQ(g_StageStart.m_nTimeLimit, 77);
  }
  EXPECT_TRUE(boxes.Boxes().empty());
}

// A file that cannot be read: the box, 0, no close, and the stage, its snapshot, the replay, the
// live progress and the stage path as they were.
TEST_F(ReplayTest, ARefusedOpenChangesNothingAndClosesNothing) {
  Record(g_Replay, 5, 2);
  ASSERT_EQ(ModeRequests().SaveReplayFile(0, "user_data\\rpl4\\good.rpl4_544"), 1);
  const Bytes good = Read("user_data/rpl4/good.rpl4_544");
  Bytes zeroRun = good;
  // The last run of channel B is the last int32 before the progress part: find it by saving a
  // replay whose only B run is 2 and setting it to 0.
  const Bytes part = ToBytes(g_Replay.SaveBytes());
  // The search skips the first four bytes of the replay part, so the match stands at offset 4 of
  // that part. Adding size - 8 reaches offset size - 4, the start of its last int32: in a part of
  // 40 bytes, 4 + 32 = 36. The number is stored low byte first, so clearing that one byte turns 2
  // into 0.
  const auto at = std::search(zeroRun.begin(), zeroRun.end(), part.begin() + 4, part.end());
  ASSERT_NE(at, zeroRun.end());
  *(at + static_cast<std::ptrdiff_t>(part.size() - 4 - 4)) = 0;  // B run 2 -> 0
  struct Case {
    const char* szName;
    Bytes bytes;
  };
  const Case cases[] = {
      {"cut in the stage part", Bytes(good.begin(), good.begin() + 40)},
      {"cut in the progress part", Bytes(good.begin(), good.end() - 5)},
      {"a run below one frame", zeroRun},
      {"empty", {}},
  };
  // These values differ from those in the good file, whose seed is 5, so a load that copies one
  // part before it refuses another shows up. They must be set before the state is captured.
  g_Replay.m_nRandomSeed = 99;
  g_LiveProgress.m_nScore = 4321;
  g_StageData.m_strPath = "data\\stg4\\now.stg4_000";
  const State before = Now();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    Write("user_data/rpl4/bad.rpl4_544", c.bytes);
    // Boxes pile up over the cases, so each case checks for exactly one more than before.
    const std::size_t nBoxes = boxes.Boxes().size();
    EXPECT_EQ(ModeRequests().LoadReplayFile("user_data\\rpl4\\bad.rpl4_544"), 0);
    EXPECT_TRUE(Now() == before);
    ASSERT_EQ(boxes.Boxes().size(), nBoxes + 1);
    EXPECT_EQ(boxes.Boxes().back().strText, "リプレイファイル user_data\\rpl4\\bad.rpl4_544 が読み込めません！");
    EXPECT_EQ(TakeMainPosted(plat::WM_CLOSE), 0);
  }
  EXPECT_EQ(ModeRequests().LoadReplayFile("user_data\\rpl4\\missing.rpl4_544"), 0);
  EXPECT_TRUE(Now() == before);
}

TEST_F(ReplayTest, AVersion172ReplayLeavesTheProgressAsItIs) {
  Record(g_Replay, 3, 1);
  // Written as a version-172 writer lays its records out.
  cRecordWriter w;
  // The version is a program-wide value, changed only while the parts are written and put back
  // before the load. The file gets a version, a stage and a replay, but no progress part.
  g_nDataVersion = 172;
  w.WriteVersion();
  g_StageData.Save(w);
  g_Replay.Save(w);
  g_nDataVersion = CURRENT_DATA_VERSION;
  Write("user_data/rpl4/old.rpl4_172", ToBytes(w.Bytes()));
  g_Replay.Clear();
  // Set after the file is written; with no progress in the file, 555 has to survive the load.
  g_LiveProgress.m_nScore = 555;
  ASSERT_EQ(ModeRequests().LoadReplayFile("user_data\\rpl4\\old.rpl4_172"), 1);
  EXPECT_EQ(g_Replay.m_nRandomSeed, 3);
  EXPECT_EQ(g_LiveProgress.m_nScore, 555);
}

TEST_F(ReplayTest, AFailedSaveIsReportedAndClosesNothing) {
  Record(g_Replay, 1, 1);
  // Two ways to make a write fail: a folder already stands under the file's name, or the parent
  // folder does not exist.
  std::filesystem::create_directory(Os("user_data/rpl4/dir.rpl4_544"));
  EXPECT_EQ(ModeRequests().SaveReplayFile(0, "user_data\\rpl4\\dir.rpl4_544"), 0);
  EXPECT_EQ(ModeRequests().SaveReplayFile(1, "user_data\\missing\\x.rpl4_544"), 0);
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_EQ(boxes.Boxes().at(0).strText, "user_data\\rpl4\\dir.rpl4_544 の保存に失敗しました！");
  EXPECT_EQ(boxes.Boxes().at(1).strText, "user_data\\missing\\x.rpl4_544 の保存に失敗しました！");
  EXPECT_TRUE(std::filesystem::is_directory(Os("user_data/rpl4/dir.rpl4_544")));
  EXPECT_EQ(TakeMainPosted(plat::WM_CLOSE), 0);
}

// The first free "_ij" name in user_data\rpl4, the file part only; with all 81 present the last.
TEST_F(ReplayTest, TheOfferedNameIsTheFirstFreeNumberedOne) {
  EXPECT_EQ(ProposeReplayName(""), "");
  // Folders and the final dot are dropped from the stage path, then the number and the extension
  // are added: "data\\stg4\\s1." gives "s1", then "s1_00.rpl4_544".
  EXPECT_EQ(ProposeReplayName("data\\stg4\\s1."), "s1_00.rpl4_544");
  // Forward slashes separate folders too, and only the last part is kept.
  EXPECT_EQ(ProposeReplayName("a/../../x."), "x_00.rpl4_544");
  // Takes _00 to _04, so the first free name is _05.
  for (int k = 0; k < 5; ++k) Write("user_data/rpl4/s1_0" + std::to_string(k) + ".rpl4_544", {1});
  EXPECT_EQ(ProposeReplayName("data\\stg4\\s1."), "s1_05.rpl4_544");
  // Both digits run from 0 to 8, which makes 9 * 9 = 81 names. _09 is still free here but is not
  // offered; _88 comes back although that file exists.
  for (int i = 0; i <= 8; ++i)
    for (int j = 0; j <= 8; ++j) Write("user_data/rpl4/s1_" + std::to_string(i) + std::to_string(j) + ".rpl4_544", {1});
  EXPECT_EQ(ProposeReplayName("data\\stg4\\s1."), "s1_88.rpl4_544");
}

TEST_F(ReplayTest, TheSaveDialogOffersTheNameInTheReplayFolder) {
  // Filled in while the dialog is up and checked after AskReplaySavePath has returned.
  struct Seen {
    std::string strTitle, strOffered, strFolder;
    std::vector<std::pair<std::string, std::string>> filters;
  } seen;
  for (const bool bChoose : {true, false}) {
    SCOPED_TRACE(bChoose);
    // Plays the user for one pass: it notes what the dialog shows, then chooses a file or cancels.
    const plat::ui::ScopedResponder responder([&](plat::ui::DialogDriver& d) {
      seen = {d.Caption(), d.OfferedName(), d.Folder(), d.Filters()};
      if (bChoose) {
        d.Choose(Os("user_data/rpl4/mine.rpl4_544"));
      } else {
        d.Click(plat::IDCANCEL);
      }
    });
    // The old buffer text must not turn up as the offered name, which comes from the stage path.
    char szPath[plat::MAX_PATH] = "junk";
    EXPECT_EQ(AskReplaySavePath(szPath, "data\\stg4\\s1."), bChoose ? 1 : 0);
    EXPECT_EQ(seen.strTitle, "保存先のファイル選択");
    EXPECT_EQ(seen.strOffered, "s1_00.rpl4_544");
    EXPECT_EQ(std::filesystem::path(seen.strFolder), std::filesystem::path(Os("user_data/rpl4")));
    ASSERT_FALSE(seen.filters.empty());
    EXPECT_EQ(seen.filters.at(0), (std::pair<std::string, std::string>{"ReplayFile ( *.rpl4_544 )", "*.rpl4_544"}));
    if (bChoose) {
      EXPECT_NE(std::string(szPath).find("mine.rpl4_544"), std::string::npos) << szPath;
    }
  }
}

TEST_F(ReplayTest, TheOpenRequestAsksTheMainWindowAndGivesItsResult) {
  for (const int nResult : {1, 0}) {
    s_nOpenResult = nResult;
    // Cleared so that the finished state has to come from this request; the fixture's window sets
    // the result and then the flag.
    g_bDlgDone = 0;
    EXPECT_EQ(RequestReplayOpen(), nResult);
  }
  EXPECT_EQ(s_nOpens, 2);
}

// The save keys on a fake key state.
TEST_F(ReplayTest, F1AndF2AskForASaveOfTheCurrentOrThePreviousReplay) {
  const int kF1 = plat::VK_F1;
  const int kF2 = plat::VK_F1 + 1;
  g_SystemData.m_bRecordReplay = 1;
  g_nTitleChoice = 0;
  Record(g_Replay, 1, 1);
  Record(g_PrevReplay, 2, 2);
  struct Case {
    const char* szName;
    bool bF1, bF2;
    int nTitle, bRecording;
    int nResult;
    std::vector<int> sounds, saves;
  };
  // The two lists are the expected sound effects and the UM_SAVEREPLAY values, where 0 asks for
  // the current replay and 1 for the previous one. Title choice 4 is the replay mode, in which the
  // keys do nothing.
  const Case cases[] = {
      {"no key", false, false, 0, 1, 0, {}, {}},
      {"F1: the current replay", true, false, 0, 1, 1, {1}, {0}},
      {"F2: the previous replay", false, true, 0, 1, 1, {1}, {1}},
      {"F1 wins over F2", true, true, 0, 1, 1, {1}, {0}},
      {"replay mode", true, false, 4, 1, 0, {}, {}},
      {"recording off", true, false, 0, 0, 0, {}, {}},
  };
  // The cooldown is not reset between cases, yet three accepted requests in a row all go through:
  // an accepted save does not hold back the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    s_Sounds.clear();
    s_Saves.clear();
    plat::input::SetKeyDown(kF1, c.bF1);
    plat::input::SetKeyDown(kF2, c.bF2);
    g_nTitleChoice = c.nTitle;
    g_SystemData.m_bRecordReplay = c.bRecording;
    EXPECT_EQ(CheckReplayHotkeys(), c.nResult);
    EXPECT_EQ(s_Sounds, c.sounds);
    EXPECT_EQ(s_Saves, c.saves);
  }
}

// An empty replay is refused with SE 3 at most once per 60 frames.
TEST_F(ReplayTest, AnEmptyReplayIsRefusedOncePerSixtyFrames) {
  g_SystemData.m_bRecordReplay = 1;
  g_nTitleChoice = 0;
  // The key stays down for the whole test, and g_Replay is still empty from SetUp.
  plat::input::SetKeyDown(plat::VK_F1, true);
  // One call counts as one frame. The bound of 121 takes in frame 120, where the third refusal
  // sounds.
  for (int nFrame = 0; nFrame < 121; ++nFrame) EXPECT_EQ(CheckReplayHotkeys(), 0);
  EXPECT_EQ(s_Sounds, (std::vector<int>{3, 3, 3}));  // frames 0, 60 and 120
  EXPECT_TRUE(s_Saves.empty());
}

}  // namespace
