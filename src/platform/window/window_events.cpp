/*
 * Turns SDL events into messages posted to the game window's handle and keeps the key table in
 * step. PumpGameWindow passes Translate to PumpAndPresent, and Translate hands keys, buttons and
 * window events to a function for their kind; WaitMessageOrWindowEvent sleeps until there is a
 * message or an event. The Queue functions work from the other end and push made-up SDL events,
 * which come back through the same translation. They rely on g_nWindowId, which OpenWindowInput
 * sets and CloseWindowInput clears.
 */
#include "platform/window/window_events.h"

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include "platform/core/messages.h"
#include "platform/input/keyboard.h"
#include "platform/input/sdl_joysticks.h"
#include "platform/input/sdl_keymap.h"
#include "platform/ui/ui_types.h"
#include "platform/window/game_window.h"
#include "platform/window/game_window_internal.h"
#include "platform/window/window_messages.h"

namespace plat::window {
namespace {

constexpr int kWaitSliceMs = 10;  // the longest a wait for the window's events lets a message wait
constexpr std::int64_t kJoystickPeriodNs = 1'000'000;

// Main thread.
bool g_bJoysticksOpen = false;
std::int64_t g_nLastJoystickRead = 0;
// Any thread: the SDL id of the window whose events are translated, 0 without one.
std::atomic<Uint32> g_nWindowId{0};

std::int64_t MonotonicNanoseconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void Post(UINT msg, WPARAM wParam, LPARAM lParam) { PostMessage(GetGameWindowHandle(), msg, wParam, lParam); }

bool InputEnabled() { return (GetGameWindowStyle() & WS_DISABLED) == 0; }

// Each coordinate keeps its low 16 bits, so negative ones travel as two's complement: (-8, 20)
// gives 0x0014FFF8.
LPARAM PointParam(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

// For scan code 4 a press gives 0x00040001, a repeat 0x40040001 and a release 0xC0040001. The scan
// code is SDL's, cut to eight bits.
LPARAM KeyParam(const SDL_KeyboardEvent& key, bool bDown) {
  DWORD dwBits = 1u | (static_cast<DWORD>(key.keysym.scancode) & 0xFFu) << 16;
  if (!bDown || key.repeat != 0) dwBits |= 1u << 30;
  if (!bDown) dwBits |= 1u << 31;
  return static_cast<LPARAM>(dwBits);
}

void TranslateKey(const SDL_KeyboardEvent& key, bool bDown) {
  const int vk = input::VirtualKeyFromSdl(key.keysym.sym, key.keysym.scancode);
  if (vk == 0) return;
  input::SetKeyDown(vk, bDown);
  if (InputEnabled()) Post(bDown ? WM_KEYDOWN : WM_KEYUP, static_cast<WPARAM>(vk), KeyParam(key, bDown));
}

void TranslateButton(const SDL_MouseButtonEvent& button, bool bDown) {
  const int vk = input::VirtualKeyFromSdlMouseButton(button.button);
  if (vk == 0) return;
  input::SetKeyDown(vk, bDown);
  // Stays 0 for the other buttons, which change the key table but post nothing.
  UINT msg = 0;
  if (vk == VK_LBUTTON) msg = bDown ? WM_LBUTTONDOWN : WM_LBUTTONUP;
  if (vk == VK_RBUTTON) msg = bDown ? WM_RBUTTONDOWN : WM_RBUTTONUP;
  if (msg != 0 && InputEnabled()) Post(msg, 0, PointParam(button.x, button.y));
}

void TranslateWindowEvent(const SDL_WindowEvent& ev) {
  switch (ev.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED: Post(WM_ACTIVATEAPP, 1, 0); break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      input::ReleaseAllKeys();  // no release comes for the keys held now
      Post(WM_ACTIVATEAPP, 0, 0);
      break;
    case SDL_WINDOWEVENT_MOVED: Post(WM_MOVE, 0, PointParam(ev.data1, ev.data2)); break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: Post(WM_SIZE, 0, PointParam(ev.data1, ev.data2)); break;
    case SDL_WINDOWEVENT_EXPOSED: Post(WM_PAINT, 0, 0); break;
    case SDL_WINDOWEVENT_CLOSE: Post(WM_CLOSE, 0, 0); break;
    default: break;
  }
}

void Translate(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN: TranslateKey(e.key, true); break;
    case SDL_KEYUP: TranslateKey(e.key, false); break;
    case SDL_MOUSEBUTTONDOWN: TranslateButton(e.button, true); break;
    case SDL_MOUSEBUTTONUP: TranslateButton(e.button, false); break;
    case SDL_MOUSEMOTION:
      if (InputEnabled()) Post(WM_MOUSEMOVE, 0, PointParam(e.motion.x, e.motion.y));
      break;
    case SDL_WINDOWEVENT:
      // Window events of another window, or those arriving after CloseWindowInput has cleared the
      // id, are dropped.
      if (e.window.windowID == g_nWindowId.load()) TranslateWindowEvent(e.window);
      break;
    case SDL_QUIT: Post(WM_CLOSE, 0, 0); break;  // SIGINT or SIGTERM: the program's own close
    default: break;
  }
}

void ReadJoysticks() {
  if (!g_bJoysticksOpen) return;
  const std::int64_t now = MonotonicNanoseconds();
  // Counted from the last real read: after one at 5.0 ms, a round at 5.4 ms skips and one at 6.0
  // ms reads.
  if (now - g_nLastJoystickRead < kJoystickPeriodNs) return;
  g_nLastJoystickRead = now;
  input::UpdateJoysticks();
}

bool PushWindowEvent(Uint8 event) {
  const Uint32 id = g_nWindowId.load();
  if (id == 0) return false;
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.timestamp = SDL_GetTicks();
  e.window.windowID = id;
  e.window.event = event;
  // SDL_PushEvent returns 1 only for a queued event; 0 means an event filter dropped it.
  return SDL_PushEvent(&e) == 1;
}

}  // namespace

namespace detail {

void OpenWindowInput() {
  if (SDL_Window* w = SdlWindow()) g_nWindowId.store(SDL_GetWindowID(w));
  g_bJoysticksOpen = input::OpenJoysticks();
}

void CloseWindowInput() {
  g_nWindowId.store(0);
  if (g_bJoysticksOpen) input::CloseJoysticks();
  g_bJoysticksOpen = false;
}

}  // namespace detail

void PumpGameWindow() {
  if (detail::SdlWindow() == nullptr) return;
  PumpAndPresent(Translate);
  ReadJoysticks();
}

// SDL's wait does not look at the message queue, hence the short slices, with a look at the queue
// before each. After a return the caller must run PumpGameWindow, or a window event still queued
// ends the next wait at once.
void WaitMessageOrWindowEvent() {
  for (;;) {
    MSG msg;
    // Looks without removing, so the message is left for the caller's loop.
    if (PeekMessage(&msg, HWND{}, 0, 0, PM_NOREMOVE)) return;
    if (detail::SdlWindow() == nullptr) {
      WaitMessage();
      return;
    }
    // Leaves the event queued for the next round's pump.
    if (SDL_WaitEventTimeout(nullptr, kWaitSliceMs) != 0) return;
  }
}

bool QueueKeyEvent(int nVirtualKey, bool bDown) {
  const Uint32 id = g_nWindowId.load();
  if (id == 0 || nVirtualKey <= 0) return false;
  // Searches backwards from the virtual key: the lowest scan code that the current layout maps to
  // it wins.
  for (int n = 0; n < SDL_NUM_SCANCODES; ++n) {
    const auto scancode = static_cast<SDL_Scancode>(n);
    const SDL_Keycode key = SDL_GetKeyFromScancode(scancode);
    if (input::VirtualKeyFromSdl(key, scancode) != nVirtualKey) continue;
    SDL_Event e{};
    e.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.timestamp = SDL_GetTicks();
    e.key.windowID = id;
    e.key.state = bDown ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    // TranslateKey maps from both fields, so with the same pair it arrives at nVirtualKey again.
    // The repeat field stays 0, so a press counts as a new one.
    e.key.keysym.sym = key;
    return SDL_PushEvent(&e) == 1;
  }
  return false;
}

bool QueueFocusEvent(bool bGained) {
  return PushWindowEvent(bGained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST);
}

bool QueueCloseEvent() { return PushWindowEvent(SDL_WINDOWEVENT_CLOSE); }

}  // namespace plat::window
