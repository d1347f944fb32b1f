// The game window's events as the messages of its procedure (window_messages.h), and the rounds
// of the thread that owns the window.
//
// Every event becomes a message posted to the window's handle, so the procedure sees them in the
// order they came, from the thread's message loop:
//   keys              WM_KEYDOWN / WM_KEYUP, wParam the virtual-key code, lParam the repeat count 1,
//                     the scan code in bits 16..23 and bit 30 for a key held already (bit 31 too on
//                     release); the key table of GetAsyncKeyState follows them
//   mouse             WM_MOUSEMOVE, WM_L/RBUTTONDOWN, WM_L/RBUTTONUP with the client position in
//                     lParam (x low, y high); the buttons also in the key table (VK_LBUTTON, ...)
//   focus             WM_ACTIVATEAPP, wParam 1 gained, 0 lost (every key counts as released)
//   close box, SIGINT WM_CLOSE
//   move              WM_MOVE, lParam the client area's top-left
//   resize            WM_SIZE, lParam the client size
//   exposure          WM_PAINT (the window redraws its last frame itself)
// While the window's style has WS_DISABLED, keys and mouse post nothing (the key table still follows).
#pragma once

namespace plat::window {

// One round: the window's events become messages (above), the joysticks are read (at most once a
// millisecond), and the newest presented frame is shown. Nothing without a window.
void PumpGameWindow();
// Blocks until a message is queued for the calling thread (sends are handled meanwhile) or the
// window has an event. Without a window: plat::WaitMessage.
void WaitMessageOrWindowEvent();

// Events queued as the windowing system would deliver them, behind the ones waiting already;
// any thread. False without a window (and for a key that no key of the keyboard gives).
bool QueueKeyEvent(int nVirtualKey, bool bDown);
bool QueueFocusEvent(bool bGained);
bool QueueCloseEvent();

}  // namespace plat::window
