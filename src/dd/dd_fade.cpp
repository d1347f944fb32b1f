/*
 * Runs a whole-screen fade as a series of calls, each drawing the level of the current angle and
 * then moving the angle on. Direct3D darkens whatever the target holds at that moment, while
 * DirectDraw rebuilds the screen from a saved picture or a source palette, so its steps do not add
 * up. The angles are file-wide state: one fade per direction can run at a time, and it has to be
 * called until it returns true before the next starts afresh. The DirectDraw picture also occupies
 * g_DDWorkSurface for the length of the fade.
 */
#include "dd/dd_fade.h"

#include <algorithm>
#include <cmath>

#include "base/logs.h"
#include "dd/dd_blit.h"
#include "dd/dd_device.h"
#include "dd/dd_surface.h"

using namespace plat::d3d;

namespace {

constexpr double kDegree = 0.017453292519943295;

// The fade angles, one per direction and back end; each is back at its start when its fade ends.
double g_dFadeOutD3D = 90.0;
double g_dFadeOutDD = 90.0;
double g_dFadeInD3D = 0.0;
double g_dFadeInDD = 0.0;

// Direct3D: a black quad of alpha 255 - n over the back buffer (or the virtual one). False when
// the scene or a render-target change fails; the angle must then stay.
bool DrawFadeQuad(int n) {
  DDSURFACEDATA* lpTarget = &BackBuffer;
  DDRedirectBackBuffer(&lpTarget);
  // With nothing to draw on, the step still counts as done, so the angle moves on and the caller's
  // fade loop ends.
  if (!lpTarget->lpDT) return true;
  // Level 255 gives alpha 0 and leaves the picture as it is; level 0 gives 0xFF000000, opaque
  // black. The caller's colour plays no part here.
  const D3DCOLOR color = static_cast<D3DCOLOR>((255 - n) & 0xFF) << 24;
  const float w = static_cast<float>(lpTarget->nWidth), h = static_cast<float>(lpTarget->nHeight);
  const float tw = static_cast<float>(lpTarget->nTexWidth > 0 ? lpTarget->nTexWidth : lpTarget->nWidth);
  const float th = static_cast<float>(lpTarget->nTexHeight > 0 ? lpTarget->nTexHeight : lpTarget->nHeight);
  // The picture may fill only part of its texture: 640 pixels in a 1024 wide texture give u =
  // 0.625.
  const float u = tw > 0 ? w / tw : 0.0f, v = th > 0 ? h / th : 0.0f;

  // Colour and alpha both come from the vertices alone, so a texture still bound to stage 0 cannot
  // show through the fade.
  lpDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  lpDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);

  const VertexBufferPtr& vb = lpTarget->lpDT->lpVertexBuffer;
  void* data = nullptr;
  if (!vb || plat::FAILED(vb->Lock(0, 4 * sizeof(QuadVertex), &data, 0))) return true;
  QuadVertex* q = static_cast<QuadVertex*>(data);
  // Direct3D 9 puts pixel centres on whole coordinates, so the quad is moved by half a pixel to
  // cover exactly the pixels 0..w - 1 and 0..h - 1.
  q[0] = QuadVertex{-0.5f, -0.5f, 0.0f, 1.0f, color, 0.0f, 0.0f};
  q[1] = QuadVertex{-0.5f, h - 0.5f, 0.0f, 1.0f, color, 0.0f, v};
  q[2] = QuadVertex{w - 0.5f, -0.5f, 0.0f, 1.0f, color, u, 0.0f};
  q[3] = QuadVertex{w - 0.5f, h - 0.5f, 0.0f, 1.0f, color, u, v};
  vb->Unlock();

  if (!DDBeginScene()) return false;
  if (!DDSetRenderTarget(lpTarget)) return false;
  lpDevice->SetStreamSource(0, vb, 0, sizeof(QuadVertex));
  lpDevice->SetFVF(kQuadVertexFvf);
  lpDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  // Later drawing expects the default target. If it cannot be put back the step counts as failed
  // and the same angle is drawn again.
  return DDSetRenderTarget(g_lpDeviceData->lpDefaultTarget) != 0;
}

// DirectDraw: the level n (0..256) of the picture on the screen.
void DrawFadeLevelDD(int n, plat::PALETTEENTRY* lpPalette, int nFirst, int nLast, BYTE bRed, BYTE bGreen, BYTE bBlue,
                     const plat::PALETTEENTRY* lpSrcPalette) {
  switch (g_DDState.nBpp) {
    case 8:
      // At 8 bits only the palette changes and the pixels stay. Both ends of the range are
      // included, so 10..245 uploads 236 entries, starting at lpPalette[10].
      DDBlendPalette(lpPalette, nFirst, nLast, n, bRed, bGreen, bBlue, lpSrcPalette);
      if (g_lpDDPalette)
        g_lpDDPalette->SetEntries(0, static_cast<DWORD>(nFirst), static_cast<DWORD>(nLast - nFirst + 1),
                                  lpPalette + nFirst);
      break;
    case 16:
    case 24:
    case 32: DDFade_UnPal(&BackBuffer, n, bRed, bGreen, bBlue, &g_DDWorkSurface); break;
    default: break;
  }
}

// DirectDraw above 8 bits: the picture the fade shows, taken on its first call.
void SaveStartPicture() {
  // The palette fade never alters pixels, so it has no picture to keep.
  if (g_DDState.nBpp == 8) return;
  DDBlt(&g_DDWorkSurface, 0, 0, g_DDWorkSurface.nWidth, g_DDWorkSurface.nHeight, &BackBuffer, 0, 0, 0);
}

}  // namespace

// Draws first and steps afterwards, so the end state is on the screen before true is returned.
// With dStep 30 the calls draw 90, 60, 30 and 0 degrees, and the fourth returns true. dStep must
// be above 0 or the end is not reached without bEndNow.
bool DDFadeOut(plat::PALETTEENTRY* lpPalette, int nFirst, int nLast, BYTE bRed, BYTE bGreen, BYTE bBlue,
               double dStep, const plat::PALETTEENTRY* lpSrcPalette, BYTE bEndNow) {
  const bool bD3D = DDIsD3D();
  double& a = bD3D ? g_dFadeOutD3D : g_dFadeOutDD;
  if (bD3D) {
    if (bEndNow) a = 0.0;
    // At 30 degrees the sine is 0.5, so the level is about 127 and the quad about half opaque.
    // Returning before the step keeps a failed frame from being skipped.
    if (!DrawFadeQuad(static_cast<int>(255.0 * std::sin(a * kDegree)))) return false;
  } else {
    // The exact comparison works because the start value is assigned, not computed. It has to come
    // before bEndNow changes the angle, or a fade ended on its first call would draw from an old
    // picture.
    if (a == 90.0) SaveStartPicture();
    if (bEndNow) a = 0.0;
    DrawFadeLevelDD(static_cast<int>(256.0 * std::sin(a * kDegree)), lpPalette, nFirst, nLast, bRed, bGreen, bBlue,
                    lpSrcPalette);
  }
  if (a > 0.0) {
    a -= dStep;
    if (a < 0.0) a = 0.0;
    return false;
  }
  a = 90.0;
  return true;
}

// The mirror of DDFadeOut, from 0 up to 90 degrees. Under DirectDraw the finished picture must be
// in BackBuffer before the first call: it is saved there and then overwritten with the plain
// colour.
bool DDFadeIn(plat::PALETTEENTRY* lpPalette, int nFirst, int nLast, BYTE bRed, BYTE bGreen, BYTE bBlue,
              double dStep, const plat::PALETTEENTRY* lpSrcPalette, BYTE bEndNow) {
  const bool bD3D = DDIsD3D();
  double& a = bD3D ? g_dFadeInD3D : g_dFadeInDD;
  if (bD3D) {
    if (bEndNow) a = 90.0;
    if (!DrawFadeQuad(static_cast<int>(255.0 * std::sin(a * kDegree)))) return false;
  } else {
    if (a == 0.0) SaveStartPicture();
    if (bEndNow) a = 90.0;
    DrawFadeLevelDD(static_cast<int>(256.0 * std::sin(a * kDegree)), lpPalette, nFirst, nLast, bRed, bGreen, bBlue,
                    lpSrcPalette);
  }
  if (a < 90.0) {
    a += dStep;
    if (a > 90.0) a = 90.0;
    return false;
  }
  a = 0.0;
  return true;
}

bool DDFade_UnPal(DDSURFACEDATA* lpSD, int nLevel, BYTE bRed, BYTE bGreen, BYTE bBlue, DDSURFACEDATA* lpSrc) {
  if (DDIsD3D()) {
    DebugLog("D3DではDDFade_UnPalは未対応");
    return true;
  }
  DDSURFACELOCK dst(lpSD);
  if (!dst.IsLocked()) return false;
  DDSURFACELOCK src(lpSrc);
  if (!src.IsLocked()) return false;

  const int s = nLevel;
  const int width = std::min(lpSD->nWidth, lpSrc->nWidth);
  const int height = std::min(lpSD->nHeight, lpSrc->nHeight);
  // The fourth byte of each pixel is not written. A channel of 200 at level 128 toward black
  // becomes 200 * 128 >> 8 = 100; at level 256 the colour's share is 0 and the channel comes back
  // unchanged.
  if (g_DDState.nBpp == 32) {
    // The colour's share, computed once per call.
    const int cr = bRed * (256 - s), cg = bGreen * (256 - s), cb = bBlue * (256 - s);
    for (int y = 0; y < height; ++y) {
      BYTE* out = dst.Row(y);
      const BYTE* in = src.Row(y);
      for (int x = 0; x < width; ++x, out += 4, in += 4) {
        out[2] = static_cast<BYTE>((in[2] * s + cr) >> 8);
        out[1] = static_cast<BYTE>((in[1] * s + cg) >> 8);
        out[0] = static_cast<BYTE>((in[0] * s + cb) >> 8);
      }
    }
  } else if (g_DDState.nBpp == 16) {
    struct Channel {
      int shift;
      int mask;
      int colour;  // colour x (256 - s)
    };
    const DDPIXELMASKS& m = g_PixelMasks;
    const Channel channels[3] = {{m.nRShift, m.nRMask, bRed * (256 - s)},
                                 {m.nGShift, m.nGMask, bGreen * (256 - s)},
                                 {m.nBShift, m.nBMask, bBlue * (256 - s)}};
    for (int y = 0; y < height; ++y) {
      BYTE* out = dst.Row(y);
      const BYTE* in = src.Row(y);
      for (int x = 0; x < width; ++x, out += 2, in += 2) {
        const unsigned p = static_cast<unsigned>(in[0] | in[1] << 8);
        unsigned result = 0;
        for (const Channel& ch : channels) {
          // A layout without this channel would divide by zero below.
          if (ch.mask == 0) continue;
          // The field is widened to 0..255 to mix with the 8-bit colour, then narrowed again.
          // Field 16 of mask 31 becomes 131; at level 128 toward black that mixes to 65, which
          // goes back as 7.
          const int c = static_cast<int>((p >> ch.shift) & static_cast<unsigned>(ch.mask)) * 255 / ch.mask;
          const int mix = ((c * s + ch.colour) >> 8) & 0xFFFF;
          result |= static_cast<unsigned>(mix * ch.mask / 255) << ch.shift;
        }
        out[0] = static_cast<BYTE>(result);
        out[1] = static_cast<BYTE>(result >> 8);
      }
    }
  }
  return true;
}

void DDBlendPalette(plat::PALETTEENTRY* lpPalette, int nFirst, int nLast, int nLevel, BYTE bRed, BYTE bGreen,
                    BYTE bBlue, const plat::PALETTEENTRY* lpSrcPalette) {
  // Starting from the source entries on each call keeps the steps from compounding, provided the
  // two palettes are separate arrays. A range with nLast below nFirst does nothing.
  for (int k = nFirst; k <= nLast; ++k) lpPalette[k] = lpSrcPalette[k];
  for (int k = nFirst; k <= nLast; ++k) {
    plat::PALETTEENTRY& e = lpPalette[k];
    e.peRed = static_cast<BYTE>((e.peRed * nLevel + bRed * (256 - nLevel)) >> 8);
    e.peGreen = static_cast<BYTE>((e.peGreen * nLevel + bGreen * (256 - nLevel)) >> 8);
    e.peBlue = static_cast<BYTE>((e.peBlue * nLevel + bBlue * (256 - nLevel)) >> 8);
    e.peFlags = 1;
  }
}
