// The whole start, run and close of the player with its real window (under Xvfb): WinMain runs on
// a thread of the test, as the main thread of the program; the test acts through the window's
// event queue, as the user would.
#include "app/game/win_main.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include "app/logs.h"
#include "app/main_window.h"
#include "app/message_box.h"
#include "app/scene.h"
#include "app/thread_object.h"
#include "app/log_test_fixture.h"
#include "platform/core/messages.h"
#include "platform/core/thread_context.h"
#include "platform/core/threads.h"
#include "platform/input/keyboard.h"
#include "platform/ipc/editor_socket.h"
#include "platform/window/game_window.h"
#include "platform/window/window_events.h"
#include "platform/window/window_messages.h"
#include "app/scratch_folder.h"

namespace {

constexpr int SW_SHOW = 5;
constexpr int SW_SHOWDEFAULT = 10;

std::atomic<int> g_nSteps{0};

// The first scene: counts the frames; the first one switches the trace log on.
class cCountingScene : public cScene {
 public:
  void Run() override {
    if (g_nSteps.fetch_add(1) == 0) SetDebugLog(1, "ZI_Radi.txt");
  }
};

void WaitUntil(const std::function<bool()>& pred) {
  while (!pred()) std::this_thread::yield();
}

// The editor: a datagram socket where the player sends its notices.
class cTestEditor {
 public:
  cTestEditor() : m_fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    const std::string strPath = plat::ipc::EditorSocketPath("Quillmoor", logtest::Utf8(u8"クイルムーア"));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, strPath.c_str(), sizeof addr.sun_path - 1);
    m_bBound = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~cTestEditor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  cTestEditor(const cTestEditor&) = delete;
  cTestEditor& operator=(const cTestEditor&) = delete;
  bool IsBound() const { return m_bBound; }

  // The next notice, waiting for it (the test's timeout stops a hang); none with bWait false and
  // nothing queued.
  std::optional<plat::ipc::EditorNotice> Next(bool bWait) const {
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, bWait ? -1 : 0) != 1) return std::nullopt;
    unsigned char buffer[64];
    const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
    plat::ipc::EditorNotice notice;
    if (n < 0 || !plat::ipc::DecodeEditorNotice(buffer, static_cast<std::size_t>(n), &notice)) return std::nullopt;
    return notice;
  }

 private:
  int m_fd;
  bool m_bBound = false;
};

class WinMainTest : public apptest::InScratchFolder {
 protected:
  void SetUp() override {
    InScratchFolder::SetUp();
    ::setenv("SDL_RENDER_DRIVER", "software", 0);
    ::setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    if (const char* szOld = std::getenv("XDG_RUNTIME_DIR")) m_strOldRuntime = szOld;
    ::setenv("XDG_RUNTIME_DIR", scratch.Path().c_str(), 1);  // the instance lock and the editor's socket
    m_boxes.emplace(boxes);
    g_nSteps = 0;
    g_nFrameRate = 60;
    g_SceneManager.m_nScene = 0;
    SetSceneCreator(0, [] { return NewScene<cCountingScene>(); });
  }
  void TearDown() override {
    if (m_main.joinable()) {  // a failed test: close the program as the user would
      plat::window::QueueCloseEvent();
      plat::PostMessage(g_hWnd.load(), plat::WM_CLOSE, 0, 0);
      m_main.join();
    }
    SetDebugLog(0, "");
    SetSceneCreator(0, {});
    g_SceneManager.ReleaseScenes();
    g_bGameStarted = false;
    g_bAppActive = false;
    g_bFromEditor = false;
    m_boxes.reset();
    if (m_strOldRuntime) {
      ::setenv("XDG_RUNTIME_DIR", m_strOldRuntime->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    InScratchFolder::TearDown();
  }

  // The program's main thread.
  void Start(int nCmdShow) {
    m_main = std::thread([this, nCmdShow] { m_nExitCode = WinMain("", nCmdShow); });
  }
  int Join() {
    m_main.join();
    return m_nExitCode;
  }
  // Until the game thread has stepped more than nSteps times. The focus is given again and again:
  // without a window manager the window may never get it, and the windows of tests running beside
  // this one on the same display may take it.
  void WaitForSteps(int nSteps = 0) {
    WaitUntil([] { return static_cast<bool>(g_hWnd.load()); });
    for (int nRound = 0; g_nSteps.load() <= nSteps; ++nRound) {
      if (nRound % 100 == 0) plat::window::QueueFocusEvent(true);
      plat::Sleep(1);
    }
  }
  bool IsGameIdle() const {
    return plat::detail::CurrentWait(thGame.m_nThreadId) == plat::detail::WaitKind::Sleep;
  }
  std::vector<std::string> TraceLinesOf(const std::vector<std::string>& wanted) const {
    std::vector<std::string> found;
    for (const std::string& line : scratch.ReadLines("ZI_Radi.txt")) {
      for (const std::string& w : wanted) {
        if (line == w) found.push_back(line);
      }
    }
    return found;
  }

  cRecordingBoxService boxes;

 private:
  std::thread m_main;
  int m_nExitCode = -1;
  std::optional<cScopedBoxService> m_boxes;
  std::optional<std::string> m_strOldRuntime;
};

TEST_F(WinMainTest, TheWindowRunsTheGameWhileActiveAndEscapeClosesInOrder) {
  scratch.MakeFolder("default");
  Start(SW_SHOWDEFAULT);
  WaitForSteps();

  int w = 0, h = 0;
  plat::window::GetClientSize(&w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  plat::RECT desktop;
  ASSERT_TRUE(plat::window::GetDesktopRect(&desktop));
  int x = 0, y = 0;
  plat::window::GetClientOrigin(&x, &y);
  EXPECT_EQ(x, (100 + desktop.right - 740) / 2);
  EXPECT_EQ(y, (100 + desktop.bottom - 580) / 2);

  // Losing the focus stops the steps.
  ASSERT_TRUE(plat::window::QueueFocusEvent(false));
  WaitUntil([] { return !g_bAppActive.load(); });
  WaitUntil([&] { return IsGameIdle(); });
  const int nSteps = g_nSteps.load();
  plat::Sleep(30);  // room for steps that must not come
  EXPECT_EQ(g_nSteps.load(), nSteps);
  // Regaining it resumes them.
  WaitForSteps(nSteps);

  ASSERT_TRUE(plat::window::QueueKeyEvent(plat::VK_ESCAPE, true));
  EXPECT_EQ(Join(), 0);
  EXPECT_FALSE(plat::window::HasGameWindow());
  EXPECT_FALSE(g_hWnd.load());
  EXPECT_FALSE(thGame.HasThread());
  EXPECT_EQ(TraceLinesOf({"WM_CLOSE 成功！", "thPause.Exit()", "GameLoop WM_QUIT!", "thGame.Exit()", "WM_DESTROY"}),
            (std::vector<std::string>{"WM_CLOSE 成功！", "thPause.Exit()", "GameLoop WM_QUIT!", "thGame.Exit()",
                                      "WM_DESTROY"}));
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(WinMainTest, ASecondStartIsRefusedWhileTheFirstRuns) {
  const std::string strBinary = QM_BINARY_DIR "/quillmoor";
  struct stat st{};
  ASSERT_EQ(::stat(strBinary.c_str(), &st), 0) << "build the quillmoor target first";
  scratch.MakeFolder("default");
  Start(SW_SHOWDEFAULT);
  WaitForSteps();

  FILE* pipe = ::popen(("'" + strBinary + "' 2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string strOutput;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) strOutput += buffer;
  const int nStatus = ::pclose(pipe);
  ASSERT_TRUE(WIFEXITED(nStatus));
  EXPECT_EQ(WEXITSTATUS(nStatus), 0);
  EXPECT_NE(strOutput.find(logtest::Utf8(u8"二重起動: 既に起動しています")), std::string::npos) << strOutput;
  EXPECT_TRUE(plat::window::HasGameWindow());  // the first one runs on

  ASSERT_TRUE(plat::window::QueueKeyEvent(plat::VK_ESCAPE, true));
  EXPECT_EQ(Join(), 0);
}

TEST_F(WinMainTest, AStartByTheEditorIsReportedAtTheStartAndAtTheEnd) {
  const cTestEditor editor;
  ASSERT_TRUE(editor.IsBound());
  scratch.MakeFolder("default");
  Start(SW_SHOW);
  const auto start = editor.Next(true);
  ASSERT_TRUE(start);
  EXPECT_EQ(start->nCode, 1);
  EXPECT_EQ(start->nValue, 1);
  EXPECT_NE(start->nWindowId, 0u);
  WaitForSteps();
  EXPECT_FALSE(editor.Next(false));

  ASSERT_TRUE(plat::window::QueueKeyEvent(plat::VK_ESCAPE, true));
  EXPECT_EQ(Join(), 0);
  const auto end = editor.Next(false);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->nCode, 0);
  EXPECT_EQ(end->nValue, 1);
  EXPECT_EQ(end->nWindowId, start->nWindowId);
  EXPECT_FALSE(editor.Next(false));
}

TEST_F(WinMainTest, AFailedStartTellsTheEditorOnlyThatItFailed) {
  const cTestEditor editor;
  ASSERT_TRUE(editor.IsBound());
  Start(SW_SHOW);  // no data and no default folder
  EXPECT_EQ(Join(), 0);
  const auto start = editor.Next(false);
  ASSERT_TRUE(start);
  EXPECT_EQ(start->nCode, 1);
  const auto end = editor.Next(false);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->nCode, 0);
  EXPECT_EQ(end->nValue, 0);
  EXPECT_FALSE(editor.Next(false));  // never a normal end as well
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].strText,
            "No game project in " + scratch.Path() + ": it has no data or default folder.");
  EXPECT_FALSE(plat::window::HasGameWindow());
  EXPECT_EQ(g_nSteps.load(), 0);
}

TEST_F(WinMainTest, AStartWithoutTheEditorSendsNoNotice) {
  const cTestEditor editor;
  ASSERT_TRUE(editor.IsBound());
  scratch.MakeFolder("data");
  Start(SW_SHOWDEFAULT);
  WaitForSteps();
  ASSERT_TRUE(plat::window::QueueCloseEvent());  // the close box
  EXPECT_EQ(Join(), 0);
  EXPECT_FALSE(editor.Next(false));
}

}  // namespace
