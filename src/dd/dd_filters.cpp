/*
 * Averages or samples pixels of a locked source and writes the result into a locked destination.
 * Both filters resolve the surfaces, lock them, choose a pixel layout for the mode and clip the
 * rectangle into offsets counted from its corner, in that order, because the layout and the limits
 * belong to the resolved surfaces. The mosaic then finds one colour per block, while the blur
 * first sums the readable region and takes each pixel's mean from the sums. Offsets are 64-bit
 * throughout, so large coordinates or radii do not wrap before they are clipped.
 */
#include "dd/dd_filters.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/logs.h"
#include "dd/dd_device.h"
#include "dd/dd_effect_pixels.h"
#include "dd/dd_surface.h"

using std::int64_t;

namespace {

// The colour channels a filter averages, and how a mean is written back.
struct FilterLayout {
  // kNone stands for modes without separate channels, such as 8 bits, where a pixel is a palette
  // index and a mean of indexes is no colour.
  enum Kind { kNone, kTexture16, kDirectDraw16, kBytes32 } kind = kNone;
  bool bBackBuffer = false;  // Direct3D 16 bits into the full-screen back buffer

  void Channels(DWORD p, int64_t (&c)[3]) const {
    if (kind == kBytes32) {
      // Red is taken from bits 16..23, green from 8..15 and blue from 0..7, giving the same red,
      // green, blue order as the masks below.
      for (int n = 0; n < 3; ++n) c[n] = (p >> (8 * (2 - n))) & 0xFF;
      return;
    }
    const DDPIXELMASKS& m = g_PixelMasks;
    c[0] = DDField(p, m.nRShift, m.nRMask);
    c[1] = DDField(p, m.nGShift, m.nGMask);
    c[2] = DDField(p, m.nBShift, m.nBMask);
  }
  // Red, green, blue means into a pixel; d is the destination pixel it replaces.
  DWORD Pack(const int (&c)[3], DWORD d) const {
    const DDPIXELMASKS& m = g_PixelMasks;
    switch (kind) {
      case kBytes32:
        // The top byte is not averaged; it stays as the destination had it.
        return (d & 0xFF000000u) | static_cast<DWORD>(c[0]) << 16 | static_cast<DWORD>(c[1]) << 8 |
               static_cast<DWORD>(c[2]);
      case kDirectDraw16:
        return static_cast<DWORD>((c[0] & m.nRMask) << m.nRShift | (c[1] & m.nGMask) << m.nGShift |
                                  (c[2] & m.nBMask) << m.nBShift);
      case kTexture16: {
        if (bBackBuffer) {
          const DDPIXELMASKS& b = g_BackBufferMasks;
          // The means are texture fields, so the 5-bit green is doubled for the wider field, as in
          // DDTextureToBackBuffer16, and alpha is left out.
          return static_cast<DWORD>(c[2] << b.nBShift | (2 * c[1]) << b.nGShift | c[0] << b.nRShift);
        }
        // All alpha bits are set, so a blurred texel is opaque whatever the alpha of the pixels it
        // came from.
        return static_cast<DWORD>(c[0] << m.nRShift | c[1] << m.nGShift | c[2] << m.nBShift | m.nAMask << m.nAShift);
      }
      default: return d;
    }
  }
};

// Expects the resolved destination: once BackBuffer has been replaced by the virtual one, the
// pixels must be written in texture layout, not in the back buffer's.
FilterLayout LayoutFor(const DDSURFACEDATA* lpDst) {
  FilterLayout layout;
  if (g_DDState.nBpp == 32) layout.kind = FilterLayout::kBytes32;
  if (g_DDState.nBpp == 16) layout.kind = DDIsD3D() ? FilterLayout::kTexture16 : FilterLayout::kDirectDraw16;
  layout.bBackBuffer = DDIsD3D() && DDIsFullScreenBackBuffer(lpDst) != 0;
  return layout;
}

// A half-open span of rectangle offsets.
struct Span {
  int64_t lo = 0, hi = 0;
  bool Empty() const { return hi <= lo; }
};
// Spans that do not meet give hi below lo, which Empty() and the loops treat as nothing.
Span Cut(Span a, Span b) { return {std::max(a.lo, b.lo), std::min(a.hi, b.hi)}; }
Span FromOffsets(const DDOffsetSpan& s) { return {s.nFirst, s.nEnd}; }

struct Locks {
  Locks(DDSURFACEDATA* lpDst, DDSURFACEDATA* lpSrc) : dst(lpDst), src(dst.IsLocked() ? lpSrc : nullptr) {}
  bool IsLocked() const { return dst.IsLocked() && src.IsLocked(); }
  // dst has to stay declared above src: members are initialised in this order, and the source lock
  // is only tried on lpSrc after dst has been locked.
  DDSURFACELOCK dst;
  DDSURFACELOCK src;
};

// One block's colour: its top-left pixel (DirectDraw 8 bits, Direct3D 16 bits) or its mean; false
// when the block is not drawn.
bool BlockColour(const DDSURFACELOCK& src, const FilterLayout& layout, Span rows, Span cols, int sx, int sy,
                 DWORD dwFlags, DWORD& out) {
  const DWORD transparent = DDTransparentValue();
  const bool bSample = (g_DDState.nBpp == 8 && !DDIsD3D()) || layout.kind == FilterLayout::kTexture16;
  if (bSample) {
    // The sample is the first readable pixel, which differs from the block's corner when the
    // corner lies outside the source. If it is transparent the whole block is skipped, even where
    // other pixels are opaque.
    const DWORD p = DDGetPixel(src, static_cast<int>(sx + cols.lo), static_cast<int>(sy + rows.lo));
    if (dwFlags == 1 && p == transparent) return false;
    out = layout.kind == FilterLayout::kTexture16 && layout.bBackBuffer ? DDTextureToBackBuffer16(static_cast<WORD>(p))
                                                                         : p;
    return true;
  }
  if (layout.kind == FilterLayout::kNone) return false;
  int64_t sum[3] = {0, 0, 0}, count = 0;
  const DDPIXELMASKS& m = g_PixelMasks;
  const int masks[3] = {m.nRMask, m.nGMask, m.nBMask};
  for (int64_t i = rows.lo; i < rows.hi; ++i)
    for (int64_t k = cols.lo; k < cols.hi; ++k) {
      const DWORD p = DDGetPixel(src, static_cast<int>(sx + k), static_cast<int>(sy + i));
      if (dwFlags == 1 && p == transparent) continue;
      int64_t c[3];
      layout.Channels(p, c);
      // DirectDraw fields are averaged on a 0..255 scale. Fields 10 and 21 of mask 31 widen to 82
      // and 172, their mean is 127, and that narrows back to 15.
      for (int n = 0; n < 3; ++n)
        sum[n] += layout.kind == FilterLayout::kDirectDraw16 && masks[n] > 0 ? c[n] * 255 / masks[n] : c[n];
      ++count;
    }
  // Every pixel of the block was transparent, or there was none to read; this also guards the
  // division.
  if (count == 0) return false;
  int mean[3];
  for (int n = 0; n < 3; ++n) mean[n] = static_cast<int>(sum[n] / count);
  if (layout.kind == FilterLayout::kDirectDraw16) {
    out = static_cast<DWORD>(mean[0] * m.nRMask / 255 << m.nRShift | mean[1] * m.nGMask / 255 << m.nGShift |
                             mean[2] * m.nBMask / 255 << m.nBShift);
    // A mean can land on the transparent value by chance; such a block is left out.
    return !(dwFlags == 1 && out == g_dwTransparent);
  }
  out = static_cast<DWORD>(mean[0]) << 16 | static_cast<DWORD>(mean[1]) << 8 | static_cast<DWORD>(mean[2]);
  return !(dwFlags == 1 && out == transparent);
}

}  // namespace

bool DDBltMosaic(DDSURFACEDATA* lpDst, int x, int y, int nWidth, int nHeight, int nBlock, DDSURFACEDATA* lpSrc,
                 int sx, int sy, DWORD dwFlags) {
  if (nBlock <= 0) return true;
  if (lpDst == nullptr || lpSrc == nullptr) return false;
  DDResolveEffectTargets(&lpDst, &lpSrc);
  const Locks locks(lpDst, lpSrc);
  if (!locks.IsLocked()) return false;
  const FilterLayout layout = LayoutFor(lpDst);
  const bool b32 = layout.kind == FilterLayout::kBytes32;
  // Read: the rectangle inside the source; written: inside both surfaces.
  const Span readRows = FromOffsets(DDClipOffsets(nHeight, sy, lpSrc->nHeight, sy, lpSrc->nHeight));
  const Span readCols = FromOffsets(DDClipOffsets(nWidth, sx, lpSrc->nWidth, sx, lpSrc->nWidth));
  const Span rows = FromOffsets(DDClipOffsets(nHeight, y, lpDst->nHeight, sy, lpSrc->nHeight));
  const Span cols = FromOffsets(DDClipOffsets(nWidth, x, lpDst->nWidth, sx, lpSrc->nWidth));
  if (rows.Empty() || cols.Empty()) return true;
  const int64_t B = nBlock;
  // Rounding down keeps the blocks on the grid of the rectangle's corner even when the picture is
  // cut. With nBlock 8 and x -20 the first visible offset is 20, so the first block starts at 16:
  // it takes its colour from 16..23 but writes 20..23. The colours therefore stay the same while a
  // picture slides off the edge.
  for (int64_t bi = rows.lo / B * B; bi < rows.hi; bi += B) {
    const Span blockRows{bi, bi + B};
    for (int64_t bk = cols.lo / B * B; bk < cols.hi; bk += B) {
      const Span blockCols{bk, bk + B};
      DWORD colour = 0;
      if (!BlockColour(locks.src, layout, Cut(blockRows, readRows), Cut(blockCols, readCols), sx, sy, dwFlags, colour))
        continue;
      const Span wr = Cut(blockRows, rows), wc = Cut(blockCols, cols);
      for (int64_t i = wr.lo; i < wr.hi; ++i)
        for (int64_t k = wc.lo; k < wc.hi; ++k) {
          const int dx = static_cast<int>(x + k), dy = static_cast<int>(y + i);
          // At 32 bits the block colour carries no top byte, so the destination's own is kept.
          DDPutPixel(locks.dst, dx, dy, b32 ? (DDGetPixel(locks.dst, dx, dy) & 0xFF000000u) | colour : colour);
        }
    }
  }
  return true;
}

bool DDBltBlur(DDSURFACEDATA* lpDst, int x, int y, int nWidth, int nHeight, int nRadiusX, int nRadiusY,
               DDSURFACEDATA* lpSrc, int sx, int sy, DWORD dwFlags) {
  if (nRadiusX <= 0 || nRadiusY <= 0) return true;
  if (!DDIsD3D() && g_DDState.nBpp == 8) {
    DebugLog("8ビットぼかしは不可能！");
    return true;
  }
  if (lpDst == nullptr || lpSrc == nullptr) return false;
  DDResolveEffectTargets(&lpDst, &lpSrc);
  const Locks locks(lpDst, lpSrc);
  if (!locks.IsLocked()) return false;
  const FilterLayout layout = LayoutFor(lpDst);
  if (layout.kind == FilterLayout::kNone) return true;
  const DWORD transparent = DDTransparentValue();

  const Span rows = FromOffsets(DDClipOffsets(nHeight, y, lpDst->nHeight, sy, lpSrc->nHeight));
  const Span cols = FromOffsets(DDClipOffsets(nWidth, x, lpDst->nWidth, sx, lpSrc->nWidth));
  if (rows.Empty() || cols.Empty()) return true;
  const int64_t rx = nRadiusX, ry = nRadiusY;
  // The pixels any box can reach: inside the rectangle and the source.
  const Span readRows = Cut(FromOffsets(DDClipOffsets(nHeight, sy, lpSrc->nHeight, sy, lpSrc->nHeight)),
                            Span{rows.lo - ry, rows.hi + ry});
  const Span readCols = Cut(FromOffsets(DDClipOffsets(nWidth, sx, lpSrc->nWidth, sx, lpSrc->nWidth)),
                            Span{cols.lo - rx, cols.hi + rx});
  // Summed tables of the three channels and the count over the readable region, so that every box
  // costs four look-ups whatever its size; the sums are exact, so the means are those of the box.
  const int64_t W = readCols.hi - readCols.lo, H = readRows.hi - readRows.lo;
  const auto stride = static_cast<std::size_t>(W + 1);
  // One extra row and column stay zero, so a box touching the region's edge needs no special case.
  // Each cell holds four numbers: the three channel sums and the count of pixels that are not
  // transparent.
  std::vector<int64_t> table(static_cast<std::size_t>(H + 1) * stride * 4, 0);
  auto at = [&](int64_t r, int64_t c, int n) -> int64_t& {
    return table[(static_cast<std::size_t>(r) * stride + static_cast<std::size_t>(c)) * 4 + static_cast<std::size_t>(n)];
  };
  for (int64_t r = 0; r < H; ++r) {
    int64_t rowSum[4] = {0, 0, 0, 0};
    for (int64_t c = 0; c < W; ++c) {
      const DWORD p = DDGetPixel(locks.src, static_cast<int>(sx + readCols.lo + c), static_cast<int>(sy + readRows.lo + r));
      if (!(dwFlags == 1 && p == transparent)) {
        int64_t ch[3];
        layout.Channels(p, ch);
        for (int n = 0; n < 3; ++n) rowSum[n] += ch[n];
        ++rowSum[3];
      }
      // A cell is the total of everything above and to the left of it: the cell above plus this
      // row so far.
      for (int n = 0; n < 4; ++n) at(r + 1, c + 1, n) = at(r, c + 1, n) + rowSum[n];
    }
  }
  for (int64_t i = rows.lo; i < rows.hi; ++i) {
    // Box limits become table rows by subtracting the region's start. With ry 2 and a region from
    // 0, offset 5 covers rows 3..6, so r0 is 3 and r1 is 7; offset 0 covers only rows 0..1.
    const int64_t r0 = std::max(i - ry, readRows.lo) - readRows.lo, r1 = std::min(i + ry, readRows.hi) - readRows.lo;
    for (int64_t k = cols.lo; k < cols.hi; ++k) {
      // A pixel that is itself transparent is not drawn, so the blur does not spread past the
      // picture's outline.
      if (dwFlags == 1 &&
          DDGetPixel(locks.src, static_cast<int>(sx + k), static_cast<int>(sy + i)) == transparent)
        continue;
      const int64_t c0 = std::max(k - rx, readCols.lo) - readCols.lo, c1 = std::min(k + rx, readCols.hi) - readCols.lo;
      if (r1 <= r0 || c1 <= c0) continue;
      int64_t box[4];
      // The strips above and to the left are taken off the large total, and the corner removed
      // twice is added back. The fourth entry is the number of pixels to divide by.
      for (int n = 0; n < 4; ++n) box[n] = at(r1, c1, n) - at(r0, c1, n) - at(r1, c0, n) + at(r0, c0, n);
      if (box[3] == 0) continue;
      const int mean[3] = {static_cast<int>(box[0] / box[3]), static_cast<int>(box[1] / box[3]),
                           static_cast<int>(box[2] / box[3])};
      const int dx = static_cast<int>(x + k), dy = static_cast<int>(y + i);
      DDPutPixel(locks.dst, dx, dy, layout.Pack(mean, DDGetPixel(locks.dst, dx, dy)));
    }
  }
  return true;
}
