#include "dd/dd_geometric_effects.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "base/numeric.h"

#include "dd/dd_blit.h"
#include "effect_fixture.h"

namespace qmtest {
namespace {

// A 16 x 12 picture of distinct numbers, every seventh pixel transparent.
constexpr int kSrcW = 16, kSrcH = 12;
std::uint32_t Pattern(int x, int y) {
  return (x + 3 * y) % 7 == 0 ? 0u : static_cast<std::uint32_t>(1 + (x + kSrcW * y) % 199);
}
std::uint32_t Solid5(int, int) { return 5; }
std::uint32_t Solid9(int, int) { return 9; }

class GeometricEffectsTest : public DisplayTest {
 protected:
  DDSURFACEDATA* Source(int bSysMem = 0) { return LoadPicture("p.bmp", kSrcW, kSrcH, Pattern, 1, bSysMem); }
  static constexpr int kW = 40, kH = 32;
};

TEST_P(GeometricEffectsTest, BurstPushesTheFourQuartersOutward) {
  DDSURFACEDATA* src = Source();
  DDSURFACEDATA* dst = MakeSurface(kW, kH, 0, kFill);
  DDBltBurst(dst, 10, 8, 15, 11, src, 0, 0, 3, 1);  // odd sizes: the last column and row stay out
  Canvas want(kW, kH);
  want.Copy(7, 5, 7, 5, Pattern, kSrcW, kSrcH, 0, 0, true);
  want.Copy(20, 5, 7, 5, Pattern, kSrcW, kSrcH, 7, 0, true);
  want.Copy(7, 16, 7, 5, Pattern, kSrcW, kSrcH, 0, 5, true);
  want.Copy(20, 16, 7, 5, Pattern, kSrcW, kSrcH, 7, 5, true);
  EXPECT_TRUE(SamePicture(PalNums(dst, 0, 0, kW, kH), want));
}

TEST_P(GeometricEffectsTest, SplitMovesOddAndEvenStripsApart) {
  DDSURFACEDATA* src = Source();
  struct Case {
    int nStrip, nShift, bVertical;
  };
  const Case cases[] = {{0, 4, 1}, {3, 2, 1}, {5, 3, 0}, {4, -2, 0}, {17, 2, 1}, {13, 2, 0}, {-3, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "strip " << c.nStrip << " shift " << c.nShift << " vertical " << c.bVertical);
    DDSURFACEDATA* dst = MakeSurface(kW, kH, 0, kFill);
    DDBltSplit(dst, 10, 8, kSrcW, kSrcH, c.nStrip, c.nShift, src, 0, 0, 1, c.bVertical);
    Canvas want(kW, kH);
    if (c.nStrip == 0) {
      want.Copy(10, 8, kSrcW, kSrcH, Pattern, kSrcW, kSrcH, 0, 0, true);
    } else if (c.nStrip > 0) {
      const int n = (c.bVertical ? kSrcW : kSrcH) / c.nStrip;  // 0 when the strip exceeds the rectangle
      for (const int parity : {1, 0})
        for (int k = parity; k < n; k += 2) {
          const int shift = parity ? -c.nShift : c.nShift, o = k * c.nStrip;
          if (c.bVertical)
            want.Copy(10 + o, 8 + shift, c.nStrip, kSrcH, Pattern, kSrcW, kSrcH, o, 0, true);
          else
            want.Copy(10 + shift, 8 + o, kSrcW, c.nStrip, Pattern, kSrcW, kSrcH, 0, o, true);
        }
    }
    EXPECT_TRUE(SamePicture(PalNums(dst, 0, 0, kW, kH), want));
  }
}

TEST_P(GeometricEffectsTest, ParametersAtTheIntLimitsDrawNothingOutOfReach) {
  DDSURFACEDATA* src = Source();
  DDSURFACEDATA* dst = MakeSurface(kW, kH, 0, kFill);
  for (const int v : {INT_MAX, INT_MIN}) {
    DDBltBurst(dst, 10, 8, kSrcW, kSrcH, src, 0, 0, v, 1);
    DDBltBurst(dst, v, v, INT_MAX, INT_MAX, src, v, v, 3, 1);
    DDBltSplit(dst, 10, 8, kSrcW, kSrcH, 3, v, src, 0, 0, 1, 1);
    DDBltSplit(dst, v, v, kSrcW, kSrcH, 1, 2, src, 0, 0, 1, 0);
    DDBltWave(dst, v, v, kSrcW, kSrcH, v, 3.0, v, 2, src, 0, 0, 1, 1);
    DDBltRotateDepth(dst, v, v, kSrcW, kSrcH, src, 0, 0, src, 0, 0, kSrcW, kSrcH, 1, v, 0);
    DDBltRotate(dst, v, v, kSrcW, kSrcH, 8, 6, v, src, 0, 0, 1);
    DDBltCircle(dst, v, v, 20, 20, 5, 1, src, v, v, 1);
    DDBltLens(dst, v, v, 4, 2, src, v, v, 0);
  }
  EXPECT_TRUE(SamePicture(PalNums(dst, 0, 0, kW, kH), Canvas(kW, kH)));
}

TEST_P(GeometricEffectsTest, WaveDisplacesFromTheFirstLine) {
  DDSURFACEDATA* src = Source();
  // No band: nothing. No amplitude: a plain copy cut into lines.
  DDSURFACEDATA* none = MakeSurface(kW, kH, 0, kFill);
  DDBltWave(none, 10, 8, kSrcW, kSrcH, 1, 5.0, 0, 0, src, 0, 0, 1, 1);
  EXPECT_TRUE(SamePicture(PalNums(none, 0, 0, kW, kH), Canvas(kW, kH)));
  DDSURFACEDATA* flat = MakeSurface(kW, kH, 0, kFill);
  DDBltWave(flat, 10, 8, kSrcW, kSrcH, 2, 0.0, 30, 1, src, 0, 0, 1, 0);
  Canvas plain(kW, kH);
  plain.Copy(10, 8, kSrcW, kSrcH, Pattern, kSrcW, kSrcH, 0, 0, true);
  EXPECT_TRUE(SamePicture(PalNums(flat, 0, 0, kW, kH), plain));

  // Rows move sideways by trunc(a sin(k (360 / 12) degrees)) for k = 1..: the sum starts at one
  // step, so with phase 0 the first row already moves by 8.5 sin 30 = 4.25.
  auto shift = [](double a, double sum) { return TruncToInt(a * std::sin(kDegToRad * sum)); };
  EXPECT_EQ(shift(8.5, 360.0 / kSrcH), 4);
  DDSURFACEDATA* wave = MakeSurface(kW, kH, 0, kFill);
  DDBltWave(wave, 10, 8, kSrcW, kSrcH, 1, 8.5, 0, 1, src, 0, 0, 1, 0);
  Canvas want(kW, kH);
  for (int r = 0; r < kSrcH; ++r)
    want.Copy(10 + shift(8.5, (r + 1) * (360.0 / kSrcH)), 8 + r, kSrcW, 1, Pattern, kSrcW, kSrcH, 0, r, true);
  EXPECT_TRUE(SamePicture(PalNums(wave, 0, 0, kW, kH), want));

  // Columns in bands of 5 (the last one 1 wide), two waves, phase 40: each band adds 5 steps.
  DDSURFACEDATA* bands = MakeSurface(kW, kH, 0, kFill);
  DDBltWave(bands, 10, 8, kSrcW, kSrcH, 2, 6.5, 40, 5, src, 0, 0, 1, 1);
  Canvas wantBands(kW, kH);
  double sum = 0.0;
  for (int b = 0; b < 4; ++b) {
    sum += 360.0 / kSrcW * 5;
    const int d = TruncToInt(6.5 * std::sin(2 * kDegToRad * (40 + sum)));
    wantBands.Copy(10 + 5 * b, 8 + d, b < 3 ? 5 : 1, kSrcH, Pattern, kSrcW, kSrcH, 5 * b, 0, true);
  }
  EXPECT_TRUE(SamePicture(PalNums(bands, 0, 0, kW, kH), wantBands));
  // Amplitudes beyond the int range move nothing into view and end.
  DDSURFACEDATA* wild = MakeSurface(kW, kH, 0, kFill);
  DDBltWave(wild, 10, 8, kSrcW, kSrcH, INT_MAX, 1e300, INT_MIN, 1, src, 0, 0, 1, 0);
}

TEST_P(GeometricEffectsTest, RotateDepthNarrowsTheFaceAndTurnsIt) {
  DDSURFACEDATA* front = LoadPicture("f.bmp", 8, 8, Solid5);
  DDSURFACEDATA* back = LoadPicture("b.bmp", 8, 8, Solid9);
  // Width 20: u = 10. (phase, vertical, face, v)
  struct Case {
    int nPhase, bVertical, face, v;
  };
  const Case cases[] = {
      {0, 0, 5, 0},     {9, 0, 5, 9},      {10, 0, 9, 9},  {19, 0, 9, 0},  {20, 0, 9, 0},  {30, 0, 5, 9},
      {39, 0, 5, 0},    {40, 0, 5, 0},     {0, 1, 5, 0},   {7, 1, 5, 7},   {8, 1, 9, 7},
      // A negative phase is its non-negative remainder: the card stays inside its rectangle.
      {-1, 0, 5, 0},    {-11, 0, 9, 9},    {INT_MIN, 0, 5, 7}, {INT_MAX, 0, 5, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "phase " << c.nPhase << " vertical " << c.bVertical);
    DDSURFACEDATA* dst = MakeSurface(kW, kH, 0, kFill);
    DDBltRotateDepth(dst, 4, 6, 20, 16, front, 0, 0, back, 0, 0, 8, 8, 1, c.nPhase, c.bVertical);
    Canvas want(kW, kH);
    if (c.bVertical)
      want.Fill(4, 6 + c.v, 20, 16 - 2 * c.v, c.face);
    else
      want.Fill(4 + c.v, 6, 20 - 2 * c.v, 16, c.face);
    EXPECT_TRUE(SamePicture(PalNums(dst, 0, 0, kW, kH), want));
  }
  // Below two pixels across the turn, or another axis: nothing.
  for (const auto& [w, h, bVertical] : {std::tuple{1, 16, 0}, std::tuple{0, 16, 0}, std::tuple{20, 1, 1},
                                        std::tuple{20, 16, 2}}) {
    DDSURFACEDATA* dst = MakeSurface(kW, kH, 0, kFill);
    DDBltRotateDepth(dst, 4, 6, w, h, front, 0, 0, back, 0, 0, 8, 8, 1, 3, bVertical);
    EXPECT_TRUE(SamePicture(PalNums(dst, 0, 0, kW, kH), Canvas(kW, kH))) << w << "x" << h << " " << bVertical;
  }
}

TEST_P(GeometricEffectsTest, RotateByZeroAndNinetyDegrees) {
  // The pixel path: every mode but the Direct3D quads (a system-memory texture there).
  DDSURFACEDATA* src = Source(IsD3D() ? 1 : 0);
  const int ox = kSrcW >> 1, oy = kSrcH >> 1, cx = 20, cy = 16;
  DDSURFACEDATA* zero = MakeSurface(kW, kH, 0, kFill);
  EXPECT_TRUE(DDBltRotate(zero, cx, cy, kSrcW, kSrcH, ox, oy, 0, src, 0, 0, 1));
  Canvas want(kW, kH);
  want.Copy(cx - ox, cy - oy, kSrcW, kSrcH, Pattern, kSrcW, kSrcH, 0, 0, true);
  EXPECT_TRUE(SamePicture(PalNums(zero, 0, 0, kW, kH), want));

  // Clockwise: source (px, py) lands on (cx + oy - py, cy + px - ox); the width becomes the height.
  DDSURFACEDATA* ninety = MakeSurface(kW, kH, 0, kFill);
  EXPECT_TRUE(DDBltRotate(ninety, cx, cy, kSrcW, kSrcH, ox, oy, 90, src, 0, 0, 1));
  Canvas turned(kW, kH);
  for (int py = 0; py < kSrcH; ++py)
    for (int px = 0; px < kSrcW; ++px)
      if (Pattern(px, py) != 0) turned.At(cx + oy - py, cy + px - ox) = static_cast<int>(Pattern(px, py));
  EXPECT_TRUE(SamePicture(PalNums(ninety, 0, 0, kW, kH), turned));

  // A rectangle that cannot fit the int range is cut to the destination, not looped over.
  DDSURFACEDATA* huge = MakeSurface(kW, kH, 0, kFill);
  DDBltRotate(huge, cx, cy, INT_MAX, INT_MAX, INT_MAX / 2, INT_MAX / 2, 45, src, 0, 0, 1);
}

class GeometricQuadTest : public GeometricEffectsTest {};

TEST_P(GeometricQuadTest, RotateOnTheQuadPath) {
  DDSURFACEDATA* src = Source();
  const int ox = kSrcW >> 1, oy = kSrcH >> 1, cx = 20, cy = 16;
  DDSURFACEDATA* zero = MakeSurface(kW, kH, 0, kFill);
  EXPECT_TRUE(DDBltRotate(zero, cx, cy, kSrcW, kSrcH, ox, oy, 0, src, 0, 0, 1));
  Canvas want(kW, kH);
  want.Copy(cx - ox, cy - oy, kSrcW, kSrcH, Pattern, kSrcW, kSrcH, 0, 0, true);
  EXPECT_TRUE(SamePicture(PalNums(zero, 0, 0, kW, kH), want));
  // At 90 degrees the drawn pixels span the source's height across and its width down.
  DDSURFACEDATA* ninety = MakeSurface(kW, kH, 0, kFill);
  EXPECT_TRUE(DDBltRotate(ninety, cx, cy, kSrcW, kSrcH, ox, oy, 90, src, 0, 0, 0));
  int x0 = kW, x1 = -1, y0 = kH, y1 = -1;
  const std::vector<int> got = PalNums(ninety, 0, 0, kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (got[static_cast<std::size_t>(y * kW + x)] != kFill) {
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  EXPECT_EQ(x1 - x0 + 1, kSrcH);
  EXPECT_EQ(y1 - y0 + 1, kSrcW);
}

TEST_P(GeometricEffectsTest, CircleDrawsLinesAndBands) {
  DDSURFACEDATA* src = LoadPicture("c.bmp", 30, 30, Solid5);
  struct Span {
    int dy, x0, x1;  // a drawn row relative to the centre, columns x0 .. x1 - 1 relative to it
  };
  struct Case {
    int rx, ry, nRadius, nStep;
    std::vector<Span> rows;
  };
  const Case cases[] = {
      {20, 20, 1, 1, {}},  // every half width is 0
      {20, 20, 3, 1, {{2, -2, 2}, {1, -2, 2}, {0, -2, 2}, {-1, -2, 2}, {-2, -2, 2}}},
      // Bands of 2 take the half width of their middle line.
      {20, 20, 4, 2, {{3, -2, 2}, {2, -2, 2}, {1, -3, 3}, {0, -3, 3}, {-1, -3, 3}, {-2, -3, 3}, {-3, -2, 2},
                      {-4, -2, 2}}},
      // Cut by ry (lines at and below ry skipped, the drawing stops above -ry) and by rx.
      {2, 1, 3, 1, {{0, -2, 2}, {-1, -2, 2}}},
      {1, 20, 3, 1, {{2, -1, 1}, {1, -1, 1}, {0, -1, 1}, {-1, -1, 1}, {-2, -1, 1}}},
      // A band reaching past ry is moved up to end there.
      {20, 1, 4, 2, {{-1, -3, 3}, {0, -3, 3}}},
      {20, 20, 0, 1, {}},
      {20, 20, 3, 0, {}},
  };
  const int cx = 12, cy = 12;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "r " << c.nRadius << " step " << c.nStep << " rx " << c.rx << " ry " << c.ry);
    DDSURFACEDATA* dst = MakeSurface(24, 24, 0, kFill);
    DDBltCircle(dst, cx, cy, c.rx, c.ry, c.nRadius, c.nStep, src, 15, 15, 1);
    Canvas want(24, 24);
    for (const Span& s : c.rows) want.Fill(cx + s.x0, cy + s.dy, s.x1 - s.x0, 1, 5);
    EXPECT_TRUE(SamePicture(PalNums(dst, 0, 0, 24, 24), want));
  }
  // Radii from project data up to the int limits: the whole source, quickly.
  for (const int nStep : {1, 7, INT_MAX}) {
    DDSURFACEDATA* dst = MakeSurface(24, 24, 0, kFill);
    DDBltCircle(dst, cx, cy, INT_MAX, INT_MAX, INT_MAX, nStep, src, 15, 15, 1);
    if (nStep == 1) {
      Canvas want(24, 24);
      want.Fill(0, 0, 24, 24, 5);
      EXPECT_TRUE(SamePicture(PalNums(dst, 0, 0, 24, 24), want));
    }
  }
}

TEST_P(GeometricEffectsTest, LensEnlargesTheCentreAndMeetsItsRim) {
  // Distinct numbers, none transparent.
  const PixelFn distinct = [](int x, int y) { return static_cast<std::uint32_t>(1 + x + 16 * y) % 250 + 1; };
  DDSURFACEDATA* src = LoadPicture("l.bmp", 16, 16, distinct);
  DDSURFACEDATA* dst = MakeSurface(16, 16, 0, kFill);
  // Radius 5, strength 12: R = 13. (j, i) -> source offset.
  EXPECT_TRUE(DDBltLens(dst, 8, 8, 5, 12, src, 8, 8, 0));
  struct Case {
    int j, i, ox, oy;
  };
  const Case cases[] = {{0, 0, 0, 0},   {1, 0, 1, 0},   {2, 0, 2, 0},  {4, 0, 4, 0},    {-4, 0, -3, 0},
                        {5, 0, 5, 0},   {-5, 0, -4, 0}, {3, 4, 3, 4},  {-3, -4, -2, -3}, {0, 5, 0, 5}};
  const PixelReader reader(dst);
  for (const Case& c : cases)
    EXPECT_EQ(reader.PalNum(8 + c.j, 8 + c.i), static_cast<int>(distinct(8 + c.ox, 8 + c.oy))) << c.j << "," << c.i;
  EXPECT_EQ(reader.PalNum(8 + 4, 8 + 4), kFill);  // outside the disc

  struct Refused {
    int nRadius, nStrength;
  };
  for (const Refused& r : {Refused{0, 10}, Refused{1, 10}, Refused{-1, 3}, Refused{3, -1}}) {
    DDSURFACEDATA* none = MakeSurface(16, 16, 0, kFill);
    EXPECT_FALSE(DDBltLens(none, 8, 8, r.nRadius, r.nStrength, src, 8, 8, 0)) << r.nRadius << " " << r.nStrength;
    EXPECT_TRUE(SamePicture(PalNums(none, 0, 0, 16, 16), Canvas(16, 16)));
  }
  // A radius up to the int limit visits only the destination.
  DDSURFACEDATA* big = MakeSurface(16, 16, 0, kFill);
  EXPECT_TRUE(DDBltLens(big, 8, 8, INT_MAX, 1, src, 8, 8, 0));
}

TEST_P(GeometricEffectsTest, LensLeavesOutTransparentPixelsWhateverTheFlag) {
  DDSURFACEDATA* src = Source();
  DDSURFACEDATA* dst = MakeSurface(16, 16, 0, kFill);
  // Strength 0: the rim shows (j, i), every other pixel the centre, (7, 7), which is transparent.
  ASSERT_EQ(Pattern(7, 7), 0u);
  EXPECT_TRUE(DDBltLens(dst, 7, 7, 4, 0, src, 7, 7, 0));
  Canvas want(16, 16);
  for (const auto& [j, i] : {std::pair{4, 0}, std::pair{-4, 0}, std::pair{0, 4}, std::pair{0, -4}})
    want.At(7 + j, 7 + i) = static_cast<int>(Pattern(7 + j, 7 + i));
  EXPECT_TRUE(SamePicture(PalNums(dst, 0, 0, 16, 16), want));
}

INSTANTIATE_TEST_SUITE_P(Modes, GeometricEffectsTest, ::testing::ValuesIn(kAllModes), ModeName);
INSTANTIATE_TEST_SUITE_P(Modes, GeometricQuadTest, ::testing::Values(kD3D16, kD3D32), ModeName);

}  // namespace
}  // namespace qmtest
