// Loading the system surfaces from their table, and the surface collections of the scenes.
#include "base/checked_array.h"
#include "base/logs.h"
#include "dd/dd_surface.h"

// Creates surfaces in bulk from the g_SystemBitmap table, and keeps growable collections of
// surfaces beside their creation records. The bulk loader uses a listed number both as the table
// row and as the position in lpSurfaces, so that array must reach the highest number listed. A
// required row that fails ends the loop, while rows created before it stay loaded. In the
// collections a surface and its record share one position, which appending and removing both
// preserve.
bool DDLoadSurfaces(DDSURFACEDATA* lpSurfaces, const int* lpIndices, int nCount) {
  for (int n = 0; n < nCount; ++n) {
    const int i = lpIndices[n];
    if (i < 0 || i >= kSystemBitmapCount) {
      ReportContainerFault('V', i, kSystemBitmapCount, static_cast<int>(sizeof(SYSBITMAPDATA)));
      return false;
    }
    const SYSBITMAPDATA& b = g_SystemBitmap[i];
    DDSURFACEDATA* lpSD = &lpSurfaces[i];
    DDReleaseSurface(lpSD);
    if (b.szFileName != "E") {
      const int nCode = DDCreateSurfaceFromFile(lpSD, b.szFileName.c_str(), b.bColorKey, g_DDState.nBpp, b.nMemory,
                                                b.bSysMemTexture, b.bNoBackEnd, b.bIndexCopy, b.nMirrorWidth,
                                                b.nMirrorHeight, 0);
      // Any code but success is a failure: a surface that failed half-way is not kept.
      if (!DDReportSurfaceError(nCode)) {
        DDReleaseSurface(lpSD);
        // An optional row that fails is left released and the loop goes on, so a missing
        // Character2.bmp does not stop the load.
        if (!b.bOptional) {
          ErrorBoxF("%s の読み込みに失敗！", b.szFileName.c_str());
          return false;
        }
      }
    } else if (!DDCreateSurface(lpSD, b.nWidth, b.nHeight, b.bColorKey, b.nMemory, b.bSysMemTexture, b.bNoBackEnd,
                                0)) {
      DDReleaseSurface(lpSD);
      if (!b.bOptional) {
        ExitOutOfMemory();
        return false;
      }
    }
  }
  return true;
}

namespace {

// Records the creation flags only; the width and height given to the surface are not stored.
SYSBITMAPDATA EmptySurfaceRecord(int bColorKey, int nMemory, int bSysMemTexture, int bNoBackEnd) {
  SYSBITMAPDATA b;
  b.bColorKey = bColorKey;
  b.nMemory = nMemory;
  b.bSysMemTexture = bSysMemTexture;
  b.bNoBackEnd = bNoBackEnd;
  return b;
}

}  // namespace

bool DDCreateSurfaceInVector(DDSurfaceVector& surfaces, SysBitmapVector& bitmaps, int nWidth, int nHeight,
                             int bColorKey, int nMemory, int bSysMemTexture, int bNoBackEnd) {
  DDSURFACEDATA& sd = surfaces.emplace_back();
  bitmaps.push_back(EmptySurfaceRecord(bColorKey, nMemory, bSysMemTexture, bNoBackEnd));
  // A failure here takes nothing back: the new surface and its record both stay, so positions
  // still match.
  return DDCreateSurface(&sd, nWidth, nHeight, bColorKey, nMemory, bSysMemTexture, bNoBackEnd, 0);
}

bool DDCreateSurfaceInList(DDSurfaceList& surfaces, SysBitmapList& bitmaps, int nWidth, int nHeight, int bColorKey,
                           int nMemory, int bSysMemTexture, int bNoBackEnd) {
  DDSURFACEDATA& sd = surfaces.emplace_back();
  bitmaps.push_back(EmptySurfaceRecord(bColorKey, nMemory, bSysMemTexture, bNoBackEnd));
  return DDCreateSurface(&sd, nWidth, nHeight, bColorKey, nMemory, bSysMemTexture, bNoBackEnd, 0);
}

int DDRemoveSurface(DDSurfaceList& surfaces, SysBitmapList& bitmaps, DDSURFACEDATA* lpSD) {
  std::size_t nPos = 0;
  for (auto it = surfaces.begin(); it != surfaces.end(); ++it, ++nPos) {
    if (&*it != lpSD) continue;
    DDReleaseSurface(lpSD);
    surfaces.erase(it);
    // The record is found by position: removing the third surface (nPos 2) erases the third
    // record.
    if (nPos < bitmaps.size()) bitmaps.erase(std::next(bitmaps.begin(), static_cast<std::ptrdiff_t>(nPos)));
    return 1;
  }
  return 0;
}

// Releases what the elements hold but leaves them in the container, so its size and the matching
// records are unchanged.
void DDReleaseSurfaceVector(DDSurfaceVector& surfaces) {
  for (DDSURFACEDATA& sd : surfaces) DDReleaseSurface(&sd);
}

void DDReleaseSurfaceList(DDSurfaceList& surfaces) {
  for (DDSURFACEDATA& sd : surfaces) DDReleaseSurface(&sd);
}
