// The presenting half of the game window: an SDL window of 640 x 480 client pixels, windowed or
// full screen, that shows the newest frame of the front buffer (front_buffer.h). Everything here
// runs on the main thread, except GetClientOrigin. Without a display SDL's dummy video driver
// (SDL_VIDEODRIVER=dummy) makes a window that shows nothing; presenting itself never needs one.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include "platform/window/front_buffer.h"

union SDL_Event;

namespace plat::window {

// Starts SDL's video and makes the window, hidden until ShowGameWindow. Full screen takes the
// desktop's mode and scales the picture to fit (nearest pixel, black bars). False, with the reason
// on stderr, when SDL fails; false when the window exists already.
bool CreateGameWindow(const std::string& utf8Title, bool fullScreen);
bool HasGameWindow();
// The first showing also raises the window and gives it the input focus.
void ShowGameWindow();
void HideGameWindow();
void SetGameWindowTitle(const std::string& utf8Title);
std::string GetGameWindowTitle();  // UTF-8; empty without a window
// Closes the window and SDL's video; its core window handle (window_messages.h), when it has one,
// is destroyed first.
void DestroyGameWindow();

// Handles the pending events of the window: redraws after exposure, follows moves, then passes
// every event to `handler` (may be empty). Then shows the newest presented frame when it was not
// shown yet.
using EventHandler = std::function<void(const SDL_Event&)>;
void PumpAndPresent(const EventHandler& handler);
// Shows the newest presented frame when it is new (or the window needs a redraw); true when it drew.
bool PresentNewFrame();

// The window's picture: the frame on show drawn again and read back from its renderer, 640 x 480
// (empty without a window).
std::optional<Frame> ReadWindowPixels();

// Any thread: the top-left of the client area in screen coordinates, (0, 0) without a window.
// DirectDraw's windowed primary surface takes rectangles in these coordinates.
void GetClientOrigin(int* x, int* y);
// Any thread: the size of the client area, (0, 0) without a window.
void GetClientSize(int* width, int* height);

}  // namespace plat::window
