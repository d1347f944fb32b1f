/*
 * Draws pictures cut up, bent, turned or magnified. The cutting effects split the picture into
 * rectangles and pass them to DDBlt or DDBltStretch through BltAt and StretchAt, which take 64-bit
 * sums so that extreme arguments cannot overflow an int. The lens and the pixel form of the
 * rotation lock both surfaces and look up a source pixel for each destination pixel, while
 * textured Direct3D surfaces are rotated as one quad. Where DDResolveEffectTargets is used, it has
 * to run before sizes are read, because it may replace the surface pointers.
 */
#include "dd/dd_geometric_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/numeric.h"
#include "dd/dd_blit.h"
#include "dd/dd_device.h"
#include "dd/dd_effect_pixels.h"
#include "dd/dd_surface.h"

using namespace plat::d3d;
using std::int64_t;

namespace {

// Positions and sizes beyond this reach no surface; keeping to it keeps the blits' own sums in range.
constexpr int64_t kReach = int64_t{1} << 29;

// A position and a size both at the limit add up to 2^30, which still fits an int.
bool InReach(int64_t v) { return v >= -kReach && v <= kReach; }

// DDBlt with 64-bit arguments: a position out of reach draws nothing, a size is cut to the reach.
void BltAt(DDSURFACEDATA* lpDst, int64_t x, int64_t y, int64_t w, int64_t h, DDSURFACEDATA* lpSrc, int64_t sx,
           int64_t sy, DWORD dwFlags) {
  if (w <= 0 || h <= 0 || !InReach(x) || !InReach(y) || !InReach(sx) || !InReach(sy)) return;
  DDBlt(lpDst, static_cast<int>(x), static_cast<int>(y), static_cast<int>(std::min(w, kReach)),
        static_cast<int>(std::min(h, kReach)), lpSrc, static_cast<int>(sx), static_cast<int>(sy), dwFlags);
}

// DDBltStretch with 64-bit arguments; anything out of reach draws nothing.
void StretchAt(DDSURFACEDATA* lpDst, int64_t x, int64_t y, int64_t w, int64_t h, DDSURFACEDATA* lpSrc, int64_t sx,
               int64_t sy, int64_t sw, int64_t sh, DWORD dwFlags) {
  // Cutting a single size, as BltAt does, would change the stretching ratio, so the whole call is
  // dropped instead.
  for (const int64_t v : {x, y, w, h, sx, sy, sw, sh})
    if (!InReach(v)) return;
  DDBltStretch(lpDst, static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h), lpSrc,
               static_cast<int>(sx), static_cast<int>(sy), static_cast<int>(sw), static_cast<int>(sh), dwFlags);
}

// Floor division and the largest r with r * r <= n.
int64_t FloorDiv(int64_t a, int64_t b) {
  // C++ division truncates towards zero: -7 / 2 gives -3 with a remainder, which is corrected to
  // -4, while the exact -8 / 2 stays -4.
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}
int64_t IntSqrt(int64_t n) {
  if (n <= 0) return 0;
  // The double root may be one off for large n, so the loops below settle it with integers; 99
  // gives 9.
  auto r = static_cast<int64_t>(std::sqrt(static_cast<double>(n)));
  while (r > 0 && r * r > n) --r;
  while ((r + 1) * (r + 1) <= n) ++r;
  return r;
}

// The two surfaces of a pixel loop locked, destination first.
struct LockedPair {
  // The initialiser of src asks dst, so dst must stay declared first. A null or unlockable
  // destination leaves the source unlocked as well.
  LockedPair(DDSURFACEDATA* lpDst, DDSURFACEDATA* lpSrc) : dst(lpDst), src(lpDst != nullptr && dst.IsLocked() ? lpSrc : nullptr) {}
  bool IsLocked() const { return dst.IsLocked() && src.IsLocked(); }
  DDSURFACELOCK dst;
  DDSURFACELOCK src;
};

// Copies source pixel (sx, sy) to (dx, dy) unchanged, or converted into the full-screen back buffer's
// layout at 16 bits under Direct3D; transparent pixels are left out when asked.
class PixelMover {
 public:
  PixelMover(const LockedPair& locks, bool bSkipTransparent)
      : locks_(locks),
        skip_(bSkipTransparent),
        transparent_(DDTransparentValue()),
        convert_(DDIsD3D() && g_DDState.nBpp == 16 && DDIsFullScreenBackBuffer(locks.dst.lpSD) != 0) {}
  void Move(int dx, int dy, int sx, int sy) const {
    DWORD v = DDGetPixel(locks_.src, sx, sy);
    // The comparison needs the raw source value, so it comes before the conversion, which changes
    // the bit layout.
    if (skip_ && v == transparent_) return;
    if (convert_) v = DDTextureToBackBuffer16(static_cast<WORD>(v));
    DDPutPixel(locks_.dst, dx, dy, v);
  }

 private:
  // Held by reference: the locks must outlive the mover.
  const LockedPair& locks_;
  bool skip_;
  DWORD transparent_;
  bool convert_;
};

// Builds one quad around the pivot (ox, oy) of the picture. Unrotated, the picture is centred on
// (cx, cy), so the pivot lies at cx + ox - nWidth / 2: with width 64, ox = 32 turns it about cx
// and ox = 0 about its left edge at cx - 32. The half pixel lines texels up with pixel centres.
// True is returned even when nothing could be drawn.
bool RotateQuad(DDSURFACEDATA* lpDst, int cx, int cy, int nWidth, int nHeight, int ox, int oy, int nAngle,
                DDSURFACEDATA* lpSrc, int sx, int sy) {
  if (!lpSrc->lpDT->lpTexture) return true;  // released while the device is lost
  const DDDEVICEDATA& dev = *g_lpDeviceData;
  const float a = static_cast<float>(nAngle * kDegToRadA);
  const float s = std::sin(a), c = std::cos(a);
  const float baseX = static_cast<float>(cx) - 0.5f + static_cast<float>(int64_t{ox} - (nWidth >> 1));
  const float baseY = static_cast<float>(cy) - 0.5f + static_cast<float>(int64_t{oy} - (nHeight >> 1));
  const float tw = static_cast<float>(lpSrc->nTexWidth > 0 ? lpSrc->nTexWidth : 1);
  const float th = static_cast<float>(lpSrc->nTexHeight > 0 ? lpSrc->nTexHeight : 1);
  const float u0 = static_cast<float>(sx) / tw, v0 = static_cast<float>(sy) / th;
  const float u1 = static_cast<float>(static_cast<int64_t>(sx) + nWidth) / tw;
  const float v1 = static_cast<float>(static_cast<int64_t>(sy) + nHeight) / th;
  const float left = static_cast<float>(-int64_t{ox}), top = static_cast<float>(-int64_t{oy});
  const float right = static_cast<float>(static_cast<int64_t>(nWidth) - ox);
  const float bottom = static_cast<float>(static_cast<int64_t>(nHeight) - oy);
  auto corner = [&](float px, float py, float u, float v) {
    return QuadVertex{baseX + (px * c - py * s), baseY + (px * s + py * c), 0.0f, 1.0f, dev.dwDrawColor, u, v};
  };
  const QuadVertex quad[4] = {corner(left, top, u0, v0), corner(left, bottom, u0, v1), corner(right, top, u1, v0),
                              corner(right, bottom, u1, v1)};
  if (!DDWriteEffectQuad(lpSrc->lpDT->lpVertexBuffer, quad)) return true;
  // The texture is argument 1 and the vertex colour, dwDrawColor at all four corners, argument 2;
  // the device record's operations decide how they combine.
  lpDevice->SetTextureStageState(0, D3DTSS_COLOROP, static_cast<DWORD>(dev.nColorOp));
  lpDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  lpDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, static_cast<DWORD>(dev.nAlphaOp));
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  DDDrawEffectQuad(lpDst, lpSrc, lpSrc->lpDT->lpTexture);
  return true;
}

// Rotates in 10-bit fixed point with (cx, cy) as the place of the pivot (ox, oy). The corners are
// turned forwards to find the box to scan, then each destination pixel in it is turned backwards
// to its source pixel, which leaves no holes in the result.
bool RotatePixels(DDSURFACEDATA* lpDst, int64_t cx, int64_t cy, int64_t nWidth, int64_t nHeight, int64_t ox,
                  int64_t oy, int nAngle, DDSURFACEDATA* lpSrc, int64_t sx, int64_t sy, DWORD dwFlags) {
  const LockedPair locks(lpDst, lpSrc);
  if (!locks.IsLocked()) return false;
  const double a = nAngle * kDegToRadA;
  // Scaled by 1024: angle 0 gives S = 0 and C = 1024, so u >> 10 is dx again and the picture is
  // copied unturned.
  const int64_t S = TruncToInt(std::sin(a) * 1024), C = TruncToInt(std::cos(a) * 1024);
  const int64_t Si = TruncToInt(std::sin(-a) * 1024), Ci = TruncToInt(std::cos(-a) * 1024);

  int64_t minX = INT64_MAX, maxX = INT64_MIN, minY = INT64_MAX, maxY = INT64_MIN;
  for (const int64_t px : {-ox, nWidth - ox - 1})
    for (const int64_t py : {-oy, nHeight - oy - 1}) {
      const int64_t rx = (px * C - py * S) >> 10, ry = (px * S + py * C) >> 10;
      minX = std::min(minX, rx);
      maxX = std::max(maxX, rx);
      minY = std::min(minY, ry);
      maxY = std::max(maxY, ry);
    }
  // The box, and within it only the rows and columns that land inside the destination.
  const int64_t x0 = std::max(minX + ox - 2, ox - cx), x1 = std::min(maxX + ox + 2, ox - cx + lpDst->nWidth);
  // The limits count in picture coordinates, where x lands on column cx + x - ox; ox - cx is
  // therefore column 0. The upper limits are exclusive, and the margin of 2 takes up the rounding
  // of the turned corners.
  const int64_t y0 = std::max(minY + oy - 2, oy - cy), y1 = std::min(maxY + oy + 2, oy - cy + lpDst->nHeight);
  const PixelMover mover(locks, dwFlags == 1);
  for (int64_t y = y0; y < y1; ++y) {
    const int64_t dy = y - oy;
    int64_t dx = x0 - ox;
    int64_t u = Ci * dx - Si * dy, v = Si * dx + Ci * dy;  // advanced by additions along the row
    for (int64_t x = x0; x < x1; ++x, ++dx, u += Ci, v += Si) {
      // The shift rounds down below zero too: -512 >> 10 is -1, where a division would give 0 and
      // repeat the pivot's column.
      const int64_t px = ox + (u >> 10), py = oy + (v >> 10);
      if (px < 0 || py < 0 || px >= nWidth || py >= nHeight) continue;
      if (!DDInPicture(lpSrc, sx + px, sy + py)) continue;
      mover.Move(static_cast<int>(cx + dx), static_cast<int>(cy + dy), static_cast<int>(sx + px),
                 static_cast<int>(sy + py));
    }
  }
  return true;
}

}  // namespace

// Moves the four quarters apart by nDistance on both axes. With x = 100, width 64 and distance 10
// the left half starts at 90 and the right half at 142. Halves are rounded down, so a width of 65
// draws 64 columns.
void DDBltBurst(DDSURFACEDATA* lpDst, int x, int y, int nWidth, int nHeight, DDSURFACEDATA* lpSrc, int sx, int sy,
                int nDistance, DWORD dwFlags) {
  const int64_t hw = nWidth >> 1, hh = nHeight >> 1, d = nDistance;
  BltAt(lpDst, int64_t{x} - d, int64_t{y} - d, hw, hh, lpSrc, sx, sy, dwFlags);
  BltAt(lpDst, x + hw + d, int64_t{y} - d, hw, hh, lpSrc, sx + hw, sy, dwFlags);
  BltAt(lpDst, int64_t{x} - d, y + hh + d, hw, hh, lpSrc, sx, sy + hh, dwFlags);
  BltAt(lpDst, x + hw + d, y + hh + d, hw, hh, lpSrc, sx + hw, sy + hh, dwFlags);
}

// Shifts even strips by +nShift and odd ones by -nShift, sideways for rows and up or down for
// columns (bVertical). Only whole strips are drawn: a height of 100 with strips of 30 gives three,
// covering 90 rows. A strip size of 0 draws the picture unsplit, and a negative one draws nothing
// for a picture of positive size.
void DDBltSplit(DDSURFACEDATA* lpDst, int x, int y, int nWidth, int nHeight, int nStrip, int nShift,
                DDSURFACEDATA* lpSrc, int sx, int sy, DWORD dwFlags, int bVertical) {
  if (nStrip == 0) {
    DDBlt(lpDst, x, y, nWidth, nHeight, lpSrc, sx, sy, dwFlags);
    return;
  }
  const int64_t n = (bVertical ? nWidth : nHeight) / nStrip;
  auto strip = [&](int64_t k) {
    const int64_t offset = k * nStrip, shift = (k & 1) != 0 ? -int64_t{nShift} : int64_t{nShift};
    if (bVertical)
      BltAt(lpDst, x + offset, y + shift, nStrip, nHeight, lpSrc, sx + offset, sy, dwFlags);
    else
      BltAt(lpDst, x + shift, y + offset, nWidth, nStrip, lpSrc, sx, sy + offset, dwFlags);
  };
  // Odd strips first, then the even ones.
  for (int64_t k = 1; k < n; k += 2) strip(k);
  for (int64_t k = 0; k < n; k += 2) strip(k);
}

void DDBltWave(DDSURFACEDATA* lpDst, int x, int y, int nWidth, int nHeight, int nWaves, double dAmplitude, int nPhase,
               int nBand, DDSURFACEDATA* lpSrc, int sx, int sy, DWORD dwFlags, int bVertical) {
  // A band of zero or less would never advance the loop below.
  if (nBand <= 0 || lpDst == nullptr) return;
  // The sum runs to 360 over the whole length, so k makes nWaves full sine periods of it. The
  // phase is multiplied by nWaves as well. With length 100 and bands of 10, each band adds 36
  // degrees, and the third one is displaced for 108 plus the phase.
  const double k = nWaves * kDegToRad;
  const int64_t nLength = bVertical ? nWidth : nHeight;
  const double step = 360.0 / static_cast<double>(nLength);
  const double grow = step * nBand;
  // Bands wholly before or after the destination draw nothing; the sum still grows over them.
  DDSURFACEDATA* lpTarget = lpDst;
  // Only a copy is resolved, for the clipping limits; the blits still receive the caller's
  // pointer.
  DDResolveEffectTargets(&lpTarget, nullptr);
  const int64_t nStart = bVertical ? x : y;
  const int64_t nLimit = bVertical ? lpTarget->nWidth : lpTarget->nHeight;
  double sum = 0.0;
  for (int64_t t = 0; t < nLength; t += nBand) {
    sum += grow;
    const int64_t band = std::min<int64_t>(nBand, nLength - t);
    if (nStart + t >= nLimit) break;
    if (nStart + t + band <= 0) continue;
    const int64_t d = TruncToInt(dAmplitude * std::sin(k * (nPhase + sum)));
    if (d == INT_MIN) continue;  // no displacement an int can hold
    if (bVertical)
      BltAt(lpDst, nStart + t, int64_t{y} + d, band, nHeight, lpSrc, sx + t, sy, dwFlags);
    else
      BltAt(lpDst, int64_t{x} + d, nStart + t, nWidth, band, lpSrc, sx, sy + t, dwFlags);
  }
}

// Turns a two-sided card by narrowing it about its middle and changing faces at the narrowest
// point. For a size of 64, phase 0 shows the full front, 16 the front 32 wide, 31 the front 2
// wide, 32 the back 2 wide and 63 the full back; the front returns at 96. A size below 2 draws
// nothing.
void DDBltRotateDepth(DDSURFACEDATA* lpDst, int x, int y, int nWidth, int nHeight, DDSURFACEDATA* lpFront, int fx,
                      int fy, DDSURFACEDATA* lpBack, int bx, int by, int nSrcWidth, int nSrcHeight, DWORD dwFlags,
                      int nPhase, int bVertical) {
  if (bVertical != 0 && bVertical != 1) return;
  const int64_t nSize = bVertical ? nHeight : nWidth;
  const int64_t u = nSize >> 1;
  if (u <= 0) return;
  // The turn repeats every 2 x nSize x u steps: a negative phase is taken as its remainder.
  const int64_t period = 2 * nSize * u;
  // The remainder of a negative phase is negative, hence the added period: for size 64 the period
  // is 4096 and phase -1 becomes 4095, the full front.
  const int64_t p = ((int64_t{nPhase} % period) + period) % period;
  const int64_t v = (p / u) % 2 == 0 ? p % u : u - (p % u) - 1;
  const bool bBackFace = ((p + u) / nSize) % 2 == 1;
  DDSURFACEDATA* lpFace = bBackFace ? lpBack : lpFront;
  const int64_t fsx = bBackFace ? bx : fx, fsy = bBackFace ? by : fy;
  if (bVertical)
    StretchAt(lpDst, x, y + v, nWidth, nHeight - 2 * v, lpFace, fsx, fsy, nSrcWidth, nSrcHeight, dwFlags);
  else
    StretchAt(lpDst, x + v, y, nWidth - 2 * v, nHeight, lpFace, fsx, fsy, nSrcWidth, nSrcHeight, dwFlags);
}

// Chooses the quad when neither Direct3D surface is a system-memory texture, and the pixel loop
// otherwise. Only the pixel loop uses dwFlags. Missing surfaces count as done under Direct3D but
// return false under DirectDraw, as does a failed lock.
bool DDBltRotate(DDSURFACEDATA* lpDst, int cx, int cy, int nWidth, int nHeight, int ox, int oy, int nAngle,
                 DDSURFACEDATA* lpSrc, int sx, int sy, DWORD dwFlags) {
  if (DDIsD3D()) {
    if (lpDst == nullptr || lpSrc == nullptr) return true;
    DDResolveEffectTargets(&lpDst, &lpSrc);
    if (!lpDst->lpDT || !lpSrc->lpDT) return true;
    if (!lpDst->lpDT->bSysMemTexture && !lpSrc->lpDT->bSysMemTexture)
      return RotateQuad(lpDst, cx, cy, nWidth, nHeight, ox, oy, nAngle, lpSrc, sx, sy);
  }
  if (lpDst == nullptr || lpSrc == nullptr) return false;
  return RotatePixels(lpDst, cx, cy, nWidth, nHeight, ox, oy, nAngle, lpSrc, sx, sy, dwFlags);
}

// Draws a disc as bands nStep high, from the bottom up, each as wide as the circle at the band's
// middle row. With radius 100 and step 10, band 4 starts at b = 50, has its middle at 55 and half
// width 83. rx and ry limit the disc further, to a rectangle around the centre.
void DDBltCircle(DDSURFACEDATA* lpDst, int cx, int cy, int rx, int ry, int nRadius, int nStep, DDSURFACEDATA* lpSrc,
                 int scx, int scy, DWORD dwFlags) {
  if (nRadius <= 0 || nStep <= 0 || lpDst == nullptr || lpSrc == nullptr) return;
  DDSURFACEDATA* lpTarget = lpDst;
  DDSURFACEDATA* lpSource = lpSrc;
  DDResolveEffectTargets(&lpTarget, &lpSource);
  const int64_t R = nRadius, S = nStep, RY = ry;
  const int64_t left = std::max<int64_t>(int64_t{scx} - rx, 0);
  const int64_t right = std::min<int64_t>(int64_t{scx} + rx, lpSource->nWidth);
  const bool bD3D = DDIsD3D();

  // Band k starts at b = R - S - k S; the rules of the first and last band may move them.
  auto band = [&](int64_t k) {
    int64_t b = R - S - k * S;
    if (b < -R || b >= RY || b + S <= -RY) return;
    // A band that crosses ry is moved and not shortened, so it overlaps its neighbour: with ry =
    // 75, a band at 70 goes to 65. The width is worked out after the move.
    if (b + S > RY) b = RY - S;
    if (b < -RY) b = -RY;
    const int64_t m = b + (S >> 1);
    int64_t h = R * R - m * m < 0 ? 0 : IntSqrt(R * R - m * m);
    if (h >= R) h = R - 1;
    int64_t v = int64_t{scx} - h, width = 2 * h, start = int64_t{cx} - h;
    // Source and destination give up the same columns, which keeps the picture in place behind the
    // circle.
    if (v < left) {
      width -= left - v;
      start += left - v;
      v = left;
    }
    if (v + width > right) width = right - v;
    if (width <= 0) return;
    if (bD3D)
      StretchAt(lpDst, start, cy + b, width, S, lpSrc, v, scy + b, width, S, dwFlags);
    else
      BltAt(lpDst, start, cy + b, width, S, lpSrc, v, scy + b, dwFlags);
  };
  // The first band below ry, the last before the stop, and between them only bands that can reach
  // both the destination's and the source's rows.
  const int64_t kFirst = std::max<int64_t>(0, FloorDiv(R - S - RY, S) + 1);
  // These solve b < ry, b >= -R and b + S > -ry for k. Floor division matters for negative values:
  // with R = 100, S = 10 and ry = 95, kFirst is FloorDiv(-5, 10) + 1 = 0, while truncation would
  // give 1 and lose band 0.
  const int64_t kLast = std::min(FloorDiv(2 * R - S, S), FloorDiv(R + RY - 1, S));
  if (kLast < kFirst) return;
  const int64_t kLo = std::max({kFirst + 1, FloorDiv(R - S - lpTarget->nHeight + cy, S) + 1,
                                FloorDiv(R - S - lpSource->nHeight + scy, S) + 1});
  // The row limits assume unmoved bands, so the first and last band are kept out of this range and
  // drawn on their own.
  const int64_t kHi = std::min({kLast - 1, FloorDiv(R + cy - 1, S), FloorDiv(R + scy - 1, S)});
  band(kFirst);
  for (int64_t k = kLo; k <= kHi; ++k) band(k);
  if (kLast != kFirst) band(kLast);
}

// Magnifies as if through a sphere of radius R cut at height nStrength. With radius 30 and
// strength 40, R is 50: the pixel 10 right of the centre shows the source pixel 8 right of it, and
// at the rim, 30 shows 30, so the lens joins its surroundings.
bool DDBltLens(DDSURFACEDATA* lpDst, int cx, int cy, int nRadius, int nStrength, DDSURFACEDATA* lpSrc, int scx,
               int scy, DWORD dwFlags) {
  (void)dwFlags;  // transparent source pixels are left out in any case
  if (nStrength < 0 || nRadius < 0) return false;
  const double R = std::trunc(std::sqrt(static_cast<double>(nRadius) * nRadius +
                                        static_cast<double>(nStrength) * nStrength));
  // Radius 0 ends here, and so does one too small to survive the truncation: radius 5 with
  // strength 100 gives R = 100.
  if (R <= nStrength) return false;
  if (lpDst == nullptr || lpSrc == nullptr) return false;
  DDResolveEffectTargets(&lpDst, &lpSrc);
  const LockedPair locks(lpDst, lpSrc);
  if (!locks.IsLocked()) return false;
  const PixelMover mover(locks, true);
  const int64_t r = nRadius;
  const int64_t i0 = std::max<int64_t>(-r, -int64_t{cy}), i1 = std::min<int64_t>(r, lpDst->nHeight - 1 - int64_t{cy});
  const int64_t j0 = std::max<int64_t>(-r, -int64_t{cx}), j1 = std::min<int64_t>(r, lpDst->nWidth - 1 - int64_t{cx});
  const double R2 = R * R;
  for (int64_t i = i0; i <= i1; ++i) {
    for (int64_t j = j0; j <= j1; ++j) {
      if (i * i + j * j > r * r) continue;
      const double s = std::sqrt(R2 - static_cast<double>(i * i) - static_cast<double>(j * j));
      double ox = static_cast<double>(j), oy = static_cast<double>(i);
      // R can truncate to the radius itself, as with radius 30 and strength 5; s is then 0 on the
      // rim, and the pixel keeps its own offset.
      if (s != 0.0) {
        ox = std::trunc(static_cast<double>(j * nStrength) / s + 0.5);
        oy = std::trunc(static_cast<double>(i * nStrength) / s + 0.5);
      }
      const double px = scx + ox, py = scy + oy;
      if (px < 0 || py < 0 || px >= g_DDState.nWidth || py >= g_DDState.nHeight) continue;
      if (px >= lpSrc->nWidth || py >= lpSrc->nHeight) continue;
      mover.Move(static_cast<int>(cx + j), static_cast<int>(cy + i), static_cast<int>(px), static_cast<int>(py));
    }
  }
  return true;
}
