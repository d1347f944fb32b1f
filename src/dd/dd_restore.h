// Bringing the display back after its video memory was lost: Direct3D by resetting the device and
// re-creating every listed texture in place, DirectDraw by restoring the surfaces and reloading
// their pixels.
#pragma once

// Direct3D (main thread, while the game thread waits): 1 restored, 0 when the device cannot be
// reset yet or the reset failed. DirectDraw: 1 at once.
int DDRestoreSurface();
// DirectDraw (game thread, each frame): restores the primary surface, the back buffer and the lost
// system surfaces, reloading video-memory ones from their files. Always true.
bool DDRestore();
