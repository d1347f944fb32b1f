#include "dd/dd_fade.h"

#include <gtest/gtest.h>

#include "dd/dd_blit.h"
#include "dd/dd_restore.h"
#include "paint_fixture.h"

namespace qmtest {
namespace {

// ---- The palette blend

TEST(BlendPalette, MixesTheRangeTowardTheColour) {
  plat::PALETTEENTRY src[256], dst[256];
  for (int i = 0; i < 256; ++i) {
    src[i] = plat::PALETTEENTRY{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), 100, 2};
    dst[i] = plat::PALETTEENTRY{1, 2, 3, 4};
  }
  struct Case {
    int level;
    int k;  // entry checked
    plat::PALETTEENTRY want;
  };
  const Case cases[] = {
      {256, 20, {20, 235, 100, 1}},  // the source colours
      {0, 20, {10, 20, 30, 1}},      // the colour
      {128, 200, {105, 37, 65, 1}},  // (200 x 128 + 10 x 128) >> 8 ...
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    DDBlendPalette(dst, 16, 207, c.level, 10, 20, 30, src);
    EXPECT_EQ(dst[c.k], c.want);
    EXPECT_EQ(dst[15], (plat::PALETTEENTRY{1, 2, 3, 4}));  // outside the range: untouched
    EXPECT_EQ(dst[208], (plat::PALETTEENTRY{1, 2, 3, 4}));
  }
}

// ---- Fades on a display

constexpr int kPicture = 50;
constexpr int kOther = 60;

class FadeTest : public DisplayTest {
 protected:
  bool FadeOut(double step = 10.0, BYTE endNow = 0) {
    return DDFadeOut(g_PaletteWork, 0, 255, 0, 0, 0, step, g_Palette, endNow);
  }
  bool FadeIn(double step = 10.0, BYTE endNow = 0) {
    return DDFadeIn(g_PaletteWork, 0, 255, 0, 0, 0, step, g_Palette, endNow);
  }
  // What the screen shows at a few places: palette numbers at 8 bits (through the working
  // palette, the picture itself does not change), the colour otherwise.
  std::vector<std::uint32_t> Shown() {
    const PixelReader px(&BackBuffer);
    std::vector<std::uint32_t> out;
    for (const auto& p : {std::pair{0, 0}, std::pair{320, 240}, std::pair{639, 479}}) {
      const std::uint32_t raw = px.Raw(p.first, p.second);
      if (!IsD3D() && Bpp() == 8) {
        const plat::PALETTEENTRY& e = g_PaletteWork[raw];
        out.push_back(plat::MakeXrgb(e.peRed, e.peGreen, e.peBlue));
      } else {
        out.push_back(raw & (Bpp() == 16 ? 0xFFFFu : 0xFFFFFFu));
      }
    }
    return out;
  }
  std::vector<std::uint32_t> Black() const { return std::vector<std::uint32_t>(3, 0); }
  // The picture as DirectDraw 16 bits shows it at full level: each field widened to 0..255 and
  // narrowed back, both with truncating division (one step lower for most field values).
  std::vector<std::uint32_t> FullLevel(std::vector<std::uint32_t> shown) const {
    if (IsD3D() || Bpp() != 16) return shown;
    const DDPIXELMASKS& m = g_PixelMasks;
    for (std::uint32_t& p : shown) {
      std::uint32_t out = 0;
      for (const auto& [shift, mask] : {std::pair{m.nRShift, m.nRMask}, std::pair{m.nGShift, m.nGMask},
                                        std::pair{m.nBShift, m.nBMask}}) {
        const int c = static_cast<int>((p >> shift) & static_cast<std::uint32_t>(mask)) * 255 / mask;
        out |= static_cast<std::uint32_t>(c * mask / 255) << shift;
      }
      p = out;
    }
    return shown;
  }
  std::vector<std::uint32_t> PictureColour() {
    DDFill(&BackBuffer, kPicture);
    return Shown();
  }
};

TEST_P(FadeTest, FadeOutStartsVisibleAndEndsBlackOnTheTenthCall) {
  const std::vector<std::uint32_t> picture = PictureColour();
  ASSERT_NE(picture, Black());
  for (int call = 1; call <= 10; ++call) {
    SCOPED_TRACE(call);
    DDFill(&BackBuffer, kPicture);  // the scene draws its frame before each step
    const bool done = FadeOut();
    EXPECT_EQ(done, call == 10);
    if (call == 1) {
      EXPECT_EQ(Shown(), FullLevel(picture));
    }
    if (call == 10) {
      EXPECT_EQ(Shown(), Black());
    }
  }
  // The next fade starts afresh.
  DDFill(&BackBuffer, kPicture);
  EXPECT_FALSE(FadeOut());
  EXPECT_EQ(Shown(), FullLevel(picture));
  EXPECT_TRUE(FadeOut(10.0, 1));
}

TEST_P(FadeTest, AFadeEndsOnItsTenthStepAcrossALoss) {
  for (int call = 1; call <= 10; ++call) {
    SCOPED_TRACE(call);
    if (call == 5) {
      // The display is lost and brought back between two steps, as the frame step does it.
      if (IsD3D()) {
        plat::d3d::fault::LoseDevice();
        EXPECT_EQ(DDPresent(), 0);
        EXPECT_EQ(DDRestoreSurface(), 1);
      } else {
        plat::dd::fault::LoseSurfaces();
        EXPECT_TRUE(DDRestore());
      }
    }
    DDFill(&BackBuffer, kPicture);
    EXPECT_EQ(FadeOut(), call == 10);
    if (call == 10) {
      EXPECT_EQ(Shown(), Black());
    }
  }
}

TEST_P(FadeTest, FadeInStartsBlackAndEndsVisibleOnTheTenthCall) {
  const std::vector<std::uint32_t> picture = PictureColour();
  for (int call = 1; call <= 10; ++call) {
    SCOPED_TRACE(call);
    DDFill(&BackBuffer, kPicture);
    const bool done = FadeIn();
    EXPECT_EQ(done, call == 10);
    if (call == 1) {
      EXPECT_EQ(Shown(), Black());
    }
    if (call == 10) {
      EXPECT_EQ(Shown(), FullLevel(picture));
    }
  }
}

TEST_P(FadeTest, EndNowDrawsTheEndStateAtOnce) {
  const std::vector<std::uint32_t> picture = PictureColour();
  EXPECT_TRUE(FadeOut(10.0, 1));
  EXPECT_EQ(Shown(), Black());
  DDFill(&BackBuffer, kPicture);
  EXPECT_TRUE(FadeIn(10.0, 1));
  EXPECT_EQ(Shown(), FullLevel(picture));
  // Both angles are back at their start.
  DDFill(&BackBuffer, kPicture);
  EXPECT_FALSE(FadeOut());
  EXPECT_EQ(Shown(), FullLevel(picture));
  EXPECT_TRUE(FadeOut(10.0, 1));
}

TEST_P(FadeTest, StepCountDecidesTheEnd) {
  for (int call = 1; call <= 30; ++call) ASSERT_FALSE(FadeOut(0.0)) << call;
  EXPECT_TRUE(FadeOut(0.0, 1));
  // 0 -> 25 -> 50 -> 75 -> 90 (clamped): true on the fifth call.
  for (int call = 1; call <= 5; ++call) EXPECT_EQ(FadeIn(25.0), call == 5) << call;
}

// DirectDraw above 8 bits.
class TrueColourFadeTest : public FadeTest {};

TEST_P(TrueColourFadeTest, FadesShowThePictureOfTheFirstCall) {
  const std::vector<std::uint32_t> picture = PictureColour();
  DDFill(&BackBuffer, kOther);
  const std::vector<std::uint32_t> other = Shown();
  DDFill(&BackBuffer, kPicture);
  EXPECT_FALSE(FadeIn(30.0));  // 0 degrees: saves the picture, shows black
  EXPECT_EQ(Shown(), Black());
  DDFill(&BackBuffer, kOther);  // whatever the caller draws now is not shown
  EXPECT_FALSE(FadeIn(30.0));
  EXPECT_FALSE(FadeIn(30.0));
  EXPECT_TRUE(FadeIn(30.0));  // 90 degrees: the saved picture at full level
  EXPECT_EQ(Shown(), FullLevel(picture));
  EXPECT_NE(Shown(), other);
}

class EightBitFadeTest : public FadeTest {};

TEST_P(EightBitFadeTest, FadesChangeOnlyThePalette) {
  DDFill(&BackBuffer, kPicture);
  EXPECT_FALSE(FadeOut(45.0));
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(g_PaletteWork[i].peRed, g_Palette[i].peRed) << i;
    EXPECT_EQ(g_PaletteWork[i].peBlue, g_Palette[i].peBlue) << i;
  }
  EXPECT_FALSE(FadeOut(45.0));
  EXPECT_TRUE(FadeOut(45.0));
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(g_PaletteWork[i], (plat::PALETTEENTRY{0, 0, 0, 1})) << i;
    EXPECT_EQ(g_lpDDPalette->Entries()[static_cast<std::size_t>(i)], g_PaletteWork[i]) << i;
  }
  EXPECT_EQ(PalNumAt(&BackBuffer, 5, 5), kPicture);
}

class D3DFadeTest : public FadeTest {};

TEST_P(D3DFadeTest, AlwaysFadesToBlack) {
  DDFill(&BackBuffer, kPicture);
  EXPECT_TRUE(DDFadeOut(g_PaletteWork, 0, 255, 255, 255, 255, 10.0, g_Palette, 1));
  EXPECT_EQ(Shown(), Black());
}

TEST_P(D3DFadeTest, UnPalDoesNothing) {
  DDFill(&BackBuffer, kPicture);
  const std::vector<std::uint32_t> picture = Shown();
  EXPECT_TRUE(DDFade_UnPal(&BackBuffer, 0, 255, 255, 255, &BackBuffer));
  EXPECT_EQ(Shown(), picture);
}

TEST_P(TrueColourFadeTest, UnPalMixesEachPixelWithTheColour) {
  DDSURFACEDATA* src = MakeSurface(4, 2, 0, kPicture);
  DDSURFACEDATA* dst = MakeSurface(4, 2, 0, kOther);
  const std::uint32_t pictureRaw = PixelReader(src).Raw(0, 0);
  if (Bpp() == 32) {
    // Level 256 copies the source bytes and keeps the destination's fourth byte.
    {
      DDSURFACELOCK lock(dst);
      lock.Row(1)[3] = 0x5A;
    }
    ASSERT_TRUE(DDFade_UnPal(dst, 256, 255, 255, 255, src));
    const PixelReader px(dst);
    EXPECT_EQ(px.Raw(0, 1), (pictureRaw & 0xFFFFFFu) | 0x5A000000u);
    EXPECT_EQ(px.Raw(3, 0), pictureRaw);
  } else {
    ASSERT_TRUE(DDFade_UnPal(dst, 256, 255, 255, 255, src));
    EXPECT_EQ(PixelReader(dst).Raw(2, 1), FullLevel({pictureRaw})[0]);
  }
  // Level 0 gives the colour everywhere: white is every field at its maximum.
  ASSERT_TRUE(DDFade_UnPal(dst, 0, 255, 255, 255, src));
  const std::uint32_t white = Bpp() == 32 ? 0xFFFFFFu : 0xFFFFu;
  const PixelReader px(dst);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(px.Raw(x, y) & white, white) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Modes, FadeTest, ::testing::ValuesIn(kAllModes), ModeName);
INSTANTIATE_TEST_SUITE_P(Modes, TrueColourFadeTest, ::testing::Values(kDD16, kDD32), ModeName);
INSTANTIATE_TEST_SUITE_P(Modes, EightBitFadeTest, ::testing::Values(kDD8), ModeName);
INSTANTIATE_TEST_SUITE_P(Modes, D3DFadeTest, ::testing::Values(kD3D16, kD3D32), ModeName);

}  // namespace
}  // namespace qmtest
