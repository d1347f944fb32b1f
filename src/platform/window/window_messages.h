// The game window as a window of the core (core/messages.h): a window class, a handle served by
// the class's procedure on the thread that made it, and the geometry, style and metrics the
// window framework asks of it. Main thread only, unless a call says otherwise.
//
// Coordinates are screen pixels. The window manager's frame is not the program's: the window's
// rectangle is its client area on the screen, so its outer and client sizes are the same (as for
// the dialogs of platform/ui).
#pragma once
#include <cstdint>
#include <string>
#include "platform/core/win_types.h"

namespace plat {

// WM_GETMINMAXINFO's lParam: the sizes a window may take; the procedure changes what it wants to.
struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

}  // namespace plat

namespace plat::window {

// A class names the procedure of the window made from it. False for an empty name, a null
// procedure, or a name registered already.
bool RegisterGameWindowClass(const std::string& strClassName, WNDPROC proc);
bool UnregisterGameWindowClass(const std::string& strClassName);

// Makes the SDL window (hidden, client area nWidth x nHeight at (x, y)) and its core handle, owned
// by the calling thread, with the style bits dwStyle (WS_VISIBLE shows it at once). The procedure
// receives WM_GETMINMAXINFO (its tracking sizes become the window's limits) and then WM_CREATE.
// Null when the class is not registered, the window exists already or SDL fails (then nothing is
// left behind).
HWND CreateGameWindowHandle(const std::string& strClassName, const std::string& utf8Title, DWORD dwStyle, int x,
                            int y, int nWidth, int nHeight);
// Any thread: the handle of the game window, null without one.
HWND GetGameWindowHandle();
bool IsGameWindowHandle(HWND hWnd);

// The window's rectangle on the screen and its client rectangle (0, 0, width, height); false
// without a window.
bool GetGameWindowRect(RECT* rect);
bool GetGameClientRect(RECT* rect);
// Moves the window's top-left to (x, y) and gives it the size width x height.
bool MoveGameWindow(int x, int y, int width, int height);
// The style bits: WS_VISIBLE follows the window; WS_DISABLED set through it keeps input messages
// (keys, mouse) from the procedure. 0 without a window.
DWORD GetGameWindowStyle();
void SetGameWindowStyle(DWORD dwStyle);

// The rectangle of the display that holds the window (the first display without a window); false
// when SDL's video does not run.
bool GetDesktopRect(RECT* rect);
// The part of that display left to windows (without the desktop's panels); false as above.
bool GetWorkArea(RECT* rect);
// The mouse cursor on the screen; false when SDL's video does not run.
bool GetCursorScreenPos(POINT* point);

// The window as the windowing system names it: the X11 window id; 0 without a window or on
// another windowing system.
std::uint64_t GetNativeWindowId();

}  // namespace plat::window
