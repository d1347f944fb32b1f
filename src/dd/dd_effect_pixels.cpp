/*
 * Prepares the surfaces, quads and pixel values that effect blits need. Surface pointers are
 * resolved first; a blit then either writes a quad's vertices and draws them through the device,
 * or works on the pixels of locked memory. The vertices must be written before the draw, which
 * streams whatever the owner's buffer holds. The pixel side depends on the masks and bit depth of
 * the current mode.
 */
#include "dd/dd_effect_pixels.h"

#include <algorithm>

#include "dd/dd_device.h"

using namespace plat::d3d;

void DDResolveEffectTargets(DDSURFACEDATA** lppDst, DDSURFACEDATA** lppSrc) {
  if (!DDIsD3D()) return;
  for (DDSURFACEDATA** lpp : {lppDst, lppSrc}) {
    if (lpp == nullptr || *lpp == nullptr) continue;
    DDGetPartner(lpp);
    DDRedirectBackBuffer(lpp);
  }
}

bool DDWriteEffectQuad(const VertexBufferPtr& vb, const QuadVertex (&v)[4]) {
  if (!vb) return false;
  void* data = nullptr;
  if (plat::FAILED(vb->Lock(0, 4 * sizeof(QuadVertex), &data, 0))) return false;
  QuadVertex* out = static_cast<QuadVertex*>(data);
  for (int i = 0; i < 4; ++i) out[i] = v[i];
  vb->Unlock();
  return true;
}

bool DDDrawEffectQuad(DDSURFACEDATA* lpTarget, DDSURFACEDATA* lpOwner, const TexturePtr& lpTexture) {
  if (!DDBeginScene()) return false;
  if (!DDSetRenderTarget(lpTarget)) return false;
  lpDevice->SetTexture(0, lpTexture);
  lpDevice->SetStreamSource(0, lpOwner->lpDT->lpVertexBuffer, 0, sizeof(QuadVertex));
  lpDevice->SetFVF(kQuadVertexFvf);
  lpDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  return DDSetRenderTarget(g_lpDeviceData->lpDefaultTarget) != 0;
}

DWORD DDTransparentValue() {
  if (!DDIsD3D()) return g_dwTransparent;
  return g_DDState.nBpp == 16 ? g_lpDeviceData->wTransparentTexel16 : g_lpDeviceData->dwTransparentTexel;
}

WORD DDTextureToBackBuffer16(WORD w) {
  const DDPIXELMASKS& t = g_PixelMasks;
  const DDPIXELMASKS& b = g_BackBufferMasks;
  // Doubling leaves the lowest bit of the wider green field clear: 31 becomes 62, not 63.
  const unsigned g = static_cast<unsigned>(DDField(w, t.nGShift, t.nGMask)) * 2;
  const unsigned bl = static_cast<unsigned>(DDField(w, t.nBShift, t.nBMask));
  const unsigned r = static_cast<unsigned>(DDField(w, t.nRShift, t.nRMask));
  return static_cast<WORD>(g << b.nGShift | bl << b.nBShift | r << b.nRShift);
}

DDOffsetSpan DDClipOffsets(std::int64_t n, std::int64_t d, std::int64_t dLimit, std::int64_t s, std::int64_t sLimit) {
  std::int64_t lo = 0, hi = n;
  // With n 10, d -3, dLimit 5, s 0 and sLimit 100, lo becomes 3 and hi 8, so offsets 3..7 remain.
  lo = std::max({lo, -d, -s});
  hi = std::min({hi, dLimit - d, sLimit - s});
  if (hi <= lo) return {};
  return {static_cast<int>(lo), static_cast<int>(hi)};
}
