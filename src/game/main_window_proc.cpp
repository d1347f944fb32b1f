#include "game/main_window_proc.h"

#include "base/logs.h"
#include "base/main_window.h"
#include "base/user_messages.h"
#include "data/progress_data.h"
#include "data/stage_data.h"
#include "dd/dd_device.h"
#include "dd/dd_frame_output.h"
#include "dd/dd_restore.h"
#include "dd/dd_types.h"
#include "game/editor_link.h"
#include "game/game_init.h"
#include "game/scene_manager.h"
#include "modes/play_requests.h"
#include <new>

#include "platform/core/messages.h"
#include "platform/input/keyboard.h"
#include "platform/ui/ui_types.h"
#include "platform/window/game_window.h"
#include "platform/window/window_messages.h"
#include "sound/bgm.h"
#include "sound/sound_requests.h"
#include "stage/modal_loop.h"
#include "ui/file_dialogs.h"
#include "ui/name_dialog.h"

namespace {

constexpr plat::UINT kQueryNewPalette = 0x030F;
constexpr plat::UINT kPaletteChanged = 0x0311;

cPlayRequests& Requests() { return PlayRequests().Get(); }

bool IsDirectDraw() { return static_cast<bool>(g_lpDD); }

// WM_PAINT under DirectDraw: the back buffer into the window.
void Repaint() {
  if (IsDirectDraw() && g_PrimarySurface.lpDDS) DDFrameOutput().RepaintWindow();
}

// WM_QUERYNEWPALETTE under DirectDraw.
void RealizePalette() {
  if (IsDirectDraw() && g_PrimarySurface.lpDDS && g_lpDDPalette) {
    g_PrimarySurface.lpDDS->lpDDSurface->SetPalette(g_lpDDPalette);
  }
}

// The current and the previous scene are the world map and its menu, either way.
bool IsWorldMapPair() {
  const int nScene = g_SceneManager.m_nScene;
  const int nPrev = g_SceneManager.m_nPrevScene;
  return (nScene == SCENE_WORLDMAP && nPrev == SCENE_WORLDMAP_MENU) ||
         (nScene == SCENE_WORLDMAP_MENU && nPrev == SCENE_WORLDMAP);
}

// Creates, runs and deletes the name-entry dialog; 0 when it cannot be created.
int RunNameDialog() {
  try {
    cNameDialog dialog(&g_MainWindow, &g_WindowGroup, g_bWindowed != 0);
    dialog.DoModal(0);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

void PostClose() { plat::PostMessage(g_hWnd.load(), plat::WM_CLOSE, 0, 0); }

// The game window goes with its SDL window; any other window is the core's alone.
void DestroyMainWindow(plat::HWND hWnd) {
  if (plat::window::IsGameWindowHandle(hWnd)) {
    plat::window::DestroyGameWindow();
  } else {
    plat::DestroyWindow(hWnd);
  }
}

}  // namespace

cMainWindow::cMainWindow() { m_pfnProc = &MainWndProc; }

int cMainWindow::ProcessMessage(plat::HWND hWnd, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) {
  const int nHandled = cWindow::ProcessMessage(hWnd, msg, wParam, lParam);
  if (msg == plat::WM_CREATE) OnCreate();
  return nHandled;
}

plat::LRESULT cMainWindow::WindowProc(plat::HWND hWnd, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) {
  // Written only when it changes: the game thread reads the handle for its requests.
  if (!(m_hWnd == hWnd)) m_hWnd = hWnd;
  SampleMouse(0, 7);
  switch (msg) {
    case plat::WM_CREATE: m_bCreated = 1; return 0;
    case plat::WM_DESTROY: OnDestroy(); return 0;
    case plat::WM_MOVE: OnMove(); return 0;
    case plat::WM_SIZE:
      UpdateStyle();
      if (m_hToolbar) plat::SendMessage(m_hToolbar, plat::WM_SIZE, wParam, lParam);
      return 0;
    case plat::WM_PAINT:
      if (g_bGameStarted) Repaint();
      return 0;
    case plat::WM_CLOSE: OnClose(); return 0;
    case plat::WM_ACTIVATEAPP: g_bAppActive = wParam != 0; return 0;
    case plat::WM_GETMINMAXINFO: OnGetMinMaxInfo(reinterpret_cast<plat::MINMAXINFO*>(lParam)); return 0;
    case plat::WM_KEYDOWN:
      if (wParam == static_cast<plat::WPARAM>(plat::VK_ESCAPE)) plat::PostMessage(hWnd, plat::WM_CLOSE, 0, 0);
      return 0;
    case plat::WM_COMMAND: return 0;
    case kPaletteChanged:
      if (plat::HWND{static_cast<std::uint32_t>(wParam)} == hWnd) return 0;
      [[fallthrough]];
    case kQueryNewPalette:
      RealizePalette();
      return 0;
    case plat::WM_MOUSEMOVE:
    case plat::WM_LBUTTONDOWN:
    case plat::WM_RBUTTONDOWN: return 0;
    case UM_NAMEENTRY: OnNameEntry(); return 0;
    case UM_OPENSTAGE: OnOpenStage(); return 0;
    case UM_OPENREPLAY: OnOpenReplay(); return 0;
    case UM_SAVEREPLAY: OnSaveReplay(wParam); return 0;
    case UM_PLAYSE: OnPlaySeRequest(wParam); return 0;
    case UM_PLAYBGM: OnPlayBgmRequest(wParam, lParam, g_LiveProgress, IsWorldMapPair()); return 0;
    case UM_RESETBGM: ResetBgm(); return 0;
    case UM_RESTORESURFACE: DDRestoreSurface(); return 0;
    default: break;
  }
  return plat::DefWindowProc(hWnd, msg, wParam, lParam);
}

void cMainWindow::OnDestroy() {
  DebugLog("WM_DESTROY");
  m_hWnd = plat::NULL_HWND;
  g_hWnd = plat::NULL_HWND;
  if (g_bFromEditor) NotifyEditorEnd(1);
  plat::PostQuitMessage(0);
}

void cMainWindow::OnMove() {
  plat::RECT rcClient;
  if (!GetClientArea(rcClient)) return;
  int x = 0;
  int y = 0;
  GetWindowPos(x, y);
  x += m_nFrameLeft;
  y += m_nFrameTop;
  const plat::RECT rcScreen{rcClient.left + x, rcClient.top + y, rcClient.right + x, rcClient.bottom + y};
  g_rcWindow = rcScreen;
}

void cMainWindow::OnClose() {
  if (EndModalLoopOnClose()) {
    // A stage command waits in a nested frame loop: only that loop ends now (the scene's quit flag
    // set); stage play, finding the flag, posts WM_CLOSE again.
    DebugLog("WM_CLOSE thPause.m_hThread");
    return;
  }
  DebugLog("WM_CLOSE 成功！");
  g_Bgm.StopBgm();
  thLoader.Exit();
  thPause.Exit();
  thRanking.Exit();
  DebugLog("thPause.Exit()");
  thGame.Exit();
  DebugLog("thGame.Exit()");
  DestroyMainWindow(m_hWnd);
}

void cMainWindow::OnNameEntry() {
  DDSetGdiMode(1);
  SuspendAllThreads();
  if (RunNameDialog() == 0) ExitOutOfMemory();
  DDSetGdiMode(0);
  ResumeAllThreads();
  g_bNameDlgDone = 1;
}

void cMainWindow::OnOpenStage() {
  char szPath[plat::MAX_PATH] = "";
  DDSetGdiMode(1);
  const int bChosen = OpenStageFileDialog(m_hWnd, szPath);
  DDSetGdiMode(0);
  // A file that cannot be loaded has shown its own box: the title stays, nothing closes.
  g_bDlgResult = bChosen && Requests().LoadStageOrReplay(szPath) != 0 ? 1 : 0;
  g_bDlgDone = 1;
}

void cMainWindow::OnOpenReplay() {
  char szPath[plat::MAX_PATH] = "";
  DDSetGdiMode(1);
  const int bChosen = OpenReplayFileDialog(m_hWnd, szPath);
  DDSetGdiMode(0);
  // A replay that cannot be read has been reported by the game modes and changes nothing.
  if (bChosen && Requests().LoadReplayFile(szPath) != 0) {
    g_StageData.m_strPath = szPath;
    g_bDlgResult = 1;
  } else {
    g_bDlgResult = 0;
  }
  g_bDlgDone = 1;
}

void cMainWindow::OnSaveReplay(plat::WPARAM wParam) {
  char szPath[plat::MAX_PATH] = "";
  const int bChosen = Requests().AskReplaySavePath(szPath);
  // A failed save has been reported by the game modes; play goes on.
  if (bChosen && Requests().SaveReplayFile(wParam != 0 ? 1 : 0, szPath) != 0) {
    g_bDlgResult = 1;
  } else {
    g_bDlgResult = 0;
  }
  g_bDlgDone = 1;
}

plat::LRESULT MainWndProc(plat::HWND hWnd, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) {
  return g_MainWindow.WindowProc(hWnd, msg, wParam, lParam);
}

unsigned GameLoop(void* /*pArg*/) {
  for (;;) {
    plat::MSG msg;
    if (plat::PeekMessage(&msg, plat::NULL_HWND, 0, 0, plat::PM_REMOVE)) {
      if (msg.message == plat::WM_QUIT) {
        DebugLog("GameLoop WM_QUIT!");
        return 1;
      }
      continue;  // every other message is dropped
    }
    if (g_bAppActive) {
      if (g_SceneManager.Step() == 0) break;
    } else {
      plat::Sleep(1);  // inactive: no steps, and no busy turns while waiting for the focus
    }
  }
  PostClose();
  return 1;
}

void SuspendAllThreads() {
  thGame.Suspend();
  thPause.Suspend();
  thRanking.Suspend();
  thLoader.Suspend();
}

void ResumeAllThreads() {
  thGame.Resume();
  thPause.Resume();
  thRanking.Resume();
  thLoader.Resume();
}

int StartLoopThread(cThread& thread, plat::THREAD_START_ROUTINE proc, void* pArg) {
  if (!thread.Start(proc, pArg)) {
    ErrorBox("A thread of the game could not be started.");
    return 0;
  }
  // The thread's queue exists before it runs, so the post is taken at once; it fails only when the
  // thread has ended already, and then nothing waits for the message.
  plat::PostThreadMessage(thread.m_nThreadId, plat::WM_APP, 0, 0);
  return 1;
}
