/*
 * Runs the whole program on a second thread and steers it from the test thread. SetUp puts the
 * dialogs, the message boxes and the runtime folder under the test's control; Start then runs
 * WinMain, and the waits poll atomics such as g_nSteps and m_bEnded. Input goes through the
 * window's event queue, and the exit code is read after the join. TearDown first ends a program
 * that still runs, then resets the globals for the next test.
 */
#include "player_fixture.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include "base/log_test_fixture.h"
#include "base/logs.h"
#include "base/main_window.h"
#include "base/thread_object.h"
#include "game/win_main.h"
#include "platform/core/messages.h"
#include "platform/core/thread_context.h"
#include "platform/core/threads.h"
#include "platform/input/keyboard.h"
#include "platform/ui/toolkit.h"
#include "platform/window/game_window.h"
#include "platform/window/window_events.h"
#include "project_fixture.h"
#include "game/scene_manager.h"

namespace gametest {

std::atomic<int> g_nSteps{0};

namespace {

// The first scene: counts the frames; the first one switches the trace log on.
class cCountingScene : public cScene {
 public:
  void Run() override {
    // fetch_add returns the old count, so the log opens on the frame that finds 0; SetUp zeroes
    // the counter for each test.
    if (g_nSteps.fetch_add(1) == 0) SetDebugLog(1, "ZI_Radi.txt");
  }
};

// The scene ids that have a counting scene.
std::array<std::atomic<bool>, kSceneCount> g_bCounting{};

}  // namespace

void CountFramesIn(int nScene) {
  // Calls add up: ids flagged earlier stay flagged until TearDown. at() throws on an id out of
  // range, while the factory tests the range itself and answers an unflagged id with an empty
  // cNewScene.
  g_bCounting.at(static_cast<std::size_t>(nScene)) = true;
  g_SceneManager.SetSceneFactory([](int nId) {
    const bool bCounting = nId >= 0 && nId < kSceneCount && g_bCounting[static_cast<std::size_t>(nId)];
    return bCounting ? NewScene<cCountingScene>() : cNewScene{};
  });
}

// There is no time limit, so a predicate that waits for the program should also accept its end.
void WaitUntil(const std::function<bool()>& pred) {
  while (!pred()) std::this_thread::yield();
}

cTestEditor::cTestEditor() : m_fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
  const std::string strPath = plat::ipc::EditorSocketPath("Quillmoor", logtest::Utf8(u8"クイルムーア"));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The copy stops one byte short of the zeroed array, so the path stays terminated.
  std::strncpy(addr.sun_path, strPath.c_str(), sizeof addr.sun_path - 1);
  m_bBound = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
}

cTestEditor::~cTestEditor() {
  if (m_fd >= 0) ::close(m_fd);
}

std::optional<plat::ipc::EditorNotice> cTestEditor::Next(bool bWait) const {
  pollfd p{m_fd, POLLIN, 0};
  // A timeout of -1 blocks and 0 returns at once. IsBound must hold before a waiting call, as poll
  // ignores a negative descriptor.
  if (::poll(&p, 1, bWait ? -1 : 0) != 1) return std::nullopt;
  unsigned char buffer[64];
  const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
  plat::ipc::EditorNotice notice;
  if (n < 0 || !plat::ipc::DecodeEditorNotice(buffer, static_cast<std::size_t>(n), &notice)) return std::nullopt;
  return notice;
}

void PlayerTest::SetUp() {
  InScratchFolder::SetUp();
  // Dialogs are answered by the scripted responder, boxes recorded.
  plat::ui::InitDialogToolkit(false);
  ::setenv("SDL_RENDER_DRIVER", "software", 0);
  ::setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
  // Kept as an optional, so TearDown can tell a variable that was unset from one that was empty.
  if (const char* szOld = std::getenv("XDG_RUNTIME_DIR")) m_strOldRuntime = szOld;
  ::setenv("XDG_RUNTIME_DIR", scratch.Path().c_str(), 1);  // the instance lock and the editor's socket
  m_boxes.emplace(boxes);
  g_nSteps = 0;
  g_SceneManager.m_nScene = 0;
  CountFramesIn(0);
}

void PlayerTest::TearDown() {
  // Destroying a joinable std::thread would terminate the test program, so the join comes first;
  // the resets below then no longer race with WinMain.
  if (m_main.joinable()) {  // a failed test: close the program as the user would
    plat::window::QueueCloseEvent();
    plat::PostMessage(g_hWnd.load(), plat::WM_CLOSE, 0, 0);
    m_main.join();
  }
  SetDebugLog(0, "");
  for (std::atomic<bool>& bCounting : g_bCounting) bCounting = false;
  g_SceneManager.SetSceneFactory(nullptr);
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

void PlayerTest::CopyProject() { ASSERT_TRUE(CopyProjectInto(scratch.Path())) << "make-project failed"; }

void PlayerTest::Start(int nCmdShow, const std::string& strCmdLine) {
  // Cleared before the thread exists, so a wait cannot see the end of an earlier run.
  m_bEnded = false;
  m_main = std::thread([this, nCmdShow, strCmdLine] {
    plat::ui::AdoptDialogThread();  // this thread is the program's main thread
    m_nExitCode = WinMain(strCmdLine, nCmdShow);
    m_bEnded = true;
  });
}

int PlayerTest::Join() {
  m_main.join();
  return m_nExitCode;
}

void PlayerTest::WaitForSteps(int nSteps) {
  // A program that ends without a window also stops this wait, and the assertion in the loop then
  // reports it.
  WaitUntil([this] { return g_hWnd.load() || m_bEnded.load(); });
  // The comparison is <=, so nSteps = 0 waits for one frame and nSteps = 5 for six.
  for (int nRound = 0; g_nSteps.load() <= nSteps; ++nRound) {
    ASSERT_FALSE(m_bEnded.load()) << "the program ended before its frames; boxes: " << boxes.Boxes().size();
    if (nRound % 100 == 0) plat::window::QueueFocusEvent(true);
    plat::Sleep(1);
  }
}

int PlayerTest::CloseWithEscape() {
  EXPECT_TRUE(plat::window::QueueKeyEvent(plat::VK_ESCAPE, true));
  return Join();
}

bool PlayerTest::IsGameIdle() const {
  return plat::detail::CurrentWait(thGame.m_nThreadId) == plat::detail::WaitKind::Sleep;
}

std::vector<std::string> PlayerTest::LinesOf(const std::string& strLog, const std::vector<std::string>& wanted) const {
  // The result follows the order of the log, not of wanted; a text listed twice in wanted yields
  // its line twice.
  std::vector<std::string> found;
  for (const std::string& line : scratch.ReadLines(strLog)) {
    for (const std::string& w : wanted) {
      if (line == w) found.push_back(line);
    }
  }
  return found;
}

std::vector<std::string> PlayerTest::BoxTexts() const {
  std::vector<std::string> texts;
  for (const auto& box : boxes.Boxes()) texts.push_back(box.strText);
  return texts;
}

void PlayerTest::WriteSystemIni(const std::string& strBody) const {
  // strBody needs its own final line break, as Exit is appended directly.
  std::ofstream(scratch.Os("System.ini"), std::ios::binary) << strBody << "Exit\n";
}

}  // namespace gametest
