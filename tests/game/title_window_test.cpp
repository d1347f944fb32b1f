// The whole player on the generated project opens on the title; its menu answers the keys, and
// the options and the challenge select are reached from it and left again.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "game/scene_manager.h"
#include "platform/core/threads.h"
#include "platform/input/keyboard.h"
#include "platform/window/window_events.h"
#include "player_fixture.h"
#include "scene/scene.h"

namespace gametest {
namespace {

// What the game thread shows the test thread after each frame: the scene id and its state.
std::atomic<int> g_nShownScene{-1};
std::atomic<int> g_nShownState{-2};
std::atomic<int> g_nShownFrames{0};

// A scene of the game that publishes its id and state after each of its frames.
class cPublishingScene : public cScene {
 public:
  cPublishingScene(int nId, std::unique_ptr<cScene> pScene) : m_nId(nId), m_pScene(std::move(pScene)) {}
  void Run() override {
    m_pScene->Run();
    g_nShownState = m_pScene->m_nState;
    g_nShownScene = m_nId;
    ++g_nShownFrames;
  }

 private:
  int m_nId;
  std::unique_ptr<cScene> m_pScene;
};

cNewScene CreatePublishingScene(int nId) {
  cNewScene created = CreateGameScene(nId);
  if (created.pScene) created.pScene = std::make_unique<cPublishingScene>(nId, std::move(created.pScene));
  return created;
}

class TitleWindowTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    CopyProject();
    g_SceneManager.SetSceneFactory(CreatePublishingScene);  // the game's own scenes
    g_nShownScene = -1;
    g_nShownState = -2;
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
    for (int nRound = 0; nRound < 30000; ++nRound) {
      if (g_nShownScene == nScene && g_nShownState == 1) {
        plat::Sleep(100);  // a few frames more: a menu may set itself up on its first frames
        return;
      }
      if (nRound % 100 == 0) plat::window::QueueFocusEvent(true);
      plat::Sleep(1);
    }
    FAIL() << "scene " << g_nShownScene << " in state " << g_nShownState << " (waiting for " << nScene << ")";
  }
  // The key held for a few frames, then released for a few (however slowly the frames come).
  static void Tap(int nVirtualKey) {
    ASSERT_TRUE(plat::window::QueueKeyEvent(nVirtualKey, true));
    WaitFrames(3);
    ASSERT_TRUE(plat::window::QueueKeyEvent(nVirtualKey, false));
    WaitFrames(3);
  }
  static void WaitFrames(int n) {
    const int nUntil = g_nShownFrames + n;
    for (int nRound = 0; nRound < 10000 && g_nShownFrames < nUntil; ++nRound) plat::Sleep(1);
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
