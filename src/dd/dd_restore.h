// Bringing the display back after its video memory was lost: Direct3D by resetting the device and
// re-creating every listed texture in place, DirectDraw by restoring the surfaces and reloading
// their pixels.
#pragma once
#include "dd/dd_types.h"

// Direct3D (main thread, while the game thread waits): 1 restored, 0 when the device cannot be
// reset yet or the reset failed. DirectDraw: 1 at once.
int DDRestoreSurface();
// DirectDraw (game thread, each frame): restores the primary surface, the back buffer, the work
// surface and the lost system surfaces, reloading video-memory ones from their files (empty ones
// are cleared and marked content-lost). Always true.
bool DDRestore();

// An empty surface that came back from a loss without its pixels (Direct3D: re-created after a
// reset; DirectDraw: a restored video-memory surface without a file), cleared and waiting for its
// owner to draw it again. The owner clears the mark when it has redrawn the surface.
bool DDIsContentLost(const DDSURFACEDATA* lpSD);
void DDClearContentLost(DDSURFACEDATA* lpSD);
// DirectDraw: a restored surface without a file, cleared to palette number 0 and marked.
void DDMarkRestoredEmptySurface(DDSURFACEDATA* lpSD);
