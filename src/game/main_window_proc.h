// The main window and the game thread: the window procedure MainWndProc, which is also the main
// thread's service for the game thread's requests (the user messages of base/user_messages.h), the
// orderly close, and GameLoop, the procedure of thGame.
#pragma once
#include "base/thread_object.h"
#include "platform/core/threads.h"
#include "platform/core/win_types.h"
#include "ui/window_framework.h"

// The game window. Its window procedure is MainWndProc; WM_CREATE also runs OnCreate.
class cMainWindow : public cWindow {
 public:
  cMainWindow();

  // MainWndProc: stores the handle, samples the mouse, then handles the message.
  plat::LRESULT WindowProc(plat::HWND hWnd, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) override;
  // cWindow's handling, then OnCreate on WM_CREATE.
  int ProcessMessage(plat::HWND hWnd, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) override;
  virtual void OnCreate() {}

 private:
  void OnDestroy();
  void OnMove();
  // The shut-down: a running modal sub-loop of stage play is ended alone; otherwise the music stops,
  // the thread objects end in the order thLoader, thPause, thRanking, thGame, and the window is
  // destroyed.
  void OnClose();
  void OnNameEntry();
  void OnOpenStage();
  void OnOpenReplay();
  void OnSaveReplay(plat::WPARAM wParam);
};

// The window class's procedure: every message of the main window reaches g_MainWindow's WindowProc.
plat::LRESULT MainWndProc(plat::HWND hWnd, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam);

// The procedure of thGame: one scene-manager step per turn while the application is active, none
// while it is not; ends on WM_QUIT (returning 1) or, posting WM_CLOSE, when a step returns 0.
unsigned GameLoop(void* pArg);

// Suspend, resp. resume, thGame, thPause, thRanking and thLoader in that order; a thread object
// without a thread is skipped.
void SuspendAllThreads();
void ResumeAllThreads();

// Starts the thread and posts WM_APP (0, 0) to it, which wakes its loop. 0, after an error box,
// when the thread cannot be started (the caller then closes instead of waiting for it).
int StartLoopThread(cThread& thread, plat::THREAD_START_ROUTINE proc, void* pArg);

extern cWindowGroup g_WindowGroup;
extern cMainWindow g_MainWindow;
