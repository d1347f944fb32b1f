// The emulated vertical blank: a 60 Hz tick on the monotonic clock, shared by Direct3D
// presentation with vertical sync, DirectDraw flips and WaitForVerticalBlank.
#pragma once

namespace plat::window {

inline constexpr int kRefreshRate = 60;

// Blocks until the next tick (at most 1/60 s).
void WaitForVerticalBlank();

}  // namespace plat::window
