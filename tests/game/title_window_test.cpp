// The whole player on the generated project opens on the title; its menu answers the keys, and
// the options and the challenge select are reached from it and left again.
#include <gtest/gtest.h>

#include "game/scene_manager.h"
#include "platform/core/threads.h"
#include "platform/input/keyboard.h"
#include "platform/window/window_events.h"
#include "player_fixture.h"
#include "scene/scene.h"

namespace gametest {
namespace {

class TitleWindowTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    CopyProject();
    g_SceneManager.SetSceneFactory(nullptr);  // the game's own scenes
    m_nTitleChoice = g_nTitleChoice;
    g_nTitleChoice = 0;  // as at program start: the cursor on the first row
  }
  void TearDown() override {
    PlayerTest::TearDown();
    g_nTitleChoice = m_nTitleChoice;
  }

  // Until nScene is current and its menu (state 1) answers the keys; the focus given again and
  // again, as a window without a window manager may not get it.
  // A failure after about 30 seconds (a menu that never came).
  void WaitForMenu(int nScene) {
    int nState = -2;
    for (int nRound = 0; nRound < 30000; ++nRound) {
      if (g_SceneManager.m_nScene == nScene) {
        const cScene* pScene = g_SceneManager.GetScene(nScene);
        nState = pScene ? pScene->m_nState : -2;
        if (nState == 1) {
          plat::Sleep(100);  // a few frames more: a menu may set itself up on its first frames
          return;
        }
      }
      if (nRound % 100 == 0) plat::window::QueueFocusEvent(true);
      plat::Sleep(1);
    }
    const cScene* pCurrent = g_SceneManager.GetScene(g_SceneManager.m_nScene);
    FAIL() << "scene " << g_SceneManager.m_nScene << " in state " << (pCurrent ? pCurrent->m_nState : -2)
           << " step " << (pCurrent ? pCurrent->m_nStep : -2) << " (waiting for " << nScene << ")";
  }
  // The key held for a few frames, then released for a few.
  static void Tap(int nVirtualKey) {
    ASSERT_TRUE(plat::window::QueueKeyEvent(nVirtualKey, true));
    plat::Sleep(60);
    ASSERT_TRUE(plat::window::QueueKeyEvent(nVirtualKey, false));
    plat::Sleep(60);
  }

  int m_nTitleChoice = 0;
};

TEST_F(TitleWindowTest, TheMenuLeadsToOptionsAndChallengeAndBack) {
  Start(SW_SHOWDEFAULT);
  ASSERT_NO_FATAL_FAILURE(WaitForMenu(SCENE_TITLE));
  // Up from the first row wraps to the last, once more is the options row.
  Tap(plat::VK_UP);
  Tap(plat::VK_UP);
  Tap('Z');
  ASSERT_NO_FATAL_FAILURE(WaitForMenu(SCENE_OPTION));
  Tap('X');
  ASSERT_NO_FATAL_FAILURE(WaitForMenu(SCENE_TITLE));
  EXPECT_EQ(g_nTitleChoice, kTitleChoiceOptions);
  // From the options row down past the end to the challenge row.
  for (int i = 0; i < 4; ++i) Tap(plat::VK_DOWN);
  Tap('Z');
  ASSERT_NO_FATAL_FAILURE(WaitForMenu(SCENE_CHALLENGE_SELECT));
  EXPECT_EQ(g_nPlayMode, PLAYMODE_CHALLENGE);
  Tap('X');
  ASSERT_NO_FATAL_FAILURE(WaitForMenu(SCENE_TITLE));
  EXPECT_EQ(CloseWithEscape(), 0);
}

}  // namespace
}  // namespace gametest
