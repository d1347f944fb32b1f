// Helpers shared by the effect blits: target resolution, effect quads, and pixel access to locked
// surfaces in the layouts of the current mode.
#pragma once
#include <cstdint>

#include "dd/dd_surface.h"
#include "dd/dd_types.h"

// Direct3D: partners first, then BackBuffer -> VirBackBuffer while the virtual back buffer is on
// (either pointer may be null).
void DDResolveEffectTargets(DDSURFACEDATA** lppDst, DDSURFACEDATA** lppSrc);

// Writes four vertices (strip order) into a vertex buffer; false when it cannot be locked.
bool DDWriteEffectQuad(const plat::d3d::VertexBufferPtr& vb, const plat::d3d::QuadVertex (&v)[4]);
// Draws the quad in lpOwner's vertex buffer onto lpTarget with the stage state already set and
// texture lpTexture; the render target goes back to lpDefaultTarget. False when nothing was drawn.
bool DDDrawEffectQuad(DDSURFACEDATA* lpTarget, DDSURFACEDATA* lpOwner, const plat::d3d::TexturePtr& lpTexture);

// True when (x, y) lies inside the surface's picture.
inline bool DDInPicture(const DDSURFACEDATA* lpSD, std::int64_t x, std::int64_t y) {
  return x >= 0 && y >= 0 && x < lpSD->nWidth && y < lpSD->nHeight;
}
// True when v fits an int.
inline bool DDFitsInt(std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// The transparent value of the mode: the Direct3D transparent texel (16 or 32 bits) or
// g_dwTransparent under DirectDraw.
DWORD DDTransparentValue();

// A 16-bit texel of the texture layout in the back buffer's layout: red and blue moved, the
// 5-bit green doubled into the 6-bit field, the alpha bit dropped.
WORD DDTextureToBackBuffer16(WORD w);

// One channel field of a pixel: (p >> shift) & mask.
inline int DDField(DWORD p, int nShift, int nMask) { return static_cast<int>(p >> nShift) & nMask; }

// Reads and writes pixels of a locked surface.
inline DWORD DDGetPixel(const DDSURFACELOCK& lock, int x, int y) {
  const BYTE* p = lock.Row(y) + static_cast<std::ptrdiff_t>(x) * lock.nBytesPerPixel;
  return plat::LoadPixel(p, lock.nBytesPerPixel);
}
inline void DDPutPixel(const DDSURFACELOCK& lock, int x, int y, DWORD v) {
  plat::StorePixel(lock.Row(y) + static_cast<std::ptrdiff_t>(x) * lock.nBytesPerPixel, lock.nBytesPerPixel, v);
}

// The offsets k, nFirst <= k < nEnd, of 0 <= k < n for which d + k lies in 0..dLimit - 1 and
// s + k in 0..sLimit - 1 (empty when nEnd <= nFirst).
struct DDOffsetSpan {
  int nFirst = 0;
  int nEnd = 0;
};
DDOffsetSpan DDClipOffsets(std::int64_t n, std::int64_t d, std::int64_t dLimit, std::int64_t s, std::int64_t sLimit);
