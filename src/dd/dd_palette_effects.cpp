/*
 * Rotates palette ranges, loads the 8-bit blend table, and lays colours or half-transparent
 * pictures over surfaces. DDBltColorChange and DDBltTranslucent first pick a path: under Direct3D,
 * textures in video memory are drawn as one quad through the device, while other cases lock both
 * surfaces and go pixel by pixel. The pixel loops take their clipped coordinates from VisitCopy
 * and branch on g_DDState.nBpp; a depth without a branch draws nothing. Under Direct3D the
 * surfaces must be resolved before their lpDT is tested, and a quad's vertices must be written
 * before it is drawn.
 */
#include "dd/dd_palette_effects.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/logs.h"
#include "dd/dd_device.h"
#include "dd/dd_effect_pixels.h"
#include "dd/dd_palette.h"
#include "platform/fs/files.h"

BYTE g_BlendTable[kBlendTableSize];

// Turns the entries nFirst to nLast, both included, by nShift places: direction 0 towards higher
// numbers, 1 towards lower, any other value only copies the source palette. The range must lie
// within the palette and nShift between 0 and its length, as nothing here checks them. With range
// 10 to 14, shift 2 and direction 0, three entries move: old 10-12 go to 12-14, and old 13-14 wrap
// to 10-11.
void DDRotatePalette(plat::PALETTEENTRY* lpPalette, int nFirst, int nLast, int nShift, int nDirection,
                     const plat::PALETTEENTRY* lpSrcPalette) {
  const int nBpp = g_DDState.nBpp;
  // At other depths even the copy into lpPalette is skipped.
  if (nBpp != 8 && nBpp != 16) return;
  // The whole palette is copied, so entries outside the range also follow the source; memmove
  // allows the two arrays to overlap.
  if (lpPalette != lpSrcPalette) std::memmove(lpPalette, lpSrcPalette, kPaletteSize * sizeof(plat::PALETTEENTRY));

  plat::PALETTEENTRY saved[kPaletteSize];
  const int nMoved = nLast - nFirst + 1 - nShift;  // entries that move without wrapping
  plat::PALETTEENTRY* const first = lpPalette + nFirst;
  if (nDirection == 0) {
    std::copy(first + nMoved, first + nMoved + nShift, saved);
    // Source and destination overlap and the entries move up, so the copy runs from the end; a
    // forward copy would overwrite entries before they are read. The wrapped entries were saved
    // first for the same reason.
    std::copy_backward(first, first + nMoved, first + nMoved + nShift);
    std::copy(saved, saved + nShift, first);
  } else if (nDirection == 1) {
    std::copy(first, first + nShift, saved);
    std::copy(first + nShift, first + nShift + nMoved, first);
    std::copy(saved, saved + nShift, first + nMoved);
  }
}

bool DDLoadBlendTable(BYTE* lpTable, const char* szFileName) {
  // The pixel loops use the table only at 8 bits under DirectDraw, so Direct3D reports success
  // without opening the file or touching lpTable.
  if (DDIsD3D()) return true;
  const plat::UniqueFile file = plat::OpenFile(szFileName, "rb");
  if (!file) return false;
  // A short file is refused and leaves the table as it was; a longer one gives its first kBlendTableSize bytes.
  std::vector<BYTE> bytes(kBlendTableSize);
  if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return false;
  std::copy(bytes.begin(), bytes.end(), lpTable);
  return true;
}

// ---- Colour laid over a surface, tinted and translucent copies

namespace {

using namespace plat::d3d;

// Weight of the picture (out of 255) by level: the quad column, then the software column.
int QuadWeight(int nLevel) {
  // A higher level means less picture and more tint. Levels above 4 get weight 0, which leaves the
  // tint alone.
  static constexpr int kWeights[] = {128, 80, 48, 16};
  return nLevel >= 1 && nLevel <= 4 ? kWeights[nLevel - 1] : 0;
}
int SoftwareWeight(int nLevel) {
  // Each level halves the one before, close to the repeated halving that the DirectDraw loops do.
  // Levels 2 and 3 therefore come out more strongly tinted than on the quad path.
  static constexpr int kWeights[] = {128, 64, 32, 16};
  return nLevel >= 1 && nLevel <= 4 ? kWeights[nLevel - 1] : 0;
}

// The quad of a source rectangle at (x, y), diffuse colour dwColor, in the source's vertex buffer.
bool WriteSourceQuad(DDSURFACEDATA* lpSrc, int x, int y, int nWidth, int nHeight, int sx, int sy, DWORD dwColor) {
  // The divisor is at least 1, so a surface without a recorded texture size cannot cause a
  // division by zero.
  const float tw = static_cast<float>(lpSrc->nTexWidth > 0 ? lpSrc->nTexWidth : 1);
  const float th = static_cast<float>(lpSrc->nTexHeight > 0 ? lpSrc->nTexHeight : 1);
  // Direct3D places pixel centres of such screen-space vertices at whole coordinates, so half a
  // pixel is taken off to make texels fall exactly on pixels.
  const float x0 = static_cast<float>(x) - 0.5f, y0 = static_cast<float>(y) - 0.5f;
  // The sum is made in 64 bits because x and nWidth may be any int and could overflow.
  const float x1 = static_cast<float>(static_cast<std::int64_t>(x) + nWidth) - 0.5f;
  const float y1 = static_cast<float>(static_cast<std::int64_t>(y) + nHeight) - 0.5f;
  // Texture coordinates are fractions of the texture size, not of the picture: sx 32 with width 64
  // on a texture 256 wide runs from 0.125 to 0.375.
  const float u0 = static_cast<float>(sx) / tw, v0 = static_cast<float>(sy) / th;
  const float u1 = static_cast<float>(static_cast<std::int64_t>(sx) + nWidth) / tw;
  const float v1 = static_cast<float>(static_cast<std::int64_t>(sy) + nHeight) / th;
  // Corners run upper left, lower left, upper right, lower right, the same order DDChangeColor
  // uses.
  const QuadVertex quad[4] = {{x0, y0, 0.0f, 1.0f, dwColor, u0, v0},
                              {x0, y1, 0.0f, 1.0f, dwColor, u0, v1},
                              {x1, y0, 0.0f, 1.0f, dwColor, u1, v0},
                              {x1, y1, 0.0f, 1.0f, dwColor, u1, v1}};
  return DDWriteEffectQuad(lpSrc->lpDT->lpVertexBuffer, quad);
}

// Both records are dereferenced, so callers test lpDT on each surface first.
bool OnVideoTextures(const DDSURFACEDATA* lpDst, const DDSURFACEDATA* lpSrc) {
  return !lpDst->lpDT->bSysMemTexture && !lpSrc->lpDT->bSysMemTexture;
}
// A texture released while the device is lost: the quad paths draw nothing from it.
bool HasTexture(const DDSURFACEDATA* lpSD) { return static_cast<bool>(lpSD->lpDT->lpTexture); }

// A 5/6-bit channel widened to 0..255 and narrowed back (truncating).
int Widen(int v, int nMask) { return nMask > 0 ? v * 255 / nMask : 0; }
// A round trip can lose a step: 15 of 31 widens to 123 and narrows to 14.
int Narrow(int v, int nMask) { return v * nMask / 255; }

// f^n of the 256-entry map f: by squaring, so that any count costs at most 31 compositions.
void PowerOfMap(const BYTE (&f)[256], unsigned n, BYTE (&out)[256]) {
  // Before each round, base is f applied 2^k times and out is f applied as often as the bits of n
  // handled so far say. For n = 5 out takes f, skips f twice, then takes f four times. A count of
  // 0 leaves the identity map.
  BYTE base[256], tmp[256];
  for (int i = 0; i < 256; ++i) {
    out[i] = static_cast<BYTE>(i);
    base[i] = f[i];
  }
  while (n != 0) {
    if (n & 1u) {
      for (int i = 0; i < 256; ++i) tmp[i] = base[out[i]];
      std::copy(std::begin(tmp), std::end(tmp), out);
    }
    // Goes through tmp because base is read at arbitrary indexes while it is being squared.
    for (int i = 0; i < 256; ++i) tmp[i] = base[base[i]];
    std::copy(std::begin(tmp), std::end(tmp), base);
    n >>= 1;
  }
}

// c = (c + C) >> 1 repeated nTimes: after 9 halvings of 0..255 values the result no longer changes.
int Halve(int c, int C, int nTimes) {
  // Rounding down makes the end depend on the side: 255 towards 0 reaches 0, but 0 towards 255
  // settles at 254. A count of 0 or less returns c unchanged.
  for (int k = std::min(nTimes, 9); k > 0; --k) c = (c + C) >> 1;
  return c;
}

// Visits the pixels of the tinted and translucent copies: destination rows y.. with source rows
// sy.., both inside their surfaces.
template <typename Fn>
void VisitCopy(const DDSURFACELOCK& dst, const DDSURFACELOCK& src, int x, int y, int nWidth, int nHeight, int sx,
               int sy, Fn&& fn) {
  // The spans hold offsets, not coordinates, so cutting one surface shifts the other along with
  // it: with x at -3 and sx at 10, columns begin at offset 3, which is destination 0 and source
  // 13.
  const DDOffsetSpan rows = DDClipOffsets(nHeight, y, dst.lpSD->nHeight, sy, src.lpSD->nHeight);
  const DDOffsetSpan cols = DDClipOffsets(nWidth, x, dst.lpSD->nWidth, sx, src.lpSD->nWidth);
  for (int i = rows.nFirst; i < rows.nEnd; ++i)
    for (int k = cols.nFirst; k < cols.nEnd; ++k) fn(x + k, y + i, sx + k, sy + i);
}

// The pixel path of DDBltColorChange under Direct3D. Both locks must already be held.
void ColorChangePixelsD3D(const DDSURFACELOCK& dst, const DDSURFACELOCK& src, int x, int y, int nWidth, int nHeight,
                          int sx, int sy, DWORD dwFlags, const plat::PALETTEENTRY& colour, int nLevel) {
  const int nBpp = g_DDState.nBpp;
  const DWORD transparent = DDTransparentValue();
  const float f = static_cast<float>(SoftwareWeight(nLevel)) / 255.0f;
  const bool bHalf = nLevel == 1;
  // rest is the tint's fixed share, worked out once per channel outside the loop. At level 2, a
  // channel of 200 with tint 100 gives about 50.2 + 74.9, cut to 125. Level 1 is a plain integer
  // average.
  auto mix = [&](int c, int C, float rest) {
    return bHalf ? (c + C) >> 1 : static_cast<int>(static_cast<float>(c) * f + rest);
  };
  if (nBpp == 32) {
    // Blue comes first so that index n matches byte n of the pixel, counted from the low end.
    const int C[3] = {colour.peBlue, colour.peGreen, colour.peRed};
    float rest[3];
    for (int n = 0; n < 3; ++n) rest[n] = (1.0f - f) * static_cast<float>(C[n]);
    VisitCopy(dst, src, x, y, nWidth, nHeight, sx, sy, [&](int dx, int dy, int cx, int cy) {
      const DWORD s = DDGetPixel(src, cx, cy);
      if (dwFlags == 1 && s == transparent) return;
      // The result is opaque whatever alpha the source pixel had.
      DWORD out = 0xFF000000u;
      for (int n = 0; n < 3; ++n) out |= static_cast<DWORD>(mix(static_cast<int>(s >> (8 * n)) & 0xFF, C[n], rest[n]))
                                         << (8 * n);
      DDPutPixel(dst, dx, dy, out);
    });
    return;
  }
  if (nBpp != 16) return;
  const DDPIXELMASKS& t = g_PixelMasks;
  // The source is read with the texture masks, but a full-screen back buffer has a layout of its
  // own and is written with these.
  const DDPIXELMASKS& b = g_BackBufferMasks;
  const bool bBack = DDIsFullScreenBackBuffer(dst.lpSD) != 0;
  // The tint arrives as 0..255 and is brought down to the field range once, before the loop.
  const int Cr = colour.peRed * t.nRMask / 255, Cg = colour.peGreen * t.nGMask / 255,
            Cb = colour.peBlue * t.nBMask / 255;
  const float restR = (1.0f - f) * static_cast<float>(Cr), restG = (1.0f - f) * static_cast<float>(Cg),
              restB = (1.0f - f) * static_cast<float>(Cb);
  VisitCopy(dst, src, x, y, nWidth, nHeight, sx, sy, [&](int dx, int dy, int cx, int cy) {
    const DWORD s = DDGetPixel(src, cx, cy);
    if (dwFlags == 1 && s == transparent) return;
    const int r = DDField(s, t.nRShift, t.nRMask), g = DDField(s, t.nGShift, t.nGMask),
              bl = DDField(s, t.nBShift, t.nBMask);
    const int mr = mix(r, Cr, restR), mb = mix(bl, Cb, restB);
    if (bBack) {
      // Green in the back buffer has twice the range of the texture's. At level 1 the plain sum is
      // already the doubled average and keeps the low bit: 10 and 21 give 31, where doubling the
      // halved value would give 30.
      const int g6 = bHalf ? g + Cg : 2 * mix(g, Cg, restG);
      DDPutPixel(dst, dx, dy,
                 static_cast<DWORD>(mr << b.nRShift | g6 << b.nGShift | mb << b.nBShift));
    } else {
      // Setting the alpha field marks the pixel as opaque in the texture.
      DDPutPixel(dst, dx, dy,
                 static_cast<DWORD>(mr << t.nRShift | mix(g, Cg, restG) << t.nGShift | mb << t.nBShift |
                                    t.nAMask << t.nAShift));
    }
  });
}

void ColorChangePixelsDD(const DDSURFACELOCK& dst, const DDSURFACELOCK& src, int x, int y, int nWidth, int nHeight,
                         int sx, int sy, DWORD dwFlags, const plat::PALETTEENTRY& colour, const BYTE* lpTable,
                         int bPalNum, int nLevel) {
  const DWORD transparent = g_dwTransparent;
  switch (g_DDState.nBpp) {
    case 8: {
      // At 8 bits the table is the only way to mix two colours, so without one nothing is drawn.
      if (lpTable == nullptr) return;
      BYTE step[256], map[256];
      // The row is the picture's index and the column the tint's. step is thus one pass of
      // tinting, and level n looks its result up again n times; building map first leaves one
      // lookup per pixel.
      for (int s = 0; s < 256; ++s) step[s] = lpTable[s * 256 + bPalNum];
      PowerOfMap(step, static_cast<unsigned>(nLevel), map);
      VisitCopy(dst, src, x, y, nWidth, nHeight, sx, sy, [&](int dx, int dy, int cx, int cy) {
        const DWORD s = DDGetPixel(src, cx, cy);
        if (dwFlags == 1 && s == transparent) return;
        DDPutPixel(dst, dx, dy, map[s & 0xFF]);
      });
      return;
    }
    case 16: {
      const DDPIXELMASKS& m = g_PixelMasks;
      // In this mode palette entries hold field values, so the tint is widened here, not scaled
      // down as in the Direct3D loop.
      const int Cr = Widen(colour.peRed, m.nRMask), Cg = Widen(colour.peGreen, m.nGMask),
                Cb = Widen(colour.peBlue, m.nBMask);
      VisitCopy(dst, src, x, y, nWidth, nHeight, sx, sy, [&](int dx, int dy, int cx, int cy) {
        const DWORD s = DDGetPixel(src, cx, cy);
        if (dwFlags == 1 && s == transparent) return;
        // The level is the number of halvings towards the tint: the picture keeps a half at level
        // 1, a quarter at level 2, an eighth at level 3.
        const int r = Halve(Widen(DDField(s, m.nRShift, m.nRMask), m.nRMask), Cr, nLevel);
        const int g = Halve(Widen(DDField(s, m.nGShift, m.nGMask), m.nGMask), Cg, nLevel);
        const int b = Halve(Widen(DDField(s, m.nBShift, m.nBMask), m.nBMask), Cb, nLevel);
        DDPutPixel(dst, dx, dy,
                   static_cast<DWORD>(Narrow(r, m.nRMask) << m.nRShift | Narrow(g, m.nGMask) << m.nGShift |
                                      Narrow(b, m.nBMask) << m.nBShift));
      });
      return;
    }
    case 32: {
      const int C[3] = {colour.peBlue, colour.peGreen, colour.peRed};
      VisitCopy(dst, src, x, y, nWidth, nHeight, sx, sy, [&](int dx, int dy, int cx, int cy) {
        const DWORD s = DDGetPixel(src, cx, cy);
        if (dwFlags == 1 && s == transparent) return;
        // The destination keeps its own top byte; only the three colour bytes are replaced.
        DWORD out = DDGetPixel(dst, dx, dy) & 0xFF000000u;
        for (int n = 0; n < 3; ++n)
          out |= static_cast<DWORD>(Halve(static_cast<int>(s >> (8 * n)) & 0xFF, C[n], nLevel)) << (8 * n);
        DDPutPixel(dst, dx, dy, out);
      });
      return;
    }
    default: return;
  }
}

// Averages source and destination half and half. Under DirectDraw a destination pixel that is
// still empty takes the source unchanged, so the transparent colour does not bleed into the
// picture; Direct3D averages there too.
void TranslucentPixels(const DDSURFACELOCK& dst, const DDSURFACELOCK& src, int x, int y, int nWidth, int nHeight,
                       int sx, int sy, DWORD dwFlags, const BYTE* lpTable) {
  const bool bD3D = DDIsD3D();
  const DWORD transparent = DDTransparentValue();
  const int nBpp = g_DDState.nBpp;
  // Leaves the top byte 0, so each caller adds the alpha it needs.
  auto average32 = [](DWORD s, DWORD d) {
    DWORD out = 0;
    for (int n = 0; n < 3; ++n)
      out |= static_cast<DWORD>((((s >> (8 * n)) & 0xFF) + ((d >> (8 * n)) & 0xFF)) >> 1) << (8 * n);
    return out;
  };
  if (nBpp == 8 && !bD3D) {
    if (lpTable == nullptr) return;
    VisitCopy(dst, src, x, y, nWidth, nHeight, sx, sy, [&](int dx, int dy, int cx, int cy) {
      const DWORD s = DDGetPixel(src, cx, cy) & 0xFF;
      if (dwFlags == 1 && s == 0) return;  // index 0 is the empty colour here
      const DWORD d = DDGetPixel(dst, dx, dy) & 0xFF;
      // Here the row is the destination's index and the column the source's.
      DDPutPixel(dst, dx, dy, d == 0 ? s : lpTable[d * 256 + s]);
    });
    return;
  }
  if (nBpp == 32) {
    VisitCopy(dst, src, x, y, nWidth, nHeight, sx, sy, [&](int dx, int dy, int cx, int cy) {
      const DWORD s = DDGetPixel(src, cx, cy);
      if (dwFlags == 1 && s == transparent) return;
      const DWORD d = DDGetPixel(dst, dx, dy);
      if (bD3D) {
        DDPutPixel(dst, dx, dy, 0xFF000000u | average32(s, d));
      } else if (d == transparent) {
        DDPutPixel(dst, dx, dy, (d & 0xFF000000u) | (s & 0xFFFFFFu));
      } else {
        DDPutPixel(dst, dx, dy, (d & 0xFF000000u) | average32(s, d));
      }
    });
    return;
  }
  if (nBpp != 16) return;
  const DDPIXELMASKS& t = g_PixelMasks;
  const DDPIXELMASKS& b = g_BackBufferMasks;
  const bool bBack = bD3D && DDIsFullScreenBackBuffer(dst.lpSD) != 0;
  VisitCopy(dst, src, x, y, nWidth, nHeight, sx, sy, [&](int dx, int dy, int cx, int cy) {
    const DWORD s = DDGetPixel(src, cx, cy);
    if (dwFlags == 1 && s == transparent) return;
    const DWORD d = DDGetPixel(dst, dx, dy);
    const int sr = DDField(s, t.nRShift, t.nRMask), sg = DDField(s, t.nGShift, t.nGMask),
              sb = DDField(s, t.nBShift, t.nBMask);
    if (!bD3D) {
      if (d == transparent) {
        DDPutPixel(dst, dx, dy, s);
        return;
      }
      // Averages in the 0..255 range, then narrows: fields 31 and 0 of 31 widen to 255 and 0,
      // average to 127 and come back as 15.
      auto avg = [&](int sv, int dv, int nMask) { return Narrow((Widen(sv, nMask) + Widen(dv, nMask)) >> 1, nMask); };
      DDPutPixel(dst, dx, dy,
                 static_cast<DWORD>(avg(sr, DDField(d, t.nRShift, t.nRMask), t.nRMask) << t.nRShift |
                                    avg(sg, DDField(d, t.nGShift, t.nGMask), t.nGMask) << t.nGShift |
                                    avg(sb, DDField(d, t.nBShift, t.nBMask), t.nBMask) << t.nBShift));
      return;
    }
    if (bBack) {
      const int r = (sr + DDField(d, b.nRShift, b.nRMask)) >> 1;
      // The source's green is doubled to match the wider back buffer field: source 10 over
      // destination 40 gives (40 + 20) >> 1 = 30.
      const int g = (DDField(d, b.nGShift, b.nGMask) + 2 * sg) >> 1;
      const int bl = (sb + DDField(d, b.nBShift, b.nBMask)) >> 1;
      DDPutPixel(dst, dx, dy, static_cast<DWORD>(r << b.nRShift | g << b.nGShift | bl << b.nBShift));
      return;
    }
    const int r = (sr + DDField(d, t.nRShift, t.nRMask)) >> 1;
    const int g = (sg + DDField(d, t.nGShift, t.nGMask)) >> 1;
    const int bl = (sb + DDField(d, t.nBShift, t.nBMask)) >> 1;
    DDPutPixel(dst, dx, dy,
               static_cast<DWORD>(r << t.nRShift | g << t.nGShift | bl << t.nBShift | t.nAMask << t.nAShift));
  });
}

}  // namespace

// Works under Direct3D only; DirectDraw just writes a trace line. The result is 1 on every path,
// so it tells the caller nothing about whether something was drawn.
int DDChangeColor(DDSURFACEDATA* lpSD, int x, int y, int nWidth, int nHeight, int nAlpha, BYTE bRed, BYTE bGreen,
                  BYTE bBlue) {
  if (!DDIsD3D()) {
    DebugLog("DDrawでは DDChangeColor(DDSURFACEDATA *lpSD,int x,int y,int nWidth,int nHeight,int nAlpha,BYTE bRed,"
             "BYTE bGreen,BYTE bBlue) は未対応");
    return 1;
  }
  if (lpSD == nullptr) return 1;
  // Receives the address of the pointer and may exchange the surface, so lpDT is tested only
  // afterwards.
  DDResolveEffectTargets(&lpSD, nullptr);
  if (!lpSD->lpDT) return 1;
  // The weight of the existing picture: low values bring the colour forward, high ones keep the
  // surface as it is.
  const int w = std::clamp(nAlpha, 0, 255);
  DDDEVICEDATA& dev = *g_lpDeviceData;

  if (dev.bVirtualBackBuffer) {
    DDSURFACELOCK lock(lpSD);
    if (!lock.IsLocked()) return 1;
    // The surface is both source and destination, so the same position and size are passed twice.
    const DDOffsetSpan rows = DDClipOffsets(nHeight, y, lpSD->nHeight, y, lpSD->nHeight);
    const DDOffsetSpan cols = DDClipOffsets(nWidth, x, lpSD->nWidth, x, lpSD->nWidth);
    const DDPIXELMASKS& m = g_PixelMasks;
    const int Cr = bRed * m.nRMask / 255, Cg = bGreen * m.nGMask / 255, Cb = bBlue * m.nBMask / 255;
    const int C[3] = {bBlue, bGreen, bRed};
    for (int i = rows.nFirst; i < rows.nEnd; ++i) {
      for (int k = cols.nFirst; k < cols.nEnd; ++k) {
        const DWORD p = DDGetPixel(lock, x + k, y + i);
        DWORD out = 0;
        if (g_DDState.nBpp == 16) {
          // The weights add up to 256 so that a shift can divide: w 128 with channel 20 and colour
          // 10 gives (2560 + 1280) >> 8 = 15.
          auto mix = [&](int ch, int c) { return (w * ch + (256 - w) * c) >> 8; };
          out = static_cast<DWORD>(mix(DDField(p, m.nRShift, m.nRMask), Cr) << m.nRShift |
                                   mix(DDField(p, m.nGShift, m.nGMask), Cg) << m.nGShift |
                                   mix(DDField(p, m.nBShift, m.nBMask), Cb) << m.nBShift | m.nAMask << m.nAShift);
        } else if (g_DDState.nBpp == 32) {
          out = 0xFF000000u;
          for (int n = 0; n < 3; ++n)
            out |= static_cast<DWORD>((w * static_cast<int>((p >> (8 * n)) & 0xFF) + (256 - w) * C[n]) >> 8)
                   << (8 * n);
        } else {
          // Other depths have no mixing rule, so their pixels stay untouched.
          continue;
        }
        DDPutPixel(lock, x + k, y + i, out);
      }
    }
    return 1;
  }

  // The quad covers the whole surface, whatever the rectangle.
  const float fw = static_cast<float>(lpSD->nWidth), fh = static_cast<float>(lpSD->nHeight);
  // Without a recorded texture size the surface size is used, which makes the quad span the full
  // texture.
  const float tw = static_cast<float>(lpSD->nTexWidth > 0 ? lpSD->nTexWidth : lpSD->nWidth);
  const float th = static_cast<float>(lpSD->nTexHeight > 0 ? lpSD->nTexHeight : lpSD->nHeight);
  const float u = tw > 0 ? fw / tw : 0.0f, v = th > 0 ? fh / th : 0.0f;
  // Alpha is the complement of nAlpha, the colour's own share: nAlpha 55 gives 200, and 255 gives
  // 0.
  const DWORD colour = static_cast<DWORD>(255 - w) << 24 | static_cast<DWORD>(bRed) << 16 |
                       static_cast<DWORD>(bGreen) << 8 | bBlue;
  const QuadVertex quad[4] = {{-0.5f, -0.5f, 0.0f, 1.0f, colour, 0.0f, 0.0f},
                              {-0.5f, fh - 0.5f, 0.0f, 1.0f, colour, 0.0f, v},
                              {fw - 0.5f, -0.5f, 0.0f, 1.0f, colour, u, 0.0f},
                              {fw - 0.5f, fh - 0.5f, 0.0f, 1.0f, colour, u, v}};
  if (!DDWriteEffectQuad(lpSD->lpDT->lpVertexBuffer, quad)) return 1;
  lpDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  lpDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  lpDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  DDDrawEffectQuad(lpSD, lpSD, lpSD->lpDT->lpTexture);
  return 1;
}

// Under Direct3D the result is true even when nothing could be drawn; false comes only from a
// failed lock under DirectDraw. A level of 0 or less draws nothing and counts as success.
bool DDBltColorChange(DDSURFACEDATA* lpDst, int x, int y, int nWidth, int nHeight, DDSURFACEDATA* lpSrc, int sx,
                      int sy, DWORD dwFlags, const plat::PALETTEENTRY* lpPalette, const BYTE* lpTable, BYTE bPalNum,
                      int nLevel) {
  if (nLevel <= 0 || lpDst == nullptr || lpSrc == nullptr) return true;
  // Without a palette the tint is a zeroed entry, which is black.
  const plat::PALETTEENTRY colour = lpPalette != nullptr ? lpPalette[bPalNum] : plat::PALETTEENTRY{};
  if (DDIsD3D()) {
    DDResolveEffectTargets(&lpDst, &lpSrc);
    if (!lpDst->lpDT || !lpSrc->lpDT) return true;
    if (OnVideoTextures(lpDst, lpSrc)) {
      if (!HasTexture(lpSrc) || !WriteSourceQuad(lpSrc, x, y, nWidth, nHeight, sx, sy, 0xFFFFFFFFu)) return true;
      if (!DDBeginScene() || !DDSetRenderTarget(lpDst)) return true;
      // The factor carries the tint in its colour and the picture's weight in its alpha. The blend
      // operation below multiplies the texture by that alpha and the tint by the remainder, so
      // level 2 keeps 80/255 of the picture.
      lpDevice->SetRenderState(D3DRS_TEXTUREFACTOR,
                               static_cast<DWORD>(QuadWeight(nLevel)) << 24 | static_cast<DWORD>(colour.peRed) << 16 |
                                   static_cast<DWORD>(colour.peGreen) << 8 | colour.peBlue);
      lpDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BLENDFACTORALPHA);
      lpDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
      lpDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
      // Alpha comes from the texture alone, so the tint does not change how opaque a texel is.
      // dwFlags is not consulted on this path.
      lpDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
      lpDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
      DDDrawEffectQuad(lpDst, lpSrc, lpSrc->lpDT->lpTexture);
      return true;
    }
    DDSURFACELOCK dst(lpDst);
    if (!dst.IsLocked()) return true;
    DDSURFACELOCK src(lpSrc);
    if (!src.IsLocked()) return true;
    ColorChangePixelsD3D(dst, src, x, y, nWidth, nHeight, sx, sy, dwFlags, colour, nLevel);
    return true;
  }
  DDSURFACELOCK dst(lpDst);
  if (!dst.IsLocked()) return false;
  DDSURFACELOCK src(lpSrc);
  if (!src.IsLocked()) return false;
  ColorChangePixelsDD(dst, src, x, y, nWidth, nHeight, sx, sy, dwFlags, colour, lpTable, bPalNum, nLevel);
  return true;
}

bool DDBltTranslucent(DDSURFACEDATA* lpDst, int x, int y, int nWidth, int nHeight, DDSURFACEDATA* lpSrc, int sx,
                      int sy, DWORD dwFlags, const BYTE* lpTable) {
  // Missing surfaces count as success under Direct3D and as failure under DirectDraw, the same
  // split as for failed locks below.
  if (lpDst == nullptr || lpSrc == nullptr) return DDIsD3D();
  const bool bD3D = DDIsD3D();
  if (bD3D) {
    DDResolveEffectTargets(&lpDst, &lpSrc);
    if (!lpDst->lpDT || !lpSrc->lpDT) return true;
    // A virtual back buffer sends even video textures to the pixel loop, whereas DDBltColorChange
    // decides by the textures alone.
    if (OnVideoTextures(lpDst, lpSrc) && !g_lpDeviceData->bVirtualBackBuffer) {
      // White leaves the texture's colours as they are when multiplied, and alpha 0x80 halves its
      // opacity.
      if (!HasTexture(lpSrc) || !WriteSourceQuad(lpSrc, x, y, nWidth, nHeight, sx, sy, 0x80FFFFFFu)) return true;
      lpDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
      lpDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
      lpDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
      lpDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
      lpDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
      lpDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
      if (DDDrawEffectQuad(lpDst, lpSrc, lpSrc->lpDT->lpTexture))
        lpDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
      return true;
    }
  }
  // Shared by both back ends; TranslucentPixels tells them apart again for each depth.
  DDSURFACELOCK dst(lpDst);
  if (!dst.IsLocked()) return bD3D;
  DDSURFACELOCK src(lpSrc);
  if (!src.IsLocked()) return bD3D;
  TranslucentPixels(dst, src, x, y, nWidth, nHeight, sx, sy, dwFlags, lpTable);
  return true;
}
