/*
 * Ties one SDL window to a core handle whose messages go to a registered class procedure. Creation
 * looks the procedure up, makes the SDL window hidden, attaches the handle, asks for the tracking
 * sizes, sends WM_CREATE and only then opens input and shows the window. The class table sits
 * behind a mutex, and the handle id and style bits are atomics. Geometry and visibility are read
 * from SDL at each call, so no copy of them is kept here that could go stale.
 */
#include "platform/window/window_messages.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include "platform/core/messages.h"
#include "platform/ui/ui_types.h"
#include "platform/window/game_window.h"
#include "platform/window/game_window_internal.h"

namespace plat::window {
namespace {

std::mutex g_classMutex;
std::map<std::string, WNDPROC> g_classes;  // guarded by g_classMutex

// 0 means there is no window; HWND values are rebuilt from this id.
std::atomic<std::uint32_t> g_handleId{0};
// Held without WS_VISIBLE: both setters mask it out, and GetGameWindowStyle adds it from SDL's own
// flag.
std::atomic<DWORD> g_style{0};

// The pointer is copied out and the lock released before anyone calls the procedure, so a
// procedure may itself register or remove a class without deadlock.
WNDPROC FindClass(const std::string& strClassName) {
  std::lock_guard lock(g_classMutex);
  const auto it = g_classes.find(strClassName);
  return it == g_classes.end() ? nullptr : it->second;
}

bool IsShown(SDL_Window* w) { return (SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN) != 0; }

// Asks the procedure for the tracking sizes and makes them the window's limits.
void ApplyTrackingSizes(HWND hWnd, SDL_Window* w) {
  // The result of GetDesktopRect is not needed: on failure it leaves this default client-sized
  // rectangle in place.
  RECT desktop{0, 0, kClientWidth, kClientHeight};
  GetDesktopRect(&desktop);
  MINMAXINFO info;
  info.ptMaxSize = POINT{desktop.Width(), desktop.Height()};
  info.ptMaxPosition = POINT{desktop.left, desktop.top};
  info.ptMinTrackSize = POINT{1, 1};
  info.ptMaxTrackSize = info.ptMaxSize;
  // The procedure edits info in place through the pointer, and the lines below read what it left
  // there.
  SendMessage(hWnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  // SDL refuses limits of zero or less, hence the floor of 1 on each axis.
  SDL_SetWindowMinimumSize(w, std::max(info.ptMinTrackSize.x, 1), std::max(info.ptMinTrackSize.y, 1));
  SDL_SetWindowMaximumSize(w, std::max(info.ptMaxTrackSize.x, 1), std::max(info.ptMaxTrackSize.y, 1));
}

}  // namespace

namespace detail {

void DestroyAttachedHandle() {
  // The id is cleared before the window is destroyed, so GetGameWindowHandle already gives null
  // during the destruction and a second call finds 0 and destroys nothing.
  const HWND hWnd{g_handleId.exchange(0)};
  if (hWnd) DestroyWindow(hWnd);
  g_style.store(0);
}

}  // namespace detail

bool RegisterGameWindowClass(const std::string& strClassName, WNDPROC proc) {
  if (strClassName.empty() || proc == nullptr) return false;
  std::lock_guard lock(g_classMutex);
  // emplace does not replace an existing entry, so a repeated name returns false and the first
  // procedure stays.
  return g_classes.emplace(strClassName, proc).second;
}

bool UnregisterGameWindowClass(const std::string& strClassName) {
  std::lock_guard lock(g_classMutex);
  // Affects later creations only: an existing window was given the procedure itself, not the class
  // name.
  return g_classes.erase(strClassName) != 0;
}

HWND CreateGameWindowHandle(const std::string& strClassName, const std::string& utf8Title, DWORD dwStyle, int x,
                            int y, int nWidth, int nHeight) {
  const WNDPROC proc = FindClass(strClassName);
  // All refusals that need no SDL call come first, so there is nothing to undo here.
  if (proc == nullptr || HasGameWindow() || nWidth <= 0 || nHeight <= 0) return HWND{};
  if (!CreateGameWindow(utf8Title, false)) return HWND{};
  SDL_Window* w = detail::SdlWindow();
  SDL_SetWindowSize(w, nWidth, nHeight);
  SDL_SetWindowPosition(w, x, y);
  detail::RefreshGeometry();
  const HWND hWnd = CreateWindowHandle(proc);
  if (!hWnd) {
    DestroyGameWindow();
    return HWND{};
  }
  // Style and handle are published before the first message, so a procedure that asks for them
  // during WM_GETMINMAXINFO or WM_CREATE gets this window's values.
  g_style.store(dwStyle & ~WS_VISIBLE);
  g_handleId.store(hWnd.id);
  ApplyTrackingSizes(hWnd, w);
  // A result of -1 is the procedure's refusal. Input is not open and the window not shown yet, so
  // a refused window does not appear on the screen.
  if (SendMessage(hWnd, WM_CREATE, 0, 0) == -1) {
    DestroyGameWindow();
    return HWND{};
  }
  detail::OpenWindowInput();
  if (dwStyle & WS_VISIBLE) ShowGameWindow();
  return hWnd;
}

HWND GetGameWindowHandle() { return HWND{g_handleId.load()}; }

// Without the first test a null handle would equal the stored 0 while no window exists.
bool IsGameWindowHandle(HWND hWnd) { return hWnd && hWnd.id == g_handleId.load(); }

// Right and bottom are exclusive: a window of 800 x 600 at (100, 50) gives (100, 50, 900, 650).
bool GetGameWindowRect(RECT* rect) {
  SDL_Window* w = detail::SdlWindow();
  if (w == nullptr || rect == nullptr) return false;
  int x = 0, y = 0, width = 0, height = 0;
  SDL_GetWindowPosition(w, &x, &y);
  SDL_GetWindowSize(w, &width, &height);
  *rect = RECT{x, y, x + width, y + height};
  return true;
}

bool GetGameClientRect(RECT* rect) {
  SDL_Window* w = detail::SdlWindow();
  if (w == nullptr || rect == nullptr) return false;
  int width = 0, height = 0;
  SDL_GetWindowSize(w, &width, &height);
  *rect = RECT{0, 0, width, height};
  return true;
}

bool MoveGameWindow(int x, int y, int width, int height) {
  SDL_Window* w = detail::SdlWindow();
  if (w == nullptr || width <= 0 || height <= 0) return false;
  int oldWidth = 0, oldHeight = 0;
  SDL_GetWindowSize(w, &oldWidth, &oldHeight);
  // A pure move leaves the size alone; the position is set in either case.
  if (width != oldWidth || height != oldHeight) SDL_SetWindowSize(w, width, height);
  SDL_SetWindowPosition(w, x, y);
  detail::RefreshGeometry();
  detail::RequestRedraw();
  return true;
}

DWORD GetGameWindowStyle() {
  SDL_Window* w = detail::SdlWindow();
  if (w == nullptr) return 0;
  return (g_style.load() & ~WS_VISIBLE) | (IsShown(w) ? WS_VISIBLE : 0u);
}

// ShowGameWindow and HideGameWindow run only when visibility really changes, so switching
// WS_DISABLED on a visible window does not show it again.
void SetGameWindowStyle(DWORD dwStyle) {
  SDL_Window* w = detail::SdlWindow();
  if (w == nullptr) return;
  g_style.store(dwStyle & ~WS_VISIBLE);
  const bool bShow = (dwStyle & WS_VISIBLE) != 0;
  if (bShow && !IsShown(w)) ShowGameWindow();
  if (!bShow && IsShown(w)) HideGameWindow();
}

namespace {

int WindowDisplay() {
  SDL_Window* w = detail::SdlWindow();
  const int nDisplay = w != nullptr ? SDL_GetWindowDisplayIndex(w) : 0;
  // SDL reports an error as a negative index; display 0 then stands in.
  return nDisplay < 0 ? 0 : nDisplay;
}

// Returns true so that it can end the && chains below, where it runs only after SDL has filled the
// bounds.
bool ToRect(const SDL_Rect& r, RECT* rect) {
  *rect = RECT{r.x, r.y, r.x + r.w, r.y + r.h};
  return true;
}

}  // namespace

bool GetDesktopRect(RECT* rect) {
  if (rect == nullptr || SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  SDL_Rect bounds;
  return SDL_GetDisplayBounds(WindowDisplay(), &bounds) == 0 && ToRect(bounds, rect);
}

bool GetWorkArea(RECT* rect) {
  if (rect == nullptr || SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  SDL_Rect bounds;
  return SDL_GetDisplayUsableBounds(WindowDisplay(), &bounds) == 0 && ToRect(bounds, rect);
}

bool GetCursorScreenPos(POINT* point) {
  if (point == nullptr || SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  int x = 0, y = 0;
  SDL_GetGlobalMouseState(&x, &y);
  *point = POINT{x, y};
  return true;
}

}  // namespace plat::window
