// Program-wide values of the main window, the user messages it serves for the game thread, and the
// hooks through which the subsystems above the application frame do that work.
//
// Values that the main thread and the game thread (or the nested frame loops) both touch are
// atomic; the others are written before the game thread starts.
#pragma once
#include <atomic>
#include <functional>
#include "platform/core/win_types.h"

// The main window: the target of every posted WM_CLOSE. Null until the window is attached,
// cleared on WM_DESTROY.
extern std::atomic<plat::HWND> g_hWnd;
// Started with the show command SW_SHOW (5): the editor runs the player for test play.
extern bool g_bFromEditor;
// The last wParam of WM_ACTIVATEAPP.
extern std::atomic<bool> g_bAppActive;
// The game initialisation has succeeded; the window repaints from the back buffer only then.
extern bool g_bGameStarted;
// Done and result flags of the file requests (open stage, open replay, save replay): the sender
// clears g_bDlgDone, sends, and polls it; the main thread sets g_bDlgResult, then g_bDlgDone.
extern std::atomic<int> g_bDlgDone;
extern std::atomic<int> g_bDlgResult;
// Set by the main thread when the name-entry dialog has closed.
extern std::atomic<int> g_bNameDlgDone;

// The user messages of the main window, sent (never posted) by the game thread and the nested
// frame loops; the main window handles each before the send returns. UM_PLAYSE (WM_USER + 5) and
// UM_PLAYBGM (WM_USER + 6) are declared with the sound requests (sound/sound_requests.h).
inline constexpr plat::UINT UM_NAMEENTRY = plat::WM_USER + 1;   // name-entry dialog; g_bNameDlgDone
inline constexpr plat::UINT UM_OPENSTAGE = plat::WM_USER + 2;   // open a stage or replay; g_bDlgDone, g_bDlgResult
inline constexpr plat::UINT UM_OPENREPLAY = plat::WM_USER + 3;  // open a replay; the same
inline constexpr plat::UINT UM_SAVEREPLAY = plat::WM_USER + 4;  // wParam 0 current, else previous replay; g_bDlgDone
inline constexpr plat::UINT UM_RESTORESURFACE = plat::WM_USER + 100;  // rebuild the lost Direct3D surfaces

// What the main window does for the user messages and its own messages in the subsystems above the
// application frame; each installs its part before the game starts (main thread). An empty hook
// does nothing: a file dialog counts as cancelled, a load as succeeded, and every request is still
// marked done. Paths are Shift-JIS program paths in 260-byte buffers.
struct cMainWindowHooks {
  // Display library.
  std::function<int(int bShow)> fnSetGdiMode;  // DDSetGdiMode
  std::function<void()> fnRestoreSurface;      // DDRestoreSurface
  std::function<void()> fnRepaint;             // WM_PAINT under DirectDraw: the back buffer into the window
  std::function<void()> fnRealizePalette;      // WM_QUERYNEWPALETTE under DirectDraw
  std::function<void(const plat::RECT& rcWindow)> fnSetWindowRect;  // WM_MOVE: the client area on the screen

  // Dialogs. fnRunNameDialog: creates, runs and deletes the name-entry dialog; 0 when it cannot be
  // created. The file dialogs: 1 with the chosen path, 0 when cancelled.
  std::function<int()> fnRunNameDialog;
  std::function<int(plat::HWND hOwner, char* szPath)> fnOpenStageDialog;
  std::function<int(plat::HWND hOwner, char* szPath)> fnOpenReplayDialog;

  // Game modes and stage play. Loads and saves return 0 on failure.
  std::function<int(const char* szPath)> fnLoadStageOrReplay;  // LoadStageOrReplay(path, 0)
  std::function<int(const char* szPath)> fnLoadReplayFile;     // into the current replay record
  std::function<void(const char* szPath)> fnSetStageFilePath;  // the stage record's m_strPath
  std::function<int(char* szPath)> fnAskReplaySavePath;        // AskReplaySavePath with the current stage name
  std::function<int(int bPrevious, const char* szPath)> fnSaveReplayFile;
  std::function<void()> fnSetStageQuit;  // the quit flag of the stage-play scene, when one exists

  // Sound and music: UM_PLAYSE (wParam the effect index) and UM_PLAYBGM (wParam the slot, lParam
  // the stage music number) as the sound requests handle them; the music stopped at the close.
  std::function<void(plat::WPARAM wParam)> fnPlaySoundEffect;
  std::function<void(plat::WPARAM wParam, plat::LPARAM lParam)> fnPlayBgm;
  std::function<void()> fnStopBgm;

  // Further requests of the subsystems (numbers from WM_USER on that the main window does not
  // serve itself): true when the hook served the message, with its result.
  std::function<bool(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT& lResult)> fnUserMessage;
};

extern cMainWindowHooks g_MainWindowHooks;
