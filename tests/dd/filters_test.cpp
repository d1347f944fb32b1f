#include "dd/dd_filters.h"

#include <gtest/gtest.h>

#include <climits>

#include "effect_fixture.h"

namespace qmtest {
namespace {

// A 12 x 10 picture of varied colours, every fifth pixel transparent.
constexpr int kSrcW = 12, kSrcH = 10;
std::uint32_t Varied(int x, int y) {
  return (2 * x + y) % 5 == 0 ? 0u : static_cast<std::uint32_t>(1 + (x * 37 + y * 11) % 250);
}

// The raw pixels of a w x h picture, row by row.
std::vector<std::uint32_t> RawPixels(DDSURFACEDATA* lpSD, int w, int h) {
  const PixelReader reader(lpSD);
  std::vector<std::uint32_t> out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.push_back(reader.Raw(x, y));
  return out;
}

class FilterTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    src_ = LoadPicture("v.bmp", kSrcW, kSrcH, Varied);
    raw_ = RawPixels(src_, kSrcW, kSrcH);
  }
  std::uint32_t Src(int x, int y) const { return raw_[static_cast<std::size_t>(y * kSrcW + x)]; }
  bool Transparent(int x, int y) const { return Varied(x, y) == 0; }

  // The mean of the listed source pixels as the mode writes it over `old`; `widen` widens 16-bit
  // fields to 0..255 first (the DirectDraw mosaic). False when no pixel counts.
  bool Mean(const std::vector<std::pair<int, int>>& at, std::uint32_t old, bool widen, bool keyed,
            std::uint32_t& out) const {
    long long sum[3] = {0, 0, 0}, n = 0;
    const DDPIXELMASKS& m = g_PixelMasks;
    const int shifts[3] = {m.nRShift, m.nGShift, m.nBShift}, masks[3] = {m.nRMask, m.nGMask, m.nBMask};
    for (const auto& [x, y] : at) {
      if (keyed && Transparent(x, y)) continue;
      const std::uint32_t p = Src(x, y);
      for (int c = 0; c < 3; ++c) {
        const int v = Bpp() == 32 ? static_cast<int>(p >> (16 - 8 * c)) & 0xFF : static_cast<int>(p >> shifts[c]) & masks[c];
        sum[c] += widen ? v * 255 / masks[c] : v;
      }
      ++n;
    }
    if (n == 0) return false;
    int mean[3];
    for (int c = 0; c < 3; ++c) mean[c] = static_cast<int>(sum[c] / n);
    if (Bpp() == 32) {
      out = (old & 0xFF000000u) | static_cast<std::uint32_t>(mean[0] << 16 | mean[1] << 8 | mean[2]);
      return true;
    }
    out = 0;
    for (int c = 0; c < 3; ++c)
      out |= static_cast<std::uint32_t>((widen ? mean[c] * masks[c] / 255 : mean[c]) << shifts[c]);
    if (IsD3D()) out |= 0x8000u;  // the texture's alpha bit
    return true;
  }

  DDSURFACEDATA* src_ = nullptr;
  std::vector<std::uint32_t> raw_;
};

TEST_P(FilterTest, MosaicLaysBlocksFromTheRectangleCorner) {
  const bool bSample = (Bpp() == 8) || (IsD3D() && Bpp() == 16);
  struct Case {
    int nBlock, sx, sy, w, h;
  };
  // Whole rectangle; blocks cut at its edges; one block larger than it; a rectangle reaching past
  // the source's right and bottom edges (only pixels inside the source are read or written).
  const Case cases[] = {{1, 0, 0, 12, 10}, {3, 1, 2, 10, 7}, {4, 0, 0, 12, 10}, {20, 2, 1, 8, 6}, {3, 7, 6, 9, 8}};
  for (const DWORD flags : {0u, 1u})
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "block " << c.nBlock << " at " << c.sx << "," << c.sy << " flags " << flags);
      DDSURFACEDATA* dst = MakeSurface(20, 16, 0, kFill);
      const std::vector<std::uint32_t> before = RawPixels(dst, 20, 16);
      EXPECT_TRUE(DDBltMosaic(dst, 3, 2, c.w, c.h, c.nBlock, src_, c.sx, c.sy, flags));
      std::vector<std::uint32_t> want = before;
      const int w = std::min(c.w, kSrcW - c.sx), h = std::min(c.h, kSrcH - c.sy);
      for (int by = 0; by < h; by += c.nBlock)
        for (int bx = 0; bx < w; bx += c.nBlock) {
          std::vector<std::pair<int, int>> block;
          for (int y = by; y < std::min(by + c.nBlock, h); ++y)
            for (int x = bx; x < std::min(bx + c.nBlock, w); ++x) block.emplace_back(c.sx + x, c.sy + y);
          for (const auto& [x, y] : block) {
            std::uint32_t& out = want[static_cast<std::size_t>((2 + y - c.sy) * 20 + 3 + x - c.sx)];
            if (bSample) {
              const auto [tx, ty] = block.front();
              if (flags == 1 && Transparent(tx, ty)) continue;
              out = Src(tx, ty);
            } else {
              std::uint32_t mean = 0;
              if (!Mean(block, out, !IsD3D() && Bpp() == 16, flags == 1, mean)) continue;
              if (flags == 1 && (mean & 0xFFFFFFu) == (IsD3D() ? 0u : g_dwTransparent)) continue;
              out = mean;
            }
          }
        }
      EXPECT_EQ(RawPixels(dst, 20, 16), want);
    }
}

TEST_P(FilterTest, MosaicOfOnePixelBlocksCopies) {
  DDSURFACEDATA* dst = MakeSurface(kSrcW, kSrcH, 0, kFill);
  EXPECT_TRUE(DDBltMosaic(dst, 0, 0, kSrcW, kSrcH, 1, src_, 0, 0, 1));
  Canvas want(kSrcW, kSrcH);
  want.Copy(0, 0, kSrcW, kSrcH, Varied, kSrcW, kSrcH, 0, 0, true);
  // DirectDraw at 16 bits widens and narrows each channel, which can lower it by one step.
  if (Bpp() == 16 && !IsD3D()) return;
  EXPECT_TRUE(SamePicture(PalNums(dst, 0, 0, kSrcW, kSrcH), want));
}

TEST_P(FilterTest, WhollyTransparentBlocksAndBadSizesDrawNothing) {
  DDSURFACEDATA* empty = LoadPicture("e.bmp", 8, 8, [](int, int) { return 0u; });
  for (const int nBlock : {4, 0, -3, INT_MIN}) {
    DDSURFACEDATA* dst = MakeSurface(8, 8, 0, kFill);
    EXPECT_TRUE(DDBltMosaic(dst, 0, 0, 8, 8, nBlock, empty, 0, 0, 1)) << nBlock;
    EXPECT_TRUE(SamePicture(PalNums(dst, 0, 0, 8, 8), Canvas(8, 8))) << nBlock;
  }
  // Huge blocks and rectangles: cut to the surfaces before looping.
  DDSURFACEDATA* dst = MakeSurface(8, 8, 0, kFill);
  DDBltMosaic(dst, INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX, src_, 0, 0, 0);
  DDBltBlur(dst, -5, -5, INT_MAX, INT_MAX, INT_MAX, INT_MAX, src_, 0, 0, 1);
}

TEST_P(FilterTest, BlurAveragesTheBoxUpAndLeft) {
  DDSURFACEDATA* dst = MakeSurface(20, 16, 0, kFill);
  if (Bpp() == 8) {
    const ScopedTrace trace(temp_);
    EXPECT_TRUE(DDBltBlur(dst, 0, 0, kSrcW, kSrcH, 1, 1, src_, 0, 0, 0));
    EXPECT_TRUE(SamePicture(PalNums(dst, 0, 0, 20, 16), Canvas(20, 16)));
    EXPECT_TRUE(trace.Has("8ビットぼかしは不可能！"));
    return;
  }
  struct Case {
    int rx, ry, sx, sy, w, h;
  };
  // Radius 1: the pixel and its left, upper and upper-left neighbours; wider boxes; a rectangle
  // reaching past the source.
  const Case cases[] = {{1, 1, 0, 0, 12, 10}, {2, 1, 1, 1, 9, 8}, {3, 2, 0, 0, 12, 10}, {2, 2, 6, 5, 10, 9}};
  for (const DWORD flags : {0u, 1u})
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "radius " << c.rx << "," << c.ry << " flags " << flags);
      dst = MakeSurface(20, 16, 0, kFill);
      std::vector<std::uint32_t> want = RawPixels(dst, 20, 16);
      EXPECT_TRUE(DDBltBlur(dst, 3, 2, c.w, c.h, c.rx, c.ry, src_, c.sx, c.sy, flags));
      const int w = std::min(c.w, kSrcW - c.sx), h = std::min(c.h, kSrcH - c.sy);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          if (flags == 1 && Transparent(c.sx + x, c.sy + y)) continue;
          std::vector<std::pair<int, int>> box;
          for (int i = -c.ry; i < c.ry; ++i)
            for (int j = -c.rx; j < c.rx; ++j)
              if (x + j >= 0 && y + i >= 0 && x + j < w && y + i < h) box.emplace_back(c.sx + x + j, c.sy + y + i);
          std::uint32_t& out = want[static_cast<std::size_t>((2 + y) * 20 + 3 + x)];
          std::uint32_t mean = 0;
          if (Mean(box, out, false, flags == 1, mean)) out = mean;
        }
      EXPECT_EQ(RawPixels(dst, 20, 16), want);
    }
  // A radius of 0 in either direction draws nothing.
  for (const auto& [rx, ry] : {std::pair{0, 2}, std::pair{2, 0}, std::pair{-1, 2}}) {
    DDSURFACEDATA* none = MakeSurface(8, 8, 0, kFill);
    EXPECT_TRUE(DDBltBlur(none, 0, 0, 8, 8, rx, ry, src_, 0, 0, 0));
    EXPECT_TRUE(SamePicture(PalNums(none, 0, 0, 8, 8), Canvas(8, 8)));
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, FilterTest, ::testing::ValuesIn(kAllModes), ModeName);

}  // namespace
}  // namespace qmtest
