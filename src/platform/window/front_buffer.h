// The front buffer: the frame the game thread presented last, handed to the main thread that
// shows it in the window. Presenting never waits for the window: the newest frame replaces one
// that was not shown yet. Works without a window (headless), and keeps the last presented frame
// for tests.
#pragma once
#include <cstdint>
#include <vector>

namespace plat::window {

// The game window's client area.
inline constexpr int kClientWidth = 640;
inline constexpr int kClientHeight = 480;

// A picture in XRGB8888 (0x00RRGGBB), rows top-down.
struct Frame {
  int width = 0;
  int height = 0;
  std::uint64_t serial = 0;  // 1 for the first presented frame; 0 = none
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
  }
};

// Any thread: hands over width x height pixels. The vector is exchanged with an older buffer,
// which the caller may fill for the next frame. A size that does not match is ignored.
void SubmitFrame(std::vector<std::uint32_t>& pixels, int width, int height);

// A copy of the last presented frame (serial 0 and no pixels before the first).
Frame LastPresentedFrame();
std::uint64_t PresentedFrameSerial();
// Tests: forget every frame (the next one gets serial 1 again).
void ClearPresentedFrames();

// The window (main thread): copies the newest frame into `out` when it is newer than out->serial.
bool TakeNewFrame(Frame* out);

}  // namespace plat::window
