/*
 * Draws copies, scaled copies, fills, frames and numbers on surfaces through either Direct3D or
 * DirectDraw, chosen on each call by DDIsD3D. Under Direct3D a blit settles its real surfaces with
 * ResolveTargets, then draws a textured quad, or copies pixel by pixel when either side is a
 * system-memory texture. Under DirectDraw the rectangles are clipped by hand and given to BltFast
 * or Blt. Draw colour and colour operation live in g_lpDeviceData, so they must be set before the
 * blit that uses them. The Direct3D paths return nonzero for success, the DirectDraw paths mostly
 * the result code of the surface call.
 */
#include "dd/dd_blit.h"

#include "dd/dd_device.h"
#include "dd/dd_palette.h"
#include "dd/dd_surface.h"

using namespace plat::d3d;
using plat::RECT;

namespace {

// ---- Direct3D helpers

bool Is16Bit() { return g_DDState.nBpp == 16; }

// A 16-bit texel of the texture layout (A1R5G5B5) as the ARGB colour that Clear stores back as
// exactly that texel.
D3DCOLOR Texel16ToArgb(WORD w) {
  // The colour bits come from UnpackXrgb and the top bit of the texel becomes full or zero alpha:
  // 0x8000 gives 0xFF000000 and 0x0000 gives 0.
  const plat::Xrgb rgb = plat::UnpackXrgb(plat::kPixelFormatA1R5G5B5, w);
  return ((w & 0x8000u) != 0 ? 0xFF000000u : 0u) | rgb;
}

// Partners, then the virtual back buffer: while it is flushed the copy goes from VirBackBuffer to
// BackBuffer, otherwise drawing aimed at BackBuffer goes to VirBackBuffer when that is on.
void ResolveTargets(DDSURFACEDATA** lppDst, DDSURFACEDATA** lppSrc) {
  // The caller's own pointers are rewritten, so its later comparisons with &BackBuffer see the
  // surface really drawn to. During a flush both results are replaced, whatever was passed in.
  DDGetPartner(lppDst);
  if (lppSrc != nullptr) DDGetPartner(lppSrc);
  if (g_lpDeviceData->bFlushing) {
    *lppDst = &BackBuffer;
    if (lppSrc != nullptr) *lppSrc = &VirBackBuffer;
    return;
  }
  DDRedirectBackBuffer(lppDst);
  if (lppSrc != nullptr) DDRedirectBackBuffer(lppSrc);
}

// The four corners in strip order: top-left, bottom-left, top-right, bottom-right.
bool WriteQuad(const VertexBufferPtr& vb, float x0, float y0, float x1, float y1, D3DCOLOR color, float u0, float v0,
               float u1, float v1) {
  // False means that the buffer holds no new quad; the callers then leave out the draw but still
  // put the render target back.
  if (!vb) return false;
  void* data = nullptr;
  if (plat::FAILED(vb->Lock(0, 4 * sizeof(QuadVertex), &data, 0))) return false;
  QuadVertex* v = static_cast<QuadVertex*>(data);
  v[0] = QuadVertex{x0, y0, 0.0f, 1.0f, color, u0, v0};
  v[1] = QuadVertex{x0, y1, 0.0f, 1.0f, color, u0, v1};
  v[2] = QuadVertex{x1, y0, 0.0f, 1.0f, color, u1, v0};
  v[3] = QuadVertex{x1, y1, 0.0f, 1.0f, color, u1, v1};
  vb->Unlock();
  return true;
}

bool InSurface(const DDSURFACEDATA* lpSD, int x, int y) {
  return x >= 0 && y >= 0 && x < lpSD->nWidth && y < lpSD->nHeight;
}

// One pixel of the software path: 16-bit words converted to the full-screen back buffer's layout
// when asked, transparent source pixels left out under flag 1.
class SoftwarePixelCopy {
 public:
  // Both locks are kept by reference and must outlive this object.
  SoftwarePixelCopy(const DDSURFACELOCK& dst, const DDSURFACELOCK& src, bool bConvert, bool bSkipTransparent)
      : dst_(dst), src_(src), convert_(bConvert), skip_(bSkipTransparent) {}

  void Copy(int dx, int dy, int sx, int sy) const {
    if (Is16Bit()) {
      const BYTE* in = src_.Row(sy) + static_cast<std::ptrdiff_t>(sx) * 2;
      WORD w = static_cast<WORD>(in[0] | in[1] << 8);
      // The comparison is made before conversion, because the transparent texel is held in the
      // texture layout.
      if (skip_ && w == g_lpDeviceData->wTransparentTexel16) return;
      if (convert_) w = ToBackBuffer16(w);
      BYTE* out = dst_.Row(dy) + static_cast<std::ptrdiff_t>(dx) * 2;
      out[0] = static_cast<BYTE>(w);
      out[1] = static_cast<BYTE>(w >> 8);
      return;
    }
    const BYTE* in = src_.Row(sy) + static_cast<std::ptrdiff_t>(sx) * 4;
    const DWORD v = plat::LoadPixel(in, 4);
    if (skip_ && v == g_lpDeviceData->dwTransparentTexel) return;
    plat::StorePixel(dst_.Row(dy) + static_cast<std::ptrdiff_t>(dx) * 4, 4, v);
  }

 private:
  static WORD ToBackBuffer16(WORD w) {
    const DDPIXELMASKS& t = g_PixelMasks;
    const DDPIXELMASKS& b = g_BackBufferMasks;
    // Green is doubled to fill a field one bit wider than the texture's five: 20 becomes 40, and
    // 31 becomes 62. Red and blue keep their values, and the alpha bit is not carried over.
    const unsigned g = (static_cast<unsigned>(w >> t.nGShift) & static_cast<unsigned>(t.nGMask)) * 2;
    const unsigned bl = static_cast<unsigned>(w >> t.nBShift) & static_cast<unsigned>(t.nBMask);
    const unsigned r = static_cast<unsigned>(w >> t.nRShift) & static_cast<unsigned>(t.nRMask);
    return static_cast<WORD>(g << b.nGShift | bl << b.nBShift | r << b.nRShift);
  }

  const DDSURFACELOCK& dst_;
  const DDSURFACELOCK& src_;
  bool convert_;
  bool skip_;
};

// Direct3D with a system-memory texture on either side: the pixels copied by hand.
int SoftwareBlt(DDSURFACEDATA* lpSD, int x, int y, int nWidth, int nHeight, DDSURFACEDATA* lpSrc, int sx, int sy,
                int nSrcWidth, int nSrcHeight, DWORD dwFlags) {
  if (g_DDState.nBpp != 16 && g_DDState.nBpp != 32) return 0;
  DDSURFACELOCK dst(lpSD);
  if (!dst.IsLocked()) return 0;
  DDSURFACELOCK src(lpSrc);
  if (!src.IsLocked()) return 0;
  // Conversion is wanted only for 16-bit words going to the full-screen back buffer; between other
  // surfaces they are copied unchanged.
  const SoftwarePixelCopy pixel(dst, src, Is16Bit() && DDIsFullScreenBackBuffer(lpSD) != 0, dwFlags == 1);

  // Equal sizes need no scaling. Each pixel is tested against both surfaces, so parts outside
  // either are skipped and the rest keeps its position.
  if (nSrcWidth == nWidth && nSrcHeight == nHeight) {
    for (int i = 0; i < nHeight; ++i)
      for (int j = 0; j < nWidth; ++j)
        if (InSurface(lpSD, x + j, y + i) && InSurface(lpSrc, sx + j, sy + i)) pixel.Copy(x + j, y + i, sx + j, sy + i);
    return 1;
  }
  if (nWidth <= 0 || nHeight <= 0) return 1;
  // Source pixels per destination pixel; the position is cut to a whole number, so 4 columns
  // stretched to 8 use a ratio of 0.5 and destination column 5 reads source column 2. The sizes
  // were checked above, which keeps the division from meeting 0.
  const float rx = static_cast<float>(nSrcWidth) / static_cast<float>(nWidth);
  const float ry = static_cast<float>(nSrcHeight) / static_cast<float>(nHeight);
  for (int i = 0; i < nHeight; ++i) {
    const int srcRow = sy + static_cast<int>(static_cast<float>(i) * ry);
    for (int j = 0; j < nWidth; ++j) {
      const int o = static_cast<int>(static_cast<float>(j) * rx);
      int srcCol = 0;
      // A negative source width mirrors the picture, with sx as the edge just right of the first
      // column read: sx 10 and width -4 drawn 4 wide read columns 9, 8, 7, 6. A source width of 0
      // copies nothing, as offset 0 is already beyond its end.
      if (nSrcWidth >= 0) {
        if (o < 0 || o > nSrcWidth - 1) continue;
        srcCol = sx + o;
      } else {
        if (o <= nSrcWidth || o > 0) continue;
        srcCol = sx + o - 1;
      }
      if (InSurface(lpSD, x + j, y + i) && InSurface(lpSrc, srcCol, srcRow)) pixel.Copy(x + j, y + i, srcCol, srcRow);
    }
  }
  return 1;
}

int BltStretchD3D(DDSURFACEDATA* lpSD, int x, int y, int nWidth, int nHeight, DDSURFACEDATA* lpSrc, int sx, int sy,
                  int nSrcWidth, int nSrcHeight, DWORD dwFlags) {
  if (lpSD == nullptr || lpSrc == nullptr) return 0;
  ResolveTargets(&lpSD, &lpSrc);
  if (!lpSD->lpDT || !lpSrc->lpDT) return 0;
  // This must follow ResolveTargets, since the surfaces it put in place decide which path is
  // taken.
  if (lpSD->lpDT->bSysMemTexture || lpSrc->lpDT->bSysMemTexture)
    return SoftwareBlt(lpSD, x, y, nWidth, nHeight, lpSrc, sx, sy, nSrcWidth, nSrcHeight, dwFlags);
  // Released while the device is lost: nothing to draw from.
  if (!lpSrc->lpDT->lpTexture) return 0;

  DDDEVICEDATA& dev = *g_lpDeviceData;
  // Texture coordinates are fractions of the texture's size, not of the surface's, as the two are
  // kept separately: sx 64 in a texture 256 wide gives 0.25. A size of 0 or less is taken as 1 to
  // avoid dividing by zero.
  const float tw = static_cast<float>(lpSrc->nTexWidth > 0 ? lpSrc->nTexWidth : 1);
  const float th = static_cast<float>(lpSrc->nTexHeight > 0 ? lpSrc->nTexHeight : 1);
  // Direct3D 9 puts pixel centres on whole coordinates, so moving the quad by half a pixel lines
  // texels up with pixels and keeps an unscaled copy sharp. The quad goes into the source's vertex
  // buffer and carries the current draw colour.
  const bool written =
      WriteQuad(lpSrc->lpDT->lpVertexBuffer, static_cast<float>(x) - 0.5f, static_cast<float>(y) - 0.5f,
                static_cast<float>(x + nWidth) - 0.5f, static_cast<float>(y + nHeight) - 0.5f, dev.dwDrawColor,
                static_cast<float>(sx) / tw, static_cast<float>(sy) / th, static_cast<float>(sx + nSrcWidth) / tw,
                static_cast<float>(sy + nSrcHeight) / th);

  if (!DDBeginScene()) return 0;
  if (!DDSetRenderTarget(lpSD)) return 0;

  // Flag 0 asks for an opaque copy. The keyed source pixels would leave the old picture visible,
  // so the target area is first filled with the target's own transparent colour: the key colour on
  // BackBuffer, the transparent texel elsewhere. The clear has to come before the draw.
  if (dwFlags == 0 && lpSrc->lpDT->bColorKey) {
    D3DCOLOR clearTo = 0;
    if (lpSD == &BackBuffer)
      clearTo = Is16Bit() ? Texel16ToArgb(dev.wKeyColor16) : dev.dwKeyColor;
    else
      clearTo = Is16Bit() ? Texel16ToArgb(dev.wTransparentTexel16) : dev.dwTransparentTexel;
    const D3DRECT rc{x, y, x + nWidth, y + nHeight};
    lpDevice->Clear(1, &rc, D3DCLEAR_TARGET, clearTo, 1.0f, 0);
  }

  // All six stage settings are written for each blit because DDFillRectD3D leaves the same stage
  // set to the texture factor. The diffuse argument is the draw colour stored in the vertices.
  lpDevice->SetTextureStageState(0, D3DTSS_COLOROP, static_cast<DWORD>(dev.nColorOp));
  lpDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  lpDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, static_cast<DWORD>(dev.nAlphaOp));
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  lpDevice->SetTexture(0, lpSrc->lpDT->lpTexture);
  if (written) {
    lpDevice->SetStreamSource(0, lpSrc->lpDT->lpVertexBuffer, 0, sizeof(QuadVertex));
    lpDevice->SetFVF(kQuadVertexFvf);
    lpDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  }
  // From here on the default target is current again, which is also done when the quad could not
  // be written.
  return DDSetRenderTarget(dev.lpDefaultTarget);
}

// ---- DirectDraw helpers

const plat::dd::SurfacePtr* DDSurfaceOf(const DDSURFACEDATA* lpSD) {
  if (lpSD == nullptr || !lpSD->lpDDS || !lpSD->lpDDS->lpDDSurface) return nullptr;
  return &lpSD->lpDDS->lpDDSurface;
}

// Clips (left, right) of a rectangle to 0..limit independently on both sides.
void ClipSpan(int& lo, int& hi, int limit) {
  if (lo < 0) lo = 0;
  if (hi > limit) hi = limit;
}

int BltDD(DDSURFACEDATA* lpSD, int x, int y, int nWidth, int nHeight, DDSURFACEDATA* lpSrc, int sx, int sy,
          DWORD dwFlags) {
  const plat::dd::SurfacePtr* dst = DDSurfaceOf(lpSD);
  const plat::dd::SurfacePtr* src = DDSurfaceOf(lpSrc);
  if (dst == nullptr || src == nullptr) return plat::dd::DDERR_INVALIDPARAMS;
  const int dstW = (*dst)->Width(), dstH = (*dst)->Height();
  RECT rc{sx, sy, sx + nWidth, sy + nHeight};
  // A source rectangle reaching outside the source is cut there; the destination point stays.
  ClipSpan(rc.left, rc.right, (*src)->Width());
  ClipSpan(rc.top, rc.bottom, (*src)->Height());
  // Each destination edge is clipped on its own.
  if (x < 0) {
    // The hidden part is skipped in the source too: x = -8 moves the source's left edge 8 to the
    // right and draws from column 0.
    rc.left += -x;
    x = 0;
  }
  // The width is measured after the left edge was cut. With a target 640 wide, x 620 and 32
  // columns, only 640 - 620 = 20 are kept.
  if (x + rc.Width() > dstW) rc.right = rc.left + (dstW - x);
  if (y < 0) {
    rc.top += -y;
    y = 0;
  }
  if (y + rc.Height() > dstH) rc.bottom = rc.top + (dstH - y);
  // Flag 1 goes through unchanged, as it is BltFast's own bit for the source colour key.
  return (*dst)->BltFast(x, y, *src, &rc, dwFlags | plat::dd::DDBLTFAST_WAIT);
}

int BltStretchDD(DDSURFACEDATA* lpSD, int x, int y, int nWidth, int nHeight, DDSURFACEDATA* lpSrc, int sx, int sy,
                 int nSrcWidth, int nSrcHeight, DWORD dwFlags) {
  if (nWidth <= 0 || nHeight <= 0) return 0;
  const plat::dd::SurfacePtr* dst = DDSurfaceOf(lpSD);
  const plat::dd::SurfacePtr* src = DDSurfaceOf(lpSrc);
  if (dst == nullptr || src == nullptr) return plat::dd::DDERR_INVALIDPARAMS;
  const int dstW = (*dst)->Width(), dstH = (*dst)->Height();
  RECT d{x, y, x + nWidth, y + nHeight};
  RECT s{sx, sy, sx + nSrcWidth, sy + nSrcHeight};
  // The ratios come from the full sizes, before any clipping, so that cutting the target does not
  // change the scale.
  const double fx = static_cast<double>(nSrcWidth) / nWidth;
  const double fy = static_cast<double>(nSrcHeight) / nHeight;
  ClipSpan(s.left, s.right, (*src)->Width());
  ClipSpan(s.top, s.bottom, (*src)->Height());
  // Pixels cut from the target are converted to source pixels: at a ratio of 0.5, a left edge of
  // -10 moves the source edge by 5.
  if (d.left < 0) {
    s.left += static_cast<int>(-d.left * fx);
    d.left = 0;
  }
  if (d.right > dstW) {
    // The source is cut first, because the overhang can no longer be worked out once d.right is
    // set to the limit.
    s.right -= static_cast<int>((d.right - dstW) * fx);
    d.right = dstW;
  }
  if (d.top < 0) {
    s.top += static_cast<int>(-d.top * fy);
    d.top = 0;
  }
  if (d.bottom > dstH) {
    s.bottom -= static_cast<int>((d.bottom - dstH) * fy);
    d.bottom = dstH;
  }
  // Blt uses another bit than BltFast for the source colour key, so flag 1 is translated here;
  // other flags are passed on.
  const DWORD flags = dwFlags == 1 ? (plat::dd::DDBLT_KEYSRC | plat::dd::DDBLT_WAIT) : (dwFlags | plat::dd::DDBLT_WAIT);
  return (*dst)->Blt(&d, *src, &s, flags, nullptr);
}

}  // namespace

// ---- Blits

int DDBlt(DDSURFACEDATA* lpSD, int x, int y, int nWidth, int nHeight, DDSURFACEDATA* lpSrc, int sx, int sy,
          DWORD dwFlags) {
  // Direct3D has a single path for both kinds of copy; a source size equal to the target size
  // makes it unscaled.
  if (DDIsD3D()) return DDBltStretch(lpSD, x, y, nWidth, nHeight, lpSrc, sx, sy, nWidth, nHeight, dwFlags);
  return BltDD(lpSD, x, y, nWidth, nHeight, lpSrc, sx, sy, dwFlags);
}

int DDBltStretch(DDSURFACEDATA* lpSD, int x, int y, int nWidth, int nHeight, DDSURFACEDATA* lpSrc, int sx, int sy,
                 int nSrcWidth, int nSrcHeight, DWORD dwFlags) {
  if (DDIsD3D()) return BltStretchD3D(lpSD, x, y, nWidth, nHeight, lpSrc, sx, sy, nSrcWidth, nSrcHeight, dwFlags);
  return BltStretchDD(lpSD, x, y, nWidth, nHeight, lpSrc, sx, sy, nSrcWidth, nSrcHeight, dwFlags);
}

void DDBltEx(DDSURFACEDATA* lpSD, int x, int y, int nWidth, int nHeight, DDSURFACEDATA* lpSrc, int sx, int sy,
             DWORD dwFlags, const DDSTATEPAIR* lpState) {
  // Without Direct3D the state is ignored and the copy takes the BltFast path, where
  // DDBltWithState would take the stretching one.
  if (DDIsD3D())
    DDBltWithState(lpSD, x, y, nWidth, nHeight, lpSrc, sx, sy, nWidth, nHeight, dwFlags, lpState);
  else
    DDBlt(lpSD, x, y, nWidth, nHeight, lpSrc, sx, sy, dwFlags);
}

void DDBltWithState(DDSURFACEDATA* lpSD, int x, int y, int nWidth, int nHeight, DDSURFACEDATA* lpSrc, int sx,
                    int sy, int nSrcWidth, int nSrcHeight, DWORD dwFlags, const DDSTATEPAIR* lpState) {
  if (!DDIsD3D() || lpState == nullptr) {
    DDBltStretch(lpSD, x, y, nWidth, nHeight, lpSrc, sx, sy, nSrcWidth, nSrcHeight, dwFlags);
    return;
  }
  // The state lasts for one blit. Afterwards the defaults are set, not the earlier values, so a
  // draw colour or colour operation chosen by the caller beforehand is lost. The alpha operation
  // is left alone.
  DDSetDrawColor(lpState->dwDrawColor);
  DDSetColorOp(lpState->nColorOp);
  DDBltStretch(lpSD, x, y, nWidth, nHeight, lpSrc, sx, sy, nSrcWidth, nSrcHeight, dwFlags);
  DDResetDrawColor();
  DDResetColorOp();
}

// ---- Fills

int DDFillRect(DDSURFACEDATA* lpSD, int x, int y, int nWidth, int nHeight, DWORD dwPalNum) {
  // The palette number is turned into a colour here; DDFillRectD3D takes the colour itself, alpha
  // included.
  if (DDIsD3D()) return DDFillRectD3D(lpSD, x, y, nWidth, nHeight, PalNumToRGB(dwPalNum));
  const plat::dd::SurfacePtr* dst = DDSurfaceOf(lpSD);
  if (dst == nullptr) return plat::dd::DDERR_INVALIDPARAMS;
  RECT rc{x, y, x + nWidth, y + nHeight};
  // The target has to be cut to the surface by hand, as a DirectDraw Blt without a clipper rejects
  // a rectangle reaching outside.
  ClipSpan(rc.left, rc.right, (*dst)->Width());
  ClipSpan(rc.top, rc.bottom, (*dst)->Height());
  plat::dd::DDBLTFX fx;
  fx.dwFillColor = PalNumToRGB(dwPalNum);
  return (*dst)->Blt(&rc, nullptr, nullptr, plat::dd::DDBLT_COLORFILL | plat::dd::DDBLT_WAIT, &fx);
}

int DDFill(DDSURFACEDATA* lpSD, DWORD dwPalNum) {
  if (lpSD == nullptr) return 0;
  return DDFillRect(lpSD, 0, 0, lpSD->nWidth, lpSD->nHeight, dwPalNum);
}

int DDFillRectD3D(DDSURFACEDATA* lpSD, int x, int y, int nWidth, int nHeight, DWORD dwColor) {
  if (lpSD == nullptr || !DDIsD3D()) return 0;
  // There is no source to redirect, hence the null; the tests below look at the surface chosen
  // here.
  ResolveTargets(&lpSD, nullptr);
  if (!lpSD->lpDT) return 0;
  DDDEVICEDATA& dev = *g_lpDeviceData;

  if (lpSD->lpDT->bSysMemTexture) {
    if (!Is16Bit() && g_DDState.nBpp != 32) return 0;
    DDSURFACELOCK lock(lpSD);
    if (!lock.IsLocked()) return 0;
    // 16-bit textures take the colour in their own layout, alpha as its top bit.
    const DWORD value = Is16Bit() ? plat::PackXrgb(plat::kPixelFormatA1R5G5B5, dwColor & 0xFFFFFFu,
                                                   static_cast<BYTE>(dwColor >> 24))
                                  : dwColor;
    const int bytes = Is16Bit() ? 2 : 4;
    // Every pixel is tested against the surface, so no clipping of the rectangle is needed on this
    // path.
    for (int i = y; i < y + nHeight; ++i)
      for (int j = x; j < x + nWidth; ++j)
        if (InSurface(lpSD, j, i)) plat::StorePixel(lock.Row(i) + static_cast<std::ptrdiff_t>(j) * bytes, bytes, value);
    return 1;
  }

  if (!DDBeginScene()) return 0;
  if (!DDSetRenderTarget(lpSD)) return 0;
  RECT rc{x, y, x + nWidth, y + nHeight};
  ClipSpan(rc.left, rc.right, lpSD->nWidth);
  ClipSpan(rc.top, rc.bottom, lpSD->nHeight);

  // Which colour counts as transparent depends on the target, as in the opaque blit.
  const DWORD transparent = lpSD == &BackBuffer ? dev.dwKeyColor : dev.dwTransparentTexel;
  if (lpSD->lpDT->bColorKey && dwColor == transparent) {
    // Clearing writes the texel as it is; a blended quad of alpha 0 would change nothing.
    D3DCOLOR clearTo = transparent;
    if (Is16Bit() && lpSD != &BackBuffer) clearTo = Texel16ToArgb(dev.wTransparentTexel16);
    const D3DRECT d3drc{rc.left, rc.top, rc.right, rc.bottom};
    lpDevice->Clear(1, &d3drc, D3DCLEAR_TARGET, clearTo, 1.0f, 0);
    return DDSetRenderTarget(dev.lpDefaultTarget);
  }

  // A fill has no source, so the quad goes into the target's own vertex buffer. Its texture
  // coordinates are all 0 because no texture is bound.
  if (WriteQuad(lpSD->lpDT->lpVertexBuffer, static_cast<float>(rc.left) - 0.5f, static_cast<float>(rc.top) - 0.5f,
                static_cast<float>(rc.right) - 0.5f, static_cast<float>(rc.bottom) - 0.5f, dwColor, 0.0f, 0.0f, 0.0f,
                0.0f)) {
    // Colour and alpha are both taken from the texture factor, so the fill depends on neither the
    // current draw colour nor the colour operation.
    lpDevice->SetRenderState(D3DRS_TEXTUREFACTOR, dwColor);
    lpDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    lpDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    lpDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    lpDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
    lpDevice->SetTexture(0, nullptr);
    lpDevice->SetStreamSource(0, lpSD->lpDT->lpVertexBuffer, 0, sizeof(QuadVertex));
    lpDevice->SetFVF(kQuadVertexFvf);
    lpDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  }
  return DDSetRenderTarget(dev.lpDefaultTarget);
}

// ---- Blit state

void DDSetDrawColor(DWORD dwColor) {
  // Read when the next Direct3D blit writes its vertices; without Direct3D the call does nothing.
  if (DDIsD3D()) g_lpDeviceData->dwDrawColor = dwColor;
}
// White with full alpha is neutral: modulating the texture by it leaves its colours as they are.
void DDResetDrawColor() { DDSetDrawColor(0xFFFFFFFF); }
void DDSetColorOp(int nOp) {
  if (DDIsD3D()) g_lpDeviceData->nColorOp = nOp;
}
void DDResetColorOp() { DDSetColorOp(D3DTOP_MODULATE); }
void DDResetAlphaOp() {
  // The first argument is the texture, so blits take their alpha from it and ignore that of the
  // draw colour.
  if (DDIsD3D()) g_lpDeviceData->nAlphaOp = D3DTOP_SELECTARG1;
}

// ---- Frames and digit strips

void DDDrawFrame(DDSURFACEDATA* lpSD, int x, int y, int nWidth, int nHeight, int nThick, DWORD dwPalNum) {
  // The four bars lie inside the box and overlap at the corners. With x 10, width 100 and
  // thickness 2, the right bar covers columns 108 and 109.
  DDFillRect(lpSD, x, y, nWidth, nThick, dwPalNum);
  DDFillRect(lpSD, x, y + nHeight - nThick, nWidth, nThick, dwPalNum);
  DDFillRect(lpSD, x, y, nThick, nHeight, dwPalNum);
  DDFillRect(lpSD, x + nWidth - nThick, y, nThick, nHeight, dwPalNum);
}

void DDBltFramed(DDSURFACEDATA* lpSD, int x, int y, int nWidth, int nHeight, DDSURFACEDATA* lpSrc, int nThick,
                 DWORD dwPalNum) {
  DDBlt(lpSD, x, y, nWidth, nHeight, lpSrc, 0, 0, 0);
  // The frame lies wholly outside the picture: a thickness of 2 starts it 2 pixels further left
  // and up and makes it 4 wider and higher.
  DDDrawFrame(lpSD, x - nThick, y - nThick, nWidth + 2 * nThick, nHeight + 2 * nThick, nThick, dwPalNum);
}

void DDDrawNumber(DDSURFACEDATA* lpSD, int x, int y, int nWidth, int nHeight, DDSURFACEDATA* lpSrc, int sx, int sy,
                  DWORD dwFlags, int nValue, int nDigits, int bCentre) {
  if (nValue < 0) return;  // not a count or a time: nothing to show
  // Ten places hold the largest 32-bit int, 2147483647.
  int digits[10] = {};
  int nCount = 0;
  int n = nValue;
  // The body runs at least once so that 0 gives one digit. Digits are gathered from the last to
  // the first.
  do {
    digits[nCount++] = n % 10;
    n /= 10;
  } while (n > 0);
  int nOffset = 0;
  // Short numbers are moved right without leading zeros: 42 in 4 places of 16 pixels starts at 32,
  // or at 16 when centred. A number longer than nDigits is drawn whole and runs on to the right.
  if (nCount < nDigits) {
    nOffset = (nDigits - nCount) * nWidth;
    if (bCentre) nOffset /= 2;
  }
  for (int k = 0; k < nCount; ++k) {
    // Reads the digits back in writing order. The strip holds 0 to 9 side by side from sx, so with
    // a width of 16 digit 7 is taken from sx + 112.
    const int d = digits[nCount - 1 - k];
    DDBlt(lpSD, x + nOffset + k * nWidth, y, nWidth, nHeight, lpSrc, sx + nWidth * d, sy, dwFlags);
  }
}
