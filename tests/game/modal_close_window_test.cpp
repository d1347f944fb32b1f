// The close of the main window while stage play waits in a sub-loop on the game thread: the
// window procedure and the game loop of the program, the game's frame services, a stage-play scene
// whose first frame starts a message wait or the ranking display.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "base/log_test_fixture.h"
#include "base/main_window.h"
#include "base/thread_object.h"
#include "data/option_data.h"
#include "dd/frame_output.h"
#include "game/game_init.h"
#include "game/main_window_proc.h"
#include "game/scene_manager.h"
#include "platform/core/messages.h"
#include "platform/core/threads.h"
#include "stage/modal_loop.h"
#include "stage/stage_scene.h"

namespace {

using Lines = std::vector<std::string>;

std::atomic<int> g_nPresents{0};
std::atomic<bool> g_bLoopReturned{false};

// Counts the frames shown in the window.
class cCountingOutput : public cFrameOutput {
 public:
  void BltToWindow() override { ++g_nPresents; }
};

// Its first frame makes a stage-play scene and waits in its sub-loop, as a stage command or the
// ranking entry does; a quit flag found afterwards posts WM_CLOSE, as the next play frame does.
class cWaitingScene : public cScene {
 public:
  explicit cWaitingScene(bool bRanking) : m_bRanking(bRanking) {}
  void Run() override {
    if (m_pStage) return;
    m_pStage = std::make_unique<cStageScene>();
    m_pStage->m_RankPos.assign(5, -1);
    if (m_bRanking) {
      m_pStage->RunRankingLoop();
    } else {
      m_pStage->m_Modal = MODALREQUEST{1, 0, 1, 0, 0};
      m_pStage->RunModalLoop();
    }
    g_bLoopReturned = true;
    if (m_pStage->m_bQuit) plat::PostMessage(g_hWnd.load(), plat::WM_CLOSE, 0, 0);
  }

 private:
  bool m_bRanking;
  std::unique_ptr<cStageScene> m_pStage;
};

class ModalCloseTest : public logtest::LogFixture {
 protected:
  void SetUp() override {
    LogFixture::SetUp();
    TraceOn();
    m_bSavedBgm = g_OptionData.m_bBgm;
    g_OptionData.m_bBgm = 0;
    g_nPresents = 0;
    g_bLoopReturned = false;
    FrameOutput().Install(&m_Output);
    ModalFrame().Install(&GameModalFrame());
    hMain = plat::CreateWindowHandle(&MainWndProc);
    ASSERT_TRUE(hMain);
    g_hWnd = hMain;
    g_bAppActive = true;
  }
  void TearDown() override {
    thGame.Exit();
    if (plat::IsWindow(hMain)) plat::DestroyWindow(hMain);
    plat::MSG msg;
    while (plat::PeekMessage(&msg, plat::NULL_HWND, 0, 0, plat::PM_REMOVE)) {
    }
    g_SceneManager.ReleaseScenes();
    g_SceneManager.SetSceneFactory(nullptr);
    g_bAppActive = false;
    ModalFrame().Install(nullptr);
    FrameOutput().Install(nullptr);
    g_OptionData.m_bBgm = m_bSavedBgm;
    LogFixture::TearDown();
  }

  // The game thread runs the game loop over a waiting scene; returns once its sub-loop shows frames.
  void StartWaiting(bool bRanking) {
    g_SceneManager.SetSceneFactory([bRanking](int nScene) {
      cNewScene created;
      if (nScene == SCENE_TITLE) created.pScene = std::make_unique<cWaitingScene>(bRanking);
      return created;
    });
    g_SceneManager.m_nScene = SCENE_TITLE;
    ASSERT_EQ(thGame.Start(GameLoop, nullptr), 1);
    while (g_nPresents.load() < 3) plat::Sleep(1);
  }

  // Handles the main window's messages until it is gone.
  void PumpUntilClosed() {
    while (plat::IsWindow(hMain)) {
      plat::MSG msg;
      if (plat::PeekMessage(&msg, plat::NULL_HWND, 0, 0, plat::PM_REMOVE)) {
        plat::DispatchMessage(&msg);
      } else {
        plat::Sleep(1);
      }
    }
  }

  Lines TraceLinesOf(const Lines& wanted) const {
    Lines found;
    for (const std::string& line : logtest::SplitLines(TraceText())) {
      for (const std::string& w : wanted) {
        if (line == w) found.push_back(line);
      }
    }
    return found;
  }

  plat::HWND hMain{};
  cCountingOutput m_Output;
  int m_bSavedBgm = 0;
};

// A close during a message wait ends the wait only; the stage's second close ends the program.
TEST_F(ModalCloseTest, ACloseDuringAMessageWaitEndsTheProgram) {
  StartWaiting(false);
  EXPECT_TRUE(IsModalLoopActive());
  plat::SendMessage(hMain, plat::WM_CLOSE, 0, 0);
  EXPECT_TRUE(plat::IsWindow(hMain));
  PumpUntilClosed();
  EXPECT_TRUE(g_bLoopReturned.load());
  EXPECT_FALSE(thGame.HasThread());
  EXPECT_FALSE(IsModalLoopActive());
  const Lines wanted = {"WM_CLOSE thPause.m_hThread", "WM_CLOSE 成功！", "GameLoop WM_QUIT!", "WM_DESTROY"};
  EXPECT_EQ(TraceLinesOf(wanted), wanted);
}

// A close during the ranking display is the normal close: the loop hands the game loop its quit.
TEST_F(ModalCloseTest, ACloseDuringTheRankingDisplayEndsTheProgram) {
  StartWaiting(true);
  EXPECT_FALSE(IsModalLoopActive());
  plat::SendMessage(hMain, plat::WM_CLOSE, 0, 0);
  PumpUntilClosed();
  EXPECT_TRUE(g_bLoopReturned.load());
  EXPECT_FALSE(thGame.HasThread());
  const Lines wanted = {"WM_CLOSE 成功！", "GameLoop WM_QUIT!", "WM_DESTROY"};
  EXPECT_EQ(TraceLinesOf(wanted), wanted);
}

}  // namespace
