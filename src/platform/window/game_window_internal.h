// Internal to the window module: what the core-window half (window_messages.cpp, window_events.cpp)
// reaches of the SDL window kept by game_window.cpp. Main thread only.
#pragma once

struct SDL_Window;

namespace plat::window::detail {

// Null while there is no window.
SDL_Window* SdlWindow();
// Reads the window's position and size again (after a move or a resize).
void RefreshGeometry();
// The next PresentNewFrame draws even without a new frame.
void RequestRedraw();
// Defined by window_messages.cpp: destroys the core handle of the window (WM_DESTROY to its
// procedure) while the SDL window still exists; nothing without one.
void DestroyAttachedHandle();
// Defined by window_events.cpp: the window's events and the joysticks are taken from its creation
// to its end.
void OpenWindowInput();
void CloseWindowInput();

}  // namespace plat::window::detail
