#include "game/main_window_proc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "base/frame_timer.h"
#include "base/log_test_fixture.h"
#include "base/logs.h"
#include "base/main_window.h"
#include "base/user_messages.h"
#include "data/option_data.h"
#include "data/stage_data.h"
#include "dd/dd_device.h"
#include "dd/dd_window_link.h"
#include "dd/frame_output.h"
#include "game/scene_manager.h"
#include "modes/play_requests.h"
#include "platform/core/messages.h"
#include "platform/core/thread_context.h"
#include "platform/core/threads.h"
#include "platform/input/keyboard.h"
#include "platform/window/front_buffer.h"
#include "platform/ui/toolkit.h"
#include "sound/bgm.h"
#include "sound/sound_effects.h"
#include "stage/modal_loop.h"

namespace {

using Events = std::vector<std::string>;

// What the hooks and the test threads did, from any thread.
class cEventLog {
 public:
  void Add(const std::string& strEvent) {
    std::lock_guard lock(m_mutex);
    m_events.push_back(strEvent);
  }
  void Clear() {
    std::lock_guard lock(m_mutex);
    m_events.clear();
  }
  Events Get() const {
    std::lock_guard lock(m_mutex);
    return m_events;
  }

 private:
  mutable std::mutex m_mutex;
  Events m_events;
};

cEventLog g_Log;

// Waits (without a time limit of its own: the test's timeout stops a hang) until pred holds.
void WaitUntil(const std::function<bool()>& pred) {
  while (!pred()) std::this_thread::yield();
}

// A thread object's procedure: ends on WM_QUIT and records that it ended.
template <const char* kName>
unsigned NamedLoop(void*) {
  plat::MSG msg;
  while (plat::GetMessage(&msg, plat::NULL_HWND, 0, 0)) {
  }
  g_Log.Add(std::string(kName) + " ended");
  return 0;
}
constexpr char kGame[] = "thGame";
constexpr char kPause[] = "thPause";
constexpr char kRanking[] = "thRanking";
constexpr char kLoader[] = "thLoader";

// Polls with 1 ms sleeps, so that a suspension takes hold at once.
unsigned SleepingLoop(void*) {
  for (;;) {
    plat::MSG msg;
    if (plat::PeekMessage(&msg, plat::NULL_HWND, 0, 0, plat::PM_REMOVE) && msg.message == plat::WM_QUIT) return 0;
    plat::Sleep(1);
  }
}

// The game modes' side of the file requests: records each call and answers as set.
class cRecordingRequests : public cPlayRequests {
 public:
  int LoadStageOrReplay(const char* szPath) override {
    g_Log.Add("load " + FileName(szPath));
    return bFileOk ? 1 : 0;
  }
  int LoadReplayFile(const char* szPath) override {
    g_Log.Add("replay " + FileName(szPath));
    return bFileOk ? 1 : 0;
  }
  int AskReplaySavePath(char* szPath) override {
    g_Log.Add("ask");
    if (!bChosen) return 0;
    std::snprintf(szPath, plat::MAX_PATH, "%s", "C:\\x.rpl4_544");
    return 1;
  }
  int SaveReplayFile(int bPrevious, const char* szPath) override {
    g_Log.Add("save " + std::to_string(bPrevious) + " " + szPath);
    return bFileOk ? 1 : 0;
  }

  // What follows the last backslash or slash.
  static std::string FileName(const std::string& strPath) {
    const std::size_t n = strPath.find_last_of("\\/");
    return n == std::string::npos ? strPath : strPath.substr(n + 1);
  }

  bool bChosen = true;
  bool bFileOk = true;
};

class MainWindowTest : public logtest::LogFixture {
 protected:
  void SetUp() override {
    LogFixture::SetUp();
    PlayRequests().Install(&requests);
    m_bSavedBgmOption = g_OptionData.m_bBgm;
    g_OptionData.m_bBgm = 0;  // a music reset sets nothing up
    g_bDlgDone = 0;
    g_bDlgResult = 0;
    g_bNameDlgDone = 0;
    g_bAppActive = false;
    g_bFromEditor = false;
    hMain = plat::CreateWindowHandle(&MainWndProc);
    ASSERT_TRUE(hMain);
    g_hWnd = hMain;
    g_Log.Clear();
  }
  void TearDown() override {
    for (cThread* pThread : {&thGame, &thPause, &thRanking, &thLoader}) pThread->Exit();
    if (plat::IsWindow(hMain)) plat::DestroyWindow(hMain);
    plat::MSG msg;
    while (plat::PeekMessage(&msg, plat::NULL_HWND, 0, 0, plat::PM_REMOVE)) {
    }  // the quit of WM_DESTROY among them
    PlayRequests().Install(nullptr);
    g_OptionData.m_bBgm = m_bSavedBgmOption;
    LogFixture::TearDown();
  }

  // Takes what is posted to the main window without handling it: how many of them are msg.
  int TakeMain(plat::UINT msg) {
    int nCount = 0;
    plat::MSG m;
    while (plat::PeekMessage(&m, hMain, 0, 0, plat::PM_REMOVE)) nCount += m.message == msg;
    return nCount;
  }

  // As the game thread does: sends from another thread, while this one serves the window.
  plat::LRESULT SendFromOtherThread(plat::UINT msg, plat::WPARAM wParam = 0, plat::LPARAM lParam = 0) {
    std::atomic<bool> bDone{false};
    plat::LRESULT lResult = -1;
    std::thread sender([&] {
      lResult = plat::SendMessage(hMain, msg, wParam, lParam);
      bDone = true;
    });
    while (!bDone) {
      plat::MSG m;
      plat::PeekMessage(&m, plat::NULL_HWND, 0, 0, plat::PM_NOREMOVE);  // handles the send
    }
    sender.join();
    return lResult;
  }

  // The trace lines among `wanted`, in their order.
  Events TraceLinesOf(const Events& wanted) const {
    Events found;
    for (const std::string& line : logtest::SplitLines(TraceText())) {
      for (const std::string& w : wanted) {
        if (line == w) found.push_back(line);
      }
    }
    return found;
  }

  plat::HWND hMain;
  cRecordingRequests requests;

 private:
  int m_bSavedBgmOption = 1;
};

TEST_F(MainWindowTest, RequestsWithNothingChosenAreDoneAtOnce) {
  // The scripted responder: the name entry is confirmed, the file dialogs are cancelled.
  requests.bChosen = false;
  struct Case {
    plat::UINT msg;
    std::atomic<int>* pDone;
  };
  const Case cases[] = {{UM_NAMEENTRY, &g_bNameDlgDone},
                        {UM_OPENSTAGE, &g_bDlgDone},
                        {UM_OPENREPLAY, &g_bDlgDone},
                        {UM_SAVEREPLAY, &g_bDlgDone}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg);
    *c.pDone = 0;
    g_bDlgResult = 1;
    EXPECT_EQ(SendFromOtherThread(c.msg), 0);
    EXPECT_EQ(c.pDone->load(), 1);  // set before the send returned
    if (c.pDone == &g_bDlgDone) {
      EXPECT_EQ(g_bDlgResult.load(), 0);  // as if cancelled
    }
  }
  EXPECT_EQ(g_Log.Get(), (Events{"ask"}));
  // Without sound effects, music or a display, the requests do nothing and return.
  for (plat::UINT msg : {UM_PLAYSE, UM_PLAYBGM, UM_RESTORESURFACE, UM_RESETBGM, plat::WM_USER + 8}) {
    EXPECT_EQ(SendFromOtherThread(msg, 3, 4), 0);
  }
  EXPECT_EQ(TakeMain(plat::WM_CLOSE), 0);
  EXPECT_TRUE(boxes.Boxes().empty());
}

// The file requests: the dialog while the full-screen display shows GDI output, then the file,
// then the flags.
TEST_F(MainWindowTest, FileRequestsLoadOrSaveTheChosenFileAndOnlyAFailedStageCloses) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 0);
  ASSERT_TRUE(DDInit(0, hMain, 640, 480, 8, 0, 0, 1, 60, 0, nullptr, nullptr, 0));
  ASSERT_LT(DDGetCursorCount(), 0);
  const std::string strStage = temp.Os("s.stg4_000");
  const std::string strReplay = temp.Os("r.rpl4_544");
  temp.WriteFile("s.stg4_000", "x");
  temp.WriteFile("r.rpl4_544", "x");
  struct Case {
    plat::UINT msg;
    plat::WPARAM wParam;
    bool bChosen;
    bool bFileOk;
    Events expected;
  };
  const Case cases[] = {
      {UM_OPENSTAGE, 0, true, true, {"dialog gdi", "load s.stg4_000"}},
      {UM_OPENSTAGE, 0, true, false, {"dialog gdi", "load s.stg4_000"}},
      {UM_OPENSTAGE, 0, false, true, {"dialog gdi"}},
      {UM_OPENREPLAY, 0, true, true, {"dialog gdi", "replay r.rpl4_544"}},
      {UM_OPENREPLAY, 0, true, false, {"dialog gdi", "replay r.rpl4_544"}},
      {UM_OPENREPLAY, 0, false, true, {"dialog gdi"}},
      {UM_SAVEREPLAY, 0, true, true, {"ask", "save 0 C:\\x.rpl4_544"}},
      {UM_SAVEREPLAY, 2, true, false, {"ask", "save 1 C:\\x.rpl4_544"}},
      {UM_SAVEREPLAY, 1, false, true, {"ask"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.msg << " chosen " << c.bChosen << " file ok " << c.bFileOk);
    g_Log.Clear();
    g_StageData.m_strPath.clear();
    requests.bChosen = c.bChosen;
    requests.bFileOk = c.bFileOk;
    const plat::ui::ScopedResponder responder([&](plat::ui::DialogDriver& d) {
      ASSERT_EQ(d.Kind(), plat::ui::ModalKind::OpenFile) << d.BoxText();
      g_Log.Add(DDGetCursorCount() >= 0 ? "dialog gdi" : "dialog without gdi");
      if (c.bChosen) {
        d.Choose(c.msg == UM_OPENSTAGE ? strStage : strReplay);
      } else {
        d.Click(plat::IDCANCEL);
      }
    });
    g_bDlgDone = 0;
    SendFromOtherThread(c.msg, c.wParam);
    EXPECT_EQ(g_Log.Get(), c.expected);
    EXPECT_LT(DDGetCursorCount(), 0);  // the display is back
    EXPECT_EQ(g_bDlgDone.load(), 1);
    // A stage or replay file that fails to load, or a replay that fails to save, gives result 0
    // and closes nothing.
    EXPECT_EQ(g_bDlgResult.load(), c.bChosen && c.bFileOk ? 1 : 0);
    EXPECT_EQ(TakeMain(plat::WM_CLOSE), 0);
    // A replay that opened also becomes the stage record's path.
    const bool bReplayPath = c.msg == UM_OPENREPLAY && c.bChosen && c.bFileOk;
    EXPECT_EQ(cRecordingRequests::FileName(g_StageData.m_strPath), bReplayPath ? "r.rpl4_544" : "");
  }
  DDUnInit();
}

TEST_F(MainWindowTest, TheNameEntryRunsWithEveryThreadSuspended) {
  ASSERT_EQ(thGame.Start(SleepingLoop, nullptr), 1);
  ASSERT_EQ(thLoader.Start(SleepingLoop, nullptr), 1);
  const plat::DWORD nGame = thGame.m_nThreadId;
  const plat::DWORD nLoader = thLoader.m_nThreadId;
  const plat::ui::ScopedResponder responder([&](plat::ui::DialogDriver& d) {
    // Both threads stop at their next call into the platform layer.
    WaitUntil([&] { return plat::detail::CurrentWait(nGame) == plat::detail::WaitKind::Suspended; });
    WaitUntil([&] { return plat::detail::CurrentWait(nLoader) == plat::detail::WaitKind::Suspended; });
    g_Log.Add(g_bNameDlgDone.load() == 0 ? "dialog" : "dialog after done");
    d.Click(plat::IDOK);
  });
  plat::SendMessage(hMain, UM_NAMEENTRY, 0, 0);
  EXPECT_EQ(g_Log.Get(), (Events{"dialog"}));
  EXPECT_EQ(g_bNameDlgDone.load(), 1);
  WaitUntil([&] { return plat::detail::CurrentWait(nGame) != plat::detail::WaitKind::Suspended; });
  WaitUntil([&] { return plat::detail::CurrentWait(nLoader) != plat::detail::WaitKind::Suspended; });
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(MainWindowTest, EscapeAloneClosesTheWindow) {
  const std::pair<int, int> cases[] = {{plat::VK_ESCAPE, 1}, {'A', 0}, {plat::VK_RETURN, 0}, {plat::VK_F1, 0}};
  for (const auto& [vk, nCloses] : cases) {
    plat::SendMessage(hMain, plat::WM_KEYDOWN, static_cast<plat::WPARAM>(vk), 0);
    EXPECT_EQ(TakeMain(plat::WM_CLOSE), nCloses) << vk;
  }
  plat::SendMessage(hMain, plat::WM_KEYUP, plat::VK_ESCAPE, 0);
  EXPECT_EQ(TakeMain(plat::WM_CLOSE), 0);
}

TEST_F(MainWindowTest, ActivationAndThePaletteMessages) {
  plat::SendMessage(hMain, plat::WM_ACTIVATEAPP, 1, 0);
  EXPECT_TRUE(g_bAppActive.load());
  plat::SendMessage(hMain, plat::WM_ACTIVATEAPP, 0, 0);
  EXPECT_FALSE(g_bAppActive.load());

  // Without a DirectDraw display the palette messages do nothing.
  plat::SendMessage(hMain, 0x0311, hMain.id + 1000, 0);
  plat::SendMessage(hMain, 0x030F, 0, 0);  // WM_QUERYNEWPALETTE
  EXPECT_EQ(TakeMain(plat::WM_CLOSE), 0);
}

TEST_F(MainWindowTest, APaintUnderDirectDrawShowsTheBackBufferOnlyOnceTheGameHasStarted) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 0);
  ASSERT_TRUE(DDInit(0, hMain, 640, 480, 32, 0, 1, 1, 60, 0, nullptr, nullptr, 0));
  plat::window::ClearPresentedFrames();
  g_bGameStarted = false;
  plat::SendMessage(hMain, plat::WM_PAINT, 0, 0);
  EXPECT_EQ(plat::window::PresentedFrameSerial(), 0u);
  g_bGameStarted = true;
  plat::SendMessage(hMain, plat::WM_PAINT, 0, 0);
  g_bGameStarted = false;
  EXPECT_GT(plat::window::PresentedFrameSerial(), 0u);
  DDUnInit();
}

TEST_F(MainWindowTest, CloseEndsTheThreadsInOrderAndDestroysTheWindow) {
  TraceOn();
  g_bFromEditor = false;
  ASSERT_EQ(thGame.Start(NamedLoop<kGame>, nullptr), 1);
  ASSERT_EQ(thRanking.Start(NamedLoop<kRanking>, nullptr), 1);
  ASSERT_EQ(thLoader.Start(NamedLoop<kLoader>, nullptr), 1);
  plat::SendMessage(hMain, plat::WM_CLOSE, 0, 0);
  EXPECT_EQ(g_Log.Get(), (Events{"thLoader ended", "thRanking ended", "thGame ended"}));
  for (cThread* pThread : {&thGame, &thPause, &thRanking, &thLoader}) EXPECT_FALSE(pThread->HasThread());
  EXPECT_FALSE(plat::IsWindow(hMain));
  EXPECT_FALSE(g_hWnd.load());
  EXPECT_FALSE(g_MainWindow.m_hWnd);
  EXPECT_EQ(TraceLinesOf({"WM_CLOSE 成功！", "thPause.Exit()", "thGame.Exit()", "WM_DESTROY"}),
            (Events{"WM_CLOSE 成功！", "thPause.Exit()", "thGame.Exit()", "WM_DESTROY"}));
  plat::MSG msg;
  ASSERT_TRUE(plat::PeekMessage(&msg, plat::NULL_HWND, 0, 0, plat::PM_REMOVE));
  EXPECT_EQ(msg.message, plat::WM_QUIT);
  EXPECT_EQ(msg.wParam, 0u);
}

TEST_F(MainWindowTest, ACloseDuringANestedFrameLoopEndsOnlyThatLoop) {
  TraceOn();
  ASSERT_EQ(thGame.Start(NamedLoop<kGame>, nullptr), 1);
  std::atomic<int> bQuit{0};
  {
    const cModalLoopScope loop(bQuit);  // as a stage command's sub-loop on the game thread
    plat::SendMessage(hMain, plat::WM_CLOSE, 0, 0);
    EXPECT_TRUE(loop.EndRequested());
  }
  EXPECT_EQ(bQuit.load(), 1);
  EXPECT_TRUE(g_Log.Get().empty());
  EXPECT_TRUE(thGame.HasThread());
  EXPECT_TRUE(plat::IsWindow(hMain));
  // Stage play then posts WM_CLOSE again, which closes.
  plat::SendMessage(hMain, plat::WM_CLOSE, 0, 0);
  EXPECT_EQ(g_Log.Get(), (Events{"thGame ended"}));
  EXPECT_FALSE(plat::IsWindow(hMain));
  EXPECT_EQ(TraceLinesOf({"WM_CLOSE thPause.m_hThread", "WM_CLOSE 成功！"}),
            (Events{"WM_CLOSE thPause.m_hThread", "WM_CLOSE 成功！"}));
}

// A scene that counts its frames.
std::atomic<int> g_nSteps{0};
class cCountingScene : public cScene {
 public:
  void Run() override { ++g_nSteps; }
};

// A display whose lost surfaces cannot be restored: the step returns 0.
class cLostOutput : public cFrameOutput {
 public:
  bool IsPrimaryLost() override { return true; }
  bool Restore() override { return false; }
};

class GameLoopTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    g_nSteps = 0;
    g_nFrameRate = 0;  // no frame wait
    ResetFrameTimers();
    g_SceneManager.SetSceneFactory([](int nScene) { return nScene == 0 ? NewScene<cCountingScene>() : cNewScene{}; });
    g_SceneManager.m_nScene = 0;
  }
  void TearDown() override {
    thGame.Exit();
    g_bAppActive = false;
    FrameOutput().Install(nullptr);
    g_SceneManager.ReleaseScenes();
    g_SceneManager.SetSceneFactory(nullptr);
    MainWindowTest::TearDown();
  }
  bool IsIdle() const { return plat::detail::CurrentWait(thGame.m_nThreadId) == plat::detail::WaitKind::Sleep; }
};

TEST_F(GameLoopTest, StepsRunOnlyWhileTheApplicationIsActive) {
  TraceOn();
  ASSERT_EQ(StartLoopThread(thGame, GameLoop, nullptr), 1);
  WaitUntil([&] { return IsIdle(); });
  plat::Sleep(20);  // room for steps that must not come
  EXPECT_EQ(g_nSteps.load(), 0);

  plat::SendMessage(hMain, plat::WM_ACTIVATEAPP, 1, 0);
  WaitUntil([] { return g_nSteps.load() > 3; });

  plat::SendMessage(hMain, plat::WM_ACTIVATEAPP, 0, 0);
  WaitUntil([&] { return IsIdle(); });  // past the last step
  const int nSteps = g_nSteps.load();
  plat::Sleep(20);
  EXPECT_EQ(g_nSteps.load(), nSteps);

  thGame.Exit();
  EXPECT_EQ(TraceLinesOf({"GameLoop WM_QUIT!"}), (Events{"GameLoop WM_QUIT!"}));
  EXPECT_EQ(TakeMain(plat::WM_CLOSE), 0);
}

TEST_F(GameLoopTest, AStepThatCannotGoOnClosesTheGame) {
  cLostOutput output;
  FrameOutput().Install(&output);
  g_bAppActive = true;
  ASSERT_EQ(thGame.Start(GameLoop, nullptr), 1);
  thGame.WaitClose();
  EXPECT_EQ(g_nSteps.load(), 0);
  EXPECT_EQ(TakeMain(plat::WM_CLOSE), 1);
}

}  // namespace
