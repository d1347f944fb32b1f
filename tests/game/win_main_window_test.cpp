// The start, run and close of the player in the generated project: the window, focus, Escape,
// the single instance and the editor's notices.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>
#include "base/log_test_fixture.h"
#include "base/main_window.h"
#include "base/thread_object.h"
#include "platform/core/clock.h"
#include "platform/window/game_window.h"
#include "platform/window/window_events.h"
#include "platform/window/window_messages.h"
#include "player_fixture.h"

namespace gametest {
namespace {

using WinMainTest = PlayerTest;

TEST_F(WinMainTest, TheWindowRunsTheGameWhileActiveAndEscapeClosesInOrder) {
  CopyProject();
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
  // The 100 and the 740 (640 + 100) cancel down to half of the desktop's width minus 640, so the
  // client area is centred: a desktop 1920 wide gives (100 + 1920 - 740) / 2 = 640.
  EXPECT_EQ(x, (100 + desktop.right - 740) / 2);
  EXPECT_EQ(y, (100 + desktop.bottom - 580) / 2);

  // Losing the focus stops the steps.
  ASSERT_TRUE(plat::window::QueueFocusEvent(false));
  WaitUntil([] { return !g_bAppActive.load(); });
  // The flag can fall while a step is still under way. The count is read only once the game is
  // idle, or that last step would look like one taken without the focus.
  WaitUntil([&] { return IsGameIdle(); });
  const int nSteps = g_nSteps.load();
  plat::Sleep(30);  // room for steps that must not come
  EXPECT_EQ(g_nSteps.load(), nSteps);
  // Regaining it resumes them.
  WaitForSteps(nSteps);

  EXPECT_EQ(CloseWithEscape(), 0);
  EXPECT_FALSE(plat::window::HasGameWindow());
  EXPECT_FALSE(g_hWnd.load());
  EXPECT_FALSE(thGame.HasThread());
  // The same five lines are asked for and expected, so what this proves is their order, and that
  // each is logged once: the pause thread ends before the game loop sees its quit, and the window
  // is destroyed last.
  EXPECT_EQ(LinesOf("ZI_Radi.txt", {"WM_CLOSE 成功！", "thPause.Exit()", "GameLoop WM_QUIT!", "thGame.Exit()", "WM_DESTROY"}),
            (std::vector<std::string>{"WM_CLOSE 成功！", "thPause.Exit()", "GameLoop WM_QUIT!", "thGame.Exit()",
                                      "WM_DESTROY"}));
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(WinMainTest, ASecondStartIsRefusedWhileTheFirstRuns) {
  const std::string strBinary = QM_BINARY_DIR "/quillmoor";
  struct stat st{};
  // Without this check a missing program would go unnoticed at the exit status below, because env
  // also ends with a nonzero status when it cannot find its command.
  ASSERT_EQ(::stat(strBinary.c_str(), &st), 0) << "build the quillmoor target first";
  CopyProject();
  Start(SW_SHOWDEFAULT);
  WaitForSteps();

  const std::string strReport = logtest::ReadAll(scratch.Os("Report_Game.txt"));
  ASSERT_FALSE(strReport.empty());
  // Without a display the box goes to stderr.
  FILE* pipe = ::popen(("env -u DISPLAY -u WAYLAND_DISPLAY '" + strBinary + "' 2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string strOutput;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) strOutput += buffer;
  // The output has been read to its end before the wait, so the second copy cannot hang on a full
  // pipe. WEXITSTATUS means something only after a normal exit, hence the WIFEXITED check first.
  const int nStatus = ::pclose(pipe);
  ASSERT_TRUE(WIFEXITED(nStatus));
  EXPECT_NE(WEXITSTATUS(nStatus), 0);
  EXPECT_NE(strOutput.find(logtest::Utf8(u8"二重起動: 既に起動しています")), std::string::npos) << strOutput;
  EXPECT_TRUE(plat::window::HasGameWindow());  // the first one runs on
  EXPECT_EQ(logtest::ReadAll(scratch.Os("Report_Game.txt")), strReport) << "the running copy's report is kept";

  EXPECT_EQ(CloseWithEscape(), 0);
}

TEST_F(WinMainTest, AStartByTheEditorIsReportedAtTheStartAndAtTheEnd) {
  const cTestEditor editor;
  ASSERT_TRUE(editor.IsBound());
  CopyProject();
  Start(SW_SHOW);
  const auto start = editor.Next(true);
  ASSERT_TRUE(start);
  EXPECT_EQ(start->nCode, 1);
  EXPECT_EQ(start->nValue, 1);
  EXPECT_NE(start->nWindowId, 0u);
  WaitForSteps();
  EXPECT_FALSE(editor.Next(false));

  EXPECT_EQ(CloseWithEscape(), 0);
  const auto end = editor.Next(false);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->nCode, 0);
  EXPECT_EQ(end->nValue, 1);
  // The window is gone by now, yet the end notice must still carry the id from the start notice.
  EXPECT_EQ(end->nWindowId, start->nWindowId);
  EXPECT_FALSE(editor.Next(false));
}

TEST_F(WinMainTest, AFailedStartTellsTheEditorOnlyThatItFailed) {
  const cTestEditor editor;
  ASSERT_TRUE(editor.IsBound());
  Start(SW_SHOW);  // no data and no default folder
  EXPECT_NE(Join(), 0);
  const auto start = editor.Next(false);
  ASSERT_TRUE(start);
  EXPECT_EQ(start->nCode, 1);
  const auto end = editor.Next(false);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->nCode, 0);
  // The value tells the two ends apart: 0 after a failed start, 1 after a normal run.
  EXPECT_EQ(end->nValue, 0);
  EXPECT_FALSE(editor.Next(false));  // never a normal end as well
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"「data」フォルダの作成に失敗…\n「default」フォルダに問題がある可能性があります。"});
  EXPECT_FALSE(plat::window::HasGameWindow());
  EXPECT_EQ(g_nSteps.load(), 0);
}

TEST_F(WinMainTest, AStartWithoutTheEditorSendsNoNotice) {
  // The editor listens here too, so the silence checked at the end comes from the player. The
  // start differs from the reported one in its show command, SW_SHOWDEFAULT instead of SW_SHOW.
  const cTestEditor editor;
  ASSERT_TRUE(editor.IsBound());
  CopyProject();
  Start(SW_SHOWDEFAULT);
  WaitForSteps();
  ASSERT_TRUE(plat::window::QueueCloseEvent());  // the close box
  EXPECT_EQ(Join(), 0);
  EXPECT_FALSE(editor.Next(false));
}

}  // namespace
}  // namespace gametest
