/*
 * Turns the arguments into one command line and brings the game up in a fixed order: instance
 * lock, report file, window class, window, InitGame, loop thread. The calling thread then serves
 * messages until WM_QUIT while GameLoop runs on its own thread. Each exit of WinMain after the
 * lock is taken releases it explicitly, while the window and its class are removed by guard
 * objects.
 */
#include "game/win_main.h"

#include <cstdio>
#include <cstring>
#include "base/logs.h"
#include "base/main_window.h"
#include "base/message_box.h"
#include "base/paths.h"
#include "data/record.h"
#include "game/editor_link.h"
#include "game/game_init.h"
#include "game/main_window_proc.h"
#include "platform/core/messages.h"
#include "platform/core/single_instance.h"
#include "platform/fs/files.h"
#include "platform/text/sjis.h"
#include "platform/ui/toolkit.h"
#include "platform/ui/ui_types.h"
#include "platform/window/game_window.h"
#include "platform/window/window_events.h"
#include "platform/window/window_messages.h"

namespace {

constexpr int SW_SHOW = 5;
constexpr int SW_SHOWDEFAULT = 10;
constexpr const char* kProgramName = "quillmoor";
constexpr const char* kWindowClass = "Quillmoor";
constexpr plat::DWORD kMainWindowStyle = plat::WS_POPUP | plat::WS_CAPTION | plat::WS_SYSMENU | plat::WS_MINIMIZEBOX;
constexpr int kWindowX = 100;
constexpr int kWindowY = 100;

// The window class for the time of one run.
class cWindowClass {
 public:
  cWindowClass() : m_bRegistered(plat::window::RegisterGameWindowClass(kWindowClass, &MainWndProc)) {}
  ~cWindowClass() {
    if (m_bRegistered) plat::window::UnregisterGameWindowClass(kWindowClass);
  }
  cWindowClass(const cWindowClass&) = delete;
  cWindowClass& operator=(const cWindowClass&) = delete;
  bool IsRegistered() const { return m_bRegistered; }

 private:
  bool m_bRegistered;
};

// The main window once it exists, destroyed when the run is over whatever way it ends; the quit
// that its WM_DESTROY posts then is taken, so that it cannot end a later loop of this thread.
class cMainWindowGuard {
 public:
  cMainWindowGuard() = default;
  ~cMainWindowGuard() {
    // Without a window, because none was created or it is already destroyed, there is no quit to
    // wait for and the queue is left alone.
    if (!plat::window::HasGameWindow()) return;
    plat::window::DestroyGameWindow();
    plat::MSG msg;
    // Messages queued ahead of the quit are dropped with it; an empty queue ends the search.
    while (plat::PeekMessage(&msg, plat::NULL_HWND, 0, 0, plat::PM_REMOVE)) {
      if (msg.message == plat::WM_QUIT) break;
    }
  }
  cMainWindowGuard(const cMainWindowGuard&) = delete;
  cMainWindowGuard& operator=(const cMainWindowGuard&) = delete;
};

bool CreateMainWindow() {
  // Must come before the creation, which takes its outer size from m_rcOuter.
  g_MainWindow.SetGeometry(plat::window::kClientWidth, plat::window::kClientHeight, 100, 100,
                           plat::window::kClientWidth, plat::window::kClientHeight, kMainWindowStyle, 0, 0, 0, 0);
  const plat::HWND hWnd =
      plat::window::CreateGameWindowHandle(kWindowClass, "", kMainWindowStyle, kWindowX, kWindowY,
                                           g_MainWindow.m_rcOuter.Width(), g_MainWindow.m_rcOuter.Height());
  return static_cast<bool>(hWnd);
}

// Until WM_QUIT; its exit code. While the application is inactive the thread sleeps between
// messages and window events.
int RunMessageLoop() {
  for (;;) {
    plat::window::PumpGameWindow();
    plat::MSG msg;
    if (plat::PeekMessage(&msg, plat::NULL_HWND, 0, 0, plat::PM_REMOVE)) {
      if (msg.message == plat::WM_QUIT) return static_cast<int>(msg.wParam);
      plat::TranslateMessage(&msg);
      plat::DispatchMessage(&msg);
    } else if (!g_bAppActive) {
      plat::window::WaitMessageOrWindowEvent();
    } else {
      // While the application is active the loop does not block: Sleep(0) only yields, and the
      // queue is looked at again at once.
      plat::Sleep(0);
    }
  }
}

// A start that failed: its report line, when one was written, on stderr.
int FailedStart() {
  const std::string strLine = LastReportLine();
  std::fprintf(stderr, "%s: the start failed%s%s\n", kProgramName, strLine.empty() ? "" : ": ",
               plat::SjisToUtf8Lossy(strLine).c_str());
  std::fflush(stderr);
  return 1;
}

}  // namespace

int WinMain(const std::string& strCmdLine, int nCmdShow) {
  SetDebugLog(0, "ZI_Radi.txt");
  // A refused second copy changes no file: the running copy's report stays as it is.
  plat::InstanceLock mutex("ゲーム");
  if (mutex.AlreadyExists()) {
    // The message box is needed here long before InitGame runs, so the toolkit is started for it
    // alone.
    plat::ui::InitDialogToolkit(true);
    ShowMessageBox("既に起動しています", "二重起動", MB_OK);
    mutex.Release();
    return 1;
  }
  char szReport[plat::MAX_PATH] = "Report_Game.txt";
  // Made absolute so that a later change of the current folder does not matter to the report.
  MakeAbsolutePath(szReport);
  if (!SetLogFile(szReport)) {
    std::fprintf(stderr, "%s: the start failed: the report \"%s\" cannot be created\n", kProgramName,
                 plat::SjisToUtf8Lossy(szReport).c_str());
    mutex.Release();
    return 1;
  }
  WriteLog("App : ver %s", kDataVersionText);
  WriteSystemReport();
  // FailedStart prints the last report line as the reason; without this a line of the system
  // report could be shown as one.
  ForgetLastReportLine();

  g_bFromEditor = nCmdShow == SW_SHOW;

  // Declared before the window guard and so destroyed after it: a window class can be unregistered
  // only when its windows are gone.
  const cWindowClass windowClass;
  if (!windowClass.IsRegistered()) {
    mutex.Release();
    return FailedStart();
  }
  cMainWindowGuard window;
  if (!CreateMainWindow()) {
    ErrorBox("ウインドウが生成出来ません！");
    mutex.Release();
    return FailedStart();
  }
  g_MainWindow.CenterOnDesktop();
  if (g_bFromEditor) NotifyEditorStart();

  bool bStarted = InitGame(strCmdLine, nCmdShow);
  if (bStarted) {
    // Set before the thread starts, so that GameLoop finds it true from its first moment, and
    // taken back when the thread cannot be started.
    g_bGameStarted = true;
    bStarted = StartLoopThread(thGame, GameLoop, nullptr) != 0;
    if (!bStarted) g_bGameStarted = false;
  }
  if (!bStarted) {
    // Reached after a failed InitGame as well as after a failed thread start, so UnInitGame has to
    // cope with a start that got only part of the way.
    UnInitGame();
    mutex.Release();
    if (g_bFromEditor) NotifyEditorEnd(0);
    return FailedStart();
  }

  const int nExitCode = RunMessageLoop();
  // Nothing answers other threads' requests to this thread from now on.
  plat::AbandonSends(plat::GetCurrentThreadId());
  // Comes after the sends are abandoned: a game thread waiting in one, such as PresentFrame's
  // UM_RESTORESURFACE, would get no answer while the game is taken down.
  UnInitGame();
  mutex.Release();
  return nExitCode;
}

int RunPlayer(int argc, char** argv) {
  std::string strCmdLine;
  int nCmdShow = SW_SHOWDEFAULT;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--from-editor") == 0) {
      nCmdShow = SW_SHOW;
      continue;
    }
    const auto arg = plat::FromOsPath(argv[i]);
    // One unusable argument ends the program before WinMain, so neither the lock nor the report
    // file is touched.
    if (!arg) {
      ShowMessageBox("A file name on the command line cannot be used: it holds a backslash or a "
                     "character that Shift-JIS cannot write.",
                     kProgramName, MB_OK);
      return 1;
    }
    // The arguments are joined by single spaces without quotes: "a/b" and "c" become "a\b c". The
    // editor option is left out.
    if (!strCmdLine.empty()) strCmdLine += ' ';
    strCmdLine += *arg;
  }
  return WinMain(strCmdLine, nCmdShow);
}
