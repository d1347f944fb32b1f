// Loading a stage for play: the newest numbered file, the loader thread with an asking thread that
// keeps pumping, the load ended in the middle, failures that keep the stage played before, the
// start snapshot, old removal areas and the stage part of a replay file.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include "base/thread_object.h"
#include "data/replay_data.h"
#include "data/stage_loader.h"
#include "platform/core/messages.h"
#include "platform/core/threads.h"
#include "record_test_support.h"

namespace {

using datatest::RecordGlobalsGuard;
using datatest::ToBytes;

// A stage that can be played: a hero, and nBlocks placed blocks (records for the loader to step
// over). Its width tells it apart.
cStageData PlayableStage(int nWidth, int nBlocks = 0) {
  cStageData s;
  s.m_nWidth = nWidth;
  cCharaData hero;
  hero.m_nFaction = CHARA_FACTION_PLAYER;
  hero.m_nGraphicNumber = 1;
  s.m_vCharas.push_back(hero);
  cBlockData block;
  block.m_nGraphicNumber = 2;
  s.m_vBlocks.assign(static_cast<std::size_t>(nBlocks), block);
  return s;
}

Bytes StageBytes(int nWidth, int nBlocks = 0) {
  cStageData s = PlayableStage(nWidth, nBlocks);
  return ToBytes(s.SaveBytes());
}

std::size_t OpenFileCount() {
  std::size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++n;
  }
  return n;
}

// Waits (1 ms steps, at most 10 s) until fn() holds.
template <class F>
bool WaitFor(F&& fn) {
  for (int i = 0; i < 10000; ++i) {
    if (fn()) return true;
    plat::Sleep(1);
  }
  return fn();
}

// ---- the test hooks on the loader thread ----

std::atomic<int> g_nHookCalls{0};
std::atomic<plat::DWORD> g_nLoaderThread{0};
std::atomic<plat::DWORD> g_nAskingThread{0};
std::atomic<plat::HWND> g_hAskingWindow{};
std::atomic<bool> g_bWindowServed{false};
std::atomic<bool> g_bHeld{false};
std::atomic<bool> g_bQuitTheAsker{false};

plat::LRESULT AskingWindowProc(plat::HWND, plat::UINT msg, plat::WPARAM, plat::LPARAM) {
  if (msg == plat::WM_USER + 1) g_bWindowServed = true;
  return 0;
}

// First record: a message for the asking thread's window, and the load waits until it was served.
void PumpCheckHook() {
  if (g_nHookCalls++ != 0) return;
  g_nLoaderThread = plat::GetCurrentThreadId();
  plat::PostMessage(g_hAskingWindow.load(), plat::WM_USER + 1, 0, 0);
  WaitFor([] { return g_bWindowServed.load(); });
}

// Tenth record: the load is held until it is told to end (WM_QUIT in the loader's queue).
void HoldHook() {
  if (++g_nHookCalls != 10) return;
  g_bHeld = true;
  if (g_bQuitTheAsker) plat::PostThreadMessage(g_nAskingThread.load(), plat::WM_QUIT, 7, 0);
  WaitFor([] {
    plat::MSG msg;
    return plat::ThreadEndRequested() ||
           plat::PeekMessage(&msg, plat::NULL_HWND, plat::WM_QUIT, plat::WM_QUIT, plat::PM_NOREMOVE) != 0;
  });
}

class StageLoaderTest : public datatest::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    m_SavedStage = g_StageData;
    m_SavedStart = g_StageStart;
    g_nHookCalls = 0;
    g_bWindowServed = false;
    g_bHeld = false;
    g_bQuitTheAsker = false;
  }
  void TearDown() override {
    SetStageLoadHook(nullptr);
    g_StageData = m_SavedStage;
    g_StageStart = m_SavedStart;
    DataFolderTest::TearDown();
  }

  // A stage loaded for play before the test's own, as the one played before.
  void LoadPrevious() {
    WriteFile("data/stg4/prev.stg4_000", StageBytes(5, 3));
    ASSERT_EQ(LoadStageForPlay("data\\stg4\\prev.stg4_000", 0, &g_StageStart), 1);
    ASSERT_EQ(g_StageData.m_nWidth, 5);
  }
  void ExpectPreviousStage() {
    EXPECT_EQ(g_StageData.m_nWidth, 5);
    EXPECT_EQ(g_StageData.m_strPath, "data\\stg4\\prev.stg4_000");
    EXPECT_EQ(g_StageData.m_vBlocks.size(), 3u);
    EXPECT_EQ(g_StageData.m_vCharas.size(), 1u);
    EXPECT_EQ(g_StageData.m_vBlockKinds.size(), 2u);
    EXPECT_EQ(g_StageStart.m_nWidth, 5);
  }

  RecordGlobalsGuard m_Guard;
  cStageData m_SavedStage;
  cStageData m_SavedStart;
};

TEST_F(StageLoaderTest, NumberedNameLoadsTheNewestFileAndFillsTheSnapshot) {
  WriteFile("data/stg4/x.stg4_003", StageBytes(3));
  WriteFile("data/stg4/x.stg4_010", StageBytes(10));
  WriteFile("data/stg4/x.stg4_2", StageBytes(2));
  g_StageStart.m_vBlocks.resize(4);
  ASSERT_EQ(LoadStageForPlay("data\\stg4\\x.stg4_001", 1, &g_StageStart), 1);
  EXPECT_EQ(g_StageData.m_nWidth, 10);
  EXPECT_EQ(g_StageData.m_strPath, "data\\stg4\\x.stg4_010");
  EXPECT_EQ(g_StageData.m_bLoaded, 1);
  EXPECT_EQ(g_StageStart.m_nWidth, 10);
  EXPECT_EQ(g_StageStart.m_vBackgrounds.size(), 1u);
  EXPECT_TRUE(g_StageStart.m_vBlocks.empty() && g_StageStart.m_vCharas.empty() && g_StageStart.m_vBlockKinds.empty());
  EXPECT_TRUE(Boxes().empty());
  EXPECT_FALSE(thLoader.HasThread());

  // No numbered file: 0 without a message, the stage as it was.
  EXPECT_EQ(LoadStageForPlay("data\\stg4\\y.stg4_000", 1, &g_StageStart), 0);
  EXPECT_EQ(g_StageData.m_nWidth, 10);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(StageLoaderTest, AskingThreadKeepsServingItsWindowsWhileTheLoaderReads) {
  WriteFile("data/stg4/big.stg4_000", StageBytes(8, 20));
  const plat::HWND hWnd = plat::CreateWindowHandle(AskingWindowProc);
  g_hAskingWindow = hWnd;
  SetStageLoadHook(PumpCheckHook);
  ASSERT_EQ(LoadStageForPlay("data\\stg4\\big.stg4_000", 0, nullptr), 1);
  plat::DestroyWindow(hWnd);
  EXPECT_TRUE(g_bWindowServed);
  EXPECT_NE(g_nLoaderThread.load(), plat::GetCurrentThreadId());
  EXPECT_EQ(g_nLoaderThread.load(), thLoader.m_nThreadId.load());
  EXPECT_FALSE(thLoader.HasThread());
  EXPECT_EQ(g_StageData.m_vBlocks.size(), 20u);
}

// Ended by a WM_QUIT that the asking thread takes, or by thLoader being ended from elsewhere (the
// program closing): the loader stops between records, closes its file, and the stage played
// before stays whole; no message is shown.
TEST_F(StageLoaderTest, LoadEndedInTheMiddleLeavesThePreviousStage) {
  LoadPrevious();
  WriteFile("data/stg4/big.stg4_000", StageBytes(8, 50));
  for (const bool bQuit : {true, false}) {
    SCOPED_TRACE(bQuit ? "WM_QUIT to the asking thread" : "thLoader ended from elsewhere");
    g_nHookCalls = 0;
    g_bHeld = false;
    g_bQuitTheAsker = bQuit;
    g_nAskingThread = plat::GetCurrentThreadId();
    SetStageLoadHook(HoldHook);
    const std::size_t nFiles = OpenFileCount();
    std::thread closer;
    if (!bQuit) {
      closer = std::thread([] {
        // The loader may reach its tenth record before thLoader has taken its handle.
        WaitFor([] { return g_bHeld.load() && thLoader.HasThread(); });
        thLoader.Exit();
      });
    }
    EXPECT_EQ(LoadStageForPlay("data\\stg4\\big.stg4_000", 0, &g_StageStart), 0);
    if (closer.joinable()) closer.join();
    SetStageLoadHook(nullptr);
    EXPECT_TRUE(g_bHeld);
    EXPECT_FALSE(thLoader.HasThread());
    EXPECT_EQ(OpenFileCount(), nFiles);
    ExpectPreviousStage();
    EXPECT_TRUE(Boxes().empty());
    if (bQuit) {
      // The quit is given back to the asking thread's own loop.
      plat::MSG msg;
      ASSERT_TRUE(plat::PeekMessage(&msg, plat::NULL_HWND, 0, 0, plat::PM_REMOVE));
      EXPECT_EQ(msg.message, plat::WM_QUIT);
      EXPECT_EQ(msg.wParam, 7u);
    }
  }
  // The next load works.
  ASSERT_EQ(LoadStageForPlay("data\\stg4\\big.stg4_000", 0, &g_StageStart), 1);
  EXPECT_EQ(g_StageData.m_vBlocks.size(), 50u);
}

TEST_F(StageLoaderTest, FailedLoadsShowTheirMessageAndKeepThePreviousStage) {
  LoadPrevious();
  const Bytes whole = StageBytes(9, 2);
  Bytes cut(whole.begin(), whole.end() - 9);  // the end mark and more missing...
  cut.insert(cut.end(), {0x15, 0xCD, 0x5B, 0x07});  // ...but the file still ends with one
  Bytes badMark = whole;
  badMark.back() = 0;
  WriteFile("data/stg4/cut.stg4_000", cut);
  WriteFile("data/stg4/mark.stg4_000", badMark);
  struct Row {
    const char* szPath;
    const char* szBox;
  };
  const Row rows[] = {
      {"data\\stg4\\cut.stg4_000", "ステージファイル data\\stg4\\cut.stg4_000 の読み込みに失敗しました！"},
      {"data\\stg4\\none.stg4_000", "ステージファイル data\\stg4\\none.stg4_000 の読み込みに失敗しました！"},
      {"data\\stg4\\mark.stg4_000", "ステージファイル data\\stg4\\mark.stg4_000 が破損しています！"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.szPath);
    const std::size_t nBoxes = Boxes().size();
    EXPECT_EQ(LoadStageForPlay(row.szPath, 0, &g_StageStart), 0);
    ASSERT_EQ(Boxes().size(), nBoxes + 1);
    EXPECT_EQ(Boxes().back().strText, row.szBox);
    ExpectPreviousStage();
  }
}

TEST_F(StageLoaderTest, StageWithoutAHeroIsKeptButNotStarted) {
  LoadPrevious();
  cStageData noHero = PlayableStage(12);
  noHero.m_vCharas[0].m_nFaction = CHARA_FACTION_COMPUTER;
  WriteFile("data/stg4/nohero.stg4_000", ToBytes(noHero.SaveBytes()));
  EXPECT_EQ(LoadStageForPlay("data\\stg4\\nohero.stg4_000", 0, &g_StageStart), 0);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes().back().strText, "主人公が配置されていないのでプレイできません！");
  EXPECT_EQ(g_StageData.m_nWidth, 12);
  EXPECT_EQ(g_StageStart.m_nWidth, 5);
}

// A version-124 stage holds only the left side of each removal area: the other sides are the
// defaults, whatever the stage played before had.
TEST_F(StageLoaderTest, OldRemovalAreasTakeTheDefaultsNotThePreviousStages) {
  LoadPrevious();
  for (cStageSubRec& a : g_StageData.m_RemoveArea) a = cStageSubRec(1, 1, 1, 1, 3);
  cStageData old = PlayableStage(7);
  for (int i = 0; i < kRemoveAreaCount; ++i) old.m_RemoveArea[i] = cStageSubRec(0, 1, 1, 1, 4);
  g_nDataVersion = 124;
  WriteFile("data/stg4/old.stg4_000", ToBytes(old.SaveBytes()));
  g_nDataVersion = CURRENT_DATA_VERSION;
  ASSERT_EQ(LoadStageForPlay("data\\stg4\\old.stg4_000", 0, &g_StageStart), 1);
  for (int i = 0; i < kRemoveAreaCount; ++i) {
    SCOPED_TRACE(i);
    const cStageSubRec def = DefaultRemoveArea(i);
    const cStageSubRec& a = g_StageData.m_RemoveArea[i];
    EXPECT_EQ(a.m_bLeft, 0);
    EXPECT_EQ(a.m_bRight, def.m_bRight);
    EXPECT_EQ(a.m_bTop, def.m_bTop);
    EXPECT_EQ(a.m_bBottom, def.m_bBottom);
    EXPECT_EQ(a.m_nTop, 4);
  }
}

// A replay file ends with its replay and progress parts: the stage part's own end mark decides.
TEST_F(StageLoaderTest, ReplayFilesLoadTheirStagePart) {
  cStageData stage = PlayableStage(14);
  cStageData start;
  stage.MakeStartSnapshot(start);
  cReplayData replay;
  cProgressData progress;
  cRecordWriter w;
  w.WriteVersion();
  SaveReplayRecords(w, stage, start, replay, progress);
  const Bytes file = ToBytes(w.Bytes());
  cRecordWriter stagePart;
  stagePart.WriteVersion();
  stage.SaveForReplay(stagePart, start);
  const std::size_t nMarkAt = stagePart.Bytes().size() - 4;
  Bytes badMark = file;
  badMark[nMarkAt] = 0;
  WriteFile("user_data/rpl4/r.rpl4_544", file);
  WriteFile("user_data/rpl4/bad.rpl4_544", badMark);

  ASSERT_EQ(LoadStageForPlay("user_data\\rpl4\\r.rpl4_544", 0, &g_StageStart), 1);
  EXPECT_EQ(g_StageData.m_nWidth, 14);
  EXPECT_EQ(g_StageData.m_strPath, "user_data\\rpl4\\r.rpl4_544");
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(LoadStageForPlay("user_data\\rpl4\\bad.rpl4_544", 0, &g_StageStart), 0);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes().back().strText, "ステージファイル user_data\\rpl4\\bad.rpl4_544 の読み込みに失敗しました！");
  EXPECT_EQ(g_StageData.m_nWidth, 14);
}

TEST(StageLoader, ReplayFilesAreKnownByTheirExtension) {
  EXPECT_TRUE(IsReplayFileName("user_data\\rpl4\\a.rpl4_544"));
  EXPECT_TRUE(IsReplayFileName("A.RPL4_544"));
  EXPECT_FALSE(IsReplayFileName("data\\stg4\\a.stg4_000"));
  EXPECT_FALSE(IsReplayFileName("rpl4_544"));
  EXPECT_FALSE(IsReplayFileName("a.rpl"));
}

}  // namespace
