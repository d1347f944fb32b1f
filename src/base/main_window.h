// Program-wide values of the main window. Its user messages are in base/user_messages.h.
//
// Values that the main thread and the game thread (or the nested frame loops) both touch are
// atomic; the others are written before the game thread starts.
#pragma once
#include <atomic>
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
