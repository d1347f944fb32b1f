// The system surfaces g_SystemSurface and their table g_SystemBitmap (declared in dd/dd_types.h):
// the project's system images, made by DDLoadSurfaces from the rows each scene lists.
#pragma once
#include "dd/dd_types.h"

// Direct3D start-up, after a successful DDInit: the 22 rows without a back end draw their group's
// first row (3 -> 2, 22 + k -> 4 + k for k 0..17, 41 -> 40, 44 -> 43, 68 -> 67). Under DirectDraw
// no partner is set.
void SetSystemSurfacePartners();
