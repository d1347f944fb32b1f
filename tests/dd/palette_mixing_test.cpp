/*
 * Checks the tint, the half-strength blend and the colour wash over a surface pixel by pixel,
 * against the same arithmetic worked out a second time here. A test snapshots raw pixels, builds
 * the wanted picture from the snapshot with the channel helpers, makes one drawing call and
 * compares. The helpers read the global display depth and channel masks, so they hold only while a
 * fixture has the display open. Software loops must match exactly, while the Direct3D quad tests
 * mostly ask which pixels changed.
 */
#include <gtest/gtest.h>

#include <climits>

#include "dd/dd_device.h"
#include "dd/dd_palette_effects.h"
#include "effect_fixture.h"

namespace qmtest {
namespace {

// Varied relies on this size: its largest number is 3 + 7 x 29 + 5 x 7 = 241, still a palette
// number below 256.
constexpr int kW = 8, kH = 6;
// Varied colours; every fourth pixel transparent.
std::uint32_t Varied(int x, int y) { return (x + 2 * y) % 4 == 0 ? 0u : static_cast<std::uint32_t>(3 + x * 29 + y * 7); }
// Varied never yields 77, so a tinted pixel cannot be mistaken for a plain copy of the source.
constexpr BYTE kTint = 77;

// Row by row, so pixel (x, y) is element y * w + x; callers index by that.
std::vector<std::uint32_t> RawPixels(DDSURFACEDATA* lpSD, int w, int h) {
  const PixelReader reader(lpSD);
  std::vector<std::uint32_t> out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.push_back(reader.Raw(x, y));
  return out;
}

// Channel c (0 red, 1 green, 2 blue) of a raw pixel in the mode's texture or screen layout.
int ChannelOf(std::uint32_t p, int c) {
  if (g_DDState.nBpp == 32) return static_cast<int>(p >> (16 - 8 * c)) & 0xFF;
  const DDPIXELMASKS& m = g_PixelMasks;
  const int shift[3] = {m.nRShift, m.nGShift, m.nBShift}, mask[3] = {m.nRMask, m.nGMask, m.nBMask};
  // The masks apply after the shift, so they sit at bit 0 and double as the field's largest value.
  // MaskOf relies on this when scaling.
  return static_cast<int>(p >> shift[c]) & mask[c];
}
int MaskOf(int c) {
  if (g_DDState.nBpp == 32) return 255;
  const DDPIXELMASKS& m = g_PixelMasks;
  return c == 0 ? m.nRMask : c == 1 ? m.nGMask : m.nBMask;
}
// Nothing is masked here: each value must already fit its field, or it spills into the
// neighbouring channel. The bits in high are kept as given.
std::uint32_t Pack(const int (&v)[3], std::uint32_t high) {
  std::uint32_t out = high;
  if (g_DDState.nBpp == 32) return out | static_cast<std::uint32_t>(v[0] << 16 | v[1] << 8 | v[2]);
  const DDPIXELMASKS& m = g_PixelMasks;
  return out | static_cast<std::uint32_t>(v[0] << m.nRShift | v[1] << m.nGShift | v[2] << m.nBShift);
}

class MixingTest : public DisplayTest {
 protected:
  // The source picture; Direct3D: a system-memory texture, so that the pixel loops run.
  DDSURFACEDATA* Source() { return LoadPicture("v.bmp", kW, kH, Varied, 1, IsD3D() ? 1 : 0); }
  const plat::PALETTEENTRY& Tint() const { return g_PaletteWork[kTint]; }
};

// The tint by the literal rule: nLevel halvings (8 bits: look-ups) one after another.
TEST_P(MixingTest, ColorChangeFollowsTheLevelRule) {
  // Only 8 bits looks colours up; the other modes get a zeroed table of the same size.
  const std::vector<BYTE> table = Bpp() == 8 ? NearestBlendTable() : std::vector<BYTE>(256 * 256);
  DDSURFACEDATA* src = Source();
  const std::vector<std::uint32_t> raw = RawPixels(src, kW, kH);
  // Direct3D has a weight of its own for levels 1 to 4 and the bare tint from 5 up. The huge
  // counts cannot be stepped literally, hence the shortcuts below.
  for (const int nLevel : {1, 2, 3, 4, 5, 9, 10, 300, INT_MAX}) {
    for (const DWORD flags : {0u, 1u}) {
      SCOPED_TRACE(testing::Message() << "level " << nLevel << " flags " << flags);
      DDSURFACEDATA* dst = MakeSurface(kW, kH, 0, kFill);
      const std::vector<std::uint32_t> before = RawPixels(dst, kW, kH);
      EXPECT_TRUE(DDBltColorChange(dst, 0, 0, kW, kH, src, 0, 0, flags, g_PaletteWork, table.data(), kTint, nLevel));
      std::vector<std::uint32_t> want = before;
      for (int k = 0; k < kW * kH; ++k) {
        const std::uint32_t s = raw[static_cast<std::size_t>(k)];
        // Transparency is judged by the picture's number, not by the raw pixel, whose transparent
        // value differs between modes. With flags 0 these pixels are tinted too.
        if (flags == 1 && Varied(k % kW, k / kW) == 0) continue;
        std::uint32_t& out = want[static_cast<std::size_t>(k)];
        if (Bpp() == 8) {
          // Literal look-ups; a long count by its cycle.
          std::vector<int> seen(256, -1), path;
          int v = static_cast<int>(s);
          long long step = 0;
          // path[n] is the value after n look-ups and seen[v] the step at which v first came up.
          // With 256 possible values, a repeat comes after at most 256 steps.
          while (step < nLevel && seen[static_cast<std::size_t>(v)] < 0) {
            seen[static_cast<std::size_t>(v)] = static_cast<int>(step);
            path.push_back(v);
            v = table[static_cast<std::size_t>(v * 256 + kTint)];
            ++step;
          }
          if (step < nLevel) {
            // For values a, b, c, b the repeat is found at step 3 with start 1 and cycle 2; level
            // 300 then reads path[1 + 299 % 2] = path[2], which is c.
            const long long start = seen[static_cast<std::size_t>(v)], cycle = step - start;
            v = path[static_cast<std::size_t>(start + (nLevel - start) % cycle)];
          }
          out = static_cast<std::uint32_t>(v);
          continue;
        }
        const int C[3] = {Tint().peRed, Tint().peGreen, Tint().peBlue};
        int c[3];
        for (int n = 0; n < 3; ++n) {
          const int mask = MaskOf(n);
          if (!IsD3D()) {
            // Widened to 0..255 (the 16-bit palette holds raw fields), halved nLevel times (the
            // value stops changing long before 300), narrowed back.
            const int wide = Bpp() == 16 ? ChannelOf(s, n) * 255 / mask : ChannelOf(s, n);
            const int tint = Bpp() == 16 ? C[n] * 255 / mask : C[n];
            int v = wide;
            // The shift rounds down, so a value below the tint settles one short of it: 99 towards
            // 100 gives 199 >> 1 = 99 for good, while 101 reaches 100.
            for (int k2 = 0; k2 < std::min(nLevel, 300); ++k2) v = (v + tint) >> 1;
            c[n] = Bpp() == 16 ? v * mask / 255 : v;
          } else {
            const int tint = C[n] * mask / 255;
            static constexpr int kWeight[] = {0, 128, 64, 32, 16};
            const float f = static_cast<float>(nLevel <= 4 ? kWeight[nLevel] : 0) / 255.0f;
            // Level 1 is an integer average; later levels use the weights. For 200 towards 100,
            // level 2 gives 200 x 64/255 + 100 x 191/255, cut to 125, the same as halving twice
            // (150, 125).
            c[n] = nLevel == 1 ? (ChannelOf(s, n) + tint) >> 1
                               : static_cast<int>(static_cast<float>(ChannelOf(s, n)) * f +
                                                  (1.0f - f) * static_cast<float>(tint));
          }
        }
        // Direct3D results are written opaque. DirectDraw at 32 bits keeps the destination's top
        // byte, so this must be read before out is overwritten.
        const std::uint32_t high = IsD3D() ? (Bpp() == 32 ? 0xFF000000u : 0x8000u)
                                           : (Bpp() == 32 ? out & 0xFF000000u : 0u);
        out = Pack(c, high);
      }
      EXPECT_EQ(RawPixels(dst, kW, kH), want);
    }
  }
  // Level 0 draws nothing.
  DDSURFACEDATA* dst = MakeSurface(kW, kH, 0, kFill);
  EXPECT_TRUE(DDBltColorChange(dst, 0, 0, kW, kH, src, 0, 0, 0, g_PaletteWork, table.data(), kTint, 0));
  EXPECT_TRUE(SamePicture(PalNums(dst, 0, 0, kW, kH), Canvas(kW, kH)));
}

TEST_P(MixingTest, TranslucentAveragesWithTheDestination) {
  const std::vector<BYTE> table = Bpp() == 8 ? NearestBlendTable() : std::vector<BYTE>(256 * 256);
  // At 8 bits index 0 is the empty colour whatever the transparent index: make it 7.
  if (Bpp() == 8) {
    // This must come before the source is loaded and the surfaces are made, so that all of them
    // are used under the same transparent index.
    ASSERT_EQ(DDSetTransmit(WriteFile("p7.bmp", PaletteBmp(7)).c_str()), 1);
  }
  DDSURFACEDATA* src = Source();
  const std::vector<std::uint32_t> raw = RawPixels(src, kW, kH);
  // The destination: left half of number 0 (empty at 8 bits; transparent at 16/32), right half 150.
  DDSURFACEDATA* dst = MakeSurface(kW, kH, 0, 150);
  DDFillRect(dst, 0, 0, kW / 2, kH, 0);
  const std::vector<std::uint32_t> before = RawPixels(dst, kW, kH);
  EXPECT_TRUE(DDBltTranslucent(dst, 0, 0, kW, kH, src, 0, 0, 1, table.data()));
  std::vector<std::uint32_t> want = before;
  const DWORD transparent = IsD3D() ? 0u : g_dwTransparent;
  for (int k = 0; k < kW * kH; ++k) {
    const std::uint32_t s = raw[static_cast<std::size_t>(k)];
    std::uint32_t& d = want[static_cast<std::size_t>(k)];
    if (Bpp() == 8) {
      if (s == 0) continue;
      // The destination picks the row and the source the column: 150 under 32 reads entry 150 *
      // 256 + 32 = 38432. An empty destination takes the source unmixed.
      d = d == 0 ? s : table[static_cast<std::size_t>(d * 256 + s)];
      continue;
    }
    if (s == transparent) continue;
    const std::uint32_t high = IsD3D() ? (Bpp() == 32 ? 0xFF000000u : 0x8000u) : (d & 0xFF000000u);
    // DirectDraw does not mix with a transparent destination, which would bleed the key colour
    // into the result. Direct3D has no such case and averages there as well.
    if (!IsD3D() && d == transparent) {
      d = Bpp() == 32 ? (d & 0xFF000000u) | (s & 0xFFFFFFu) : s;
      continue;
    }
    int c[3];
    for (int n = 0; n < 3; ++n) {
      const int mask = MaskOf(n);
      // Widening and narrowing both truncate, so the order shows: with mask 31, 16 over 16 becomes
      // 131 and 131, averages to 131 and narrows to 15, not 16.
      c[n] = !IsD3D() && Bpp() == 16 ? ((ChannelOf(s, n) * 255 / mask + ChannelOf(d, n) * 255 / mask) >> 1) * mask / 255
                                     : (ChannelOf(s, n) + ChannelOf(d, n)) >> 1;
    }
    d = Pack(c, high);
  }
  EXPECT_EQ(RawPixels(dst, kW, kH), want);
  if (Bpp() == 8) {
    // A source pixel of the transparent index 7 is mixed like any other.
    DDSURFACEDATA* seven = LoadPicture("s7.bmp", 2, 1, [](int, int) { return 7u; });
    DDSURFACEDATA* onto = MakeSurface(2, 1, 0, 150);
    EXPECT_TRUE(DDBltTranslucent(onto, 0, 0, 2, 1, seven, 0, 0, 1, table.data()));
    EXPECT_EQ(PalNumAt(onto, 0, 0), table[150 * 256 + 7]);
  }
}

TEST_P(MixingTest, ChangeColorIsDirect3DOnly) {
  if (IsD3D()) return;
  // Made before the call so that the message falls within it. The call still returns 1, so only
  // the trace tells that nothing is supported.
  const ScopedTrace trace(temp_);
  EXPECT_EQ(DDChangeColor(&BackBuffer, 0, 0, 640, 480, 0, 1, 2, 3), 1);
  EXPECT_TRUE(trace.Has("DDrawでは DDChangeColor(DDSURFACEDATA *lpSD,int x,int y,int nWidth,int nHeight,int nAlpha,"
                        "BYTE bRed,BYTE bGreen,BYTE bBlue) は未対応"));
}

// A suite of its own, so that these tests can be instantiated for the Direct3D modes alone; the
// tests of MixingTest are not repeated for it.
class D3DMixingTest : public MixingTest {};

TEST_P(D3DMixingTest, ChangeColorQuadCoversTheWholeSurface) {
  DDFill(&BackBuffer, 150);
  const std::vector<std::uint32_t> before = RawPixels(&BackBuffer, 64, 48);
  // The alpha is the weight of the picture already there: 255 leaves it as it was.
  EXPECT_EQ(DDChangeColor(&BackBuffer, 10, 10, 4, 4, 255, 250, 0, 0), 1);
  EXPECT_EQ(RawPixels(&BackBuffer, 64, 48), before);
  // Weight 0: the colour alone, over the whole surface, whatever the rectangle.
  EXPECT_EQ(DDChangeColor(&BackBuffer, 10, 10, 4, 4, 0, 248, 0, 248), 1);
  const PixelReader reader(&BackBuffer);
  // Only (12, 12) lies inside the rectangle passed; (639, 479) is the far corner of the screen.
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{12, 12}, std::pair{639, 479}, std::pair{300, 5}})
    EXPECT_EQ(reader.PalNum(x, y), 0) << x << "," << y;  // number 0 is (248, 0, 248)
}

TEST_P(D3DMixingTest, ChangeColorByHandKeepsToTheRectangle) {
  DDSetVirtualBackBuffer(1);
  DDFill(&BackBuffer, 150);
  // Drawing is addressed to BackBuffer but read back from VirBackBuffer. This 20 x 20 corner shows
  // the rectangle's left, right and top edges; its bottom, at row 38, lies outside.
  const std::vector<std::uint32_t> before = RawPixels(&VirBackBuffer, 20, 20);
  EXPECT_EQ(DDChangeColor(&BackBuffer, 10, 8, 4, 30, 100, 200, 40, 80), 1);
  std::vector<std::uint32_t> want = before;
  const int C[3] = {200, 40, 80};
  for (int y = 8; y < 20; ++y)
    for (int x = 10; x < 14; ++x) {
      std::uint32_t& p = want[static_cast<std::size_t>(y * 20 + x)];
      int c[3];
      // The weights add up to 256, hence the shift by 8: at 32 bits, 50 under a colour of 200
      // gives (5000 + 31200) >> 8 = 141.
      for (int n = 0; n < 3; ++n) c[n] = (100 * ChannelOf(p, n) + 156 * (C[n] * MaskOf(n) / 255)) >> 8;
      p = Pack(c, Bpp() == 32 ? 0xFF000000u : 0x8000u);
    }
  EXPECT_EQ(RawPixels(&VirBackBuffer, 20, 20), want);
  // The switch is global, so it is put back; the checks above are EXPECTs, which let a mismatch
  // still reach this line.
  DDSetVirtualBackBuffer(0);
}

TEST_P(D3DMixingTest, QuadPathsLeaveTransparentTexelsOut) {
  DDSURFACEDATA* src = LoadPicture("v.bmp", kW, kH, Varied);
  // Level 5 and above: weight 0, the tint alone where the picture is opaque.
  DDSURFACEDATA* dst = MakeSurface(kW, kH, 0, kFill);
  // Flags are 0, yet transparent texels stay out, unlike in the pixel loops, which tint them. No
  // look-up table is needed on this path.
  EXPECT_TRUE(DDBltColorChange(dst, 0, 0, kW, kH, src, 0, 0, 0, g_PaletteWork, nullptr, kTint, 5));
  Canvas want(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (Varied(x, y) != 0) want.At(x, y) = kTint;
  EXPECT_TRUE(SamePicture(PalNums(dst, 0, 0, kW, kH), want));
  // Half strength over the destination: transparent texels leave it as it was.
  DDSURFACEDATA* over = MakeSurface(kW, kH, 0, kFill);
  EXPECT_TRUE(DDBltTranslucent(over, 0, 0, kW, kH, src, 0, 0, 1, nullptr));
  const std::vector<int> got = PalNums(over, 0, 0, kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (Varied(x, y) == 0) {
        EXPECT_EQ(got[static_cast<std::size_t>(y * kW + x)], kFill);
      } else {
        // Only a change is asked for, not an exact blended value.
        EXPECT_NE(got[static_cast<std::size_t>(y * kW + x)], kFill);
      }
}

INSTANTIATE_TEST_SUITE_P(Modes, MixingTest, ::testing::ValuesIn(kAllModes), ModeName);
INSTANTIATE_TEST_SUITE_P(Modes, D3DMixingTest, ::testing::Values(kD3D16, kD3D32), ModeName);

}  // namespace
}  // namespace qmtest
