#include "dd/dd_palette.h"

#include <gtest/gtest.h>

#include <bit>

#include "dd/dd_blit.h"
#include "paint_fixture.h"

namespace qmtest {
namespace {

class PaletteTest : public DisplayTest {};

// What an entry holds after loading: DirectDraw 16 bits the screen's field values, Direct3D 16
// bits the texture's fields widened again (field x 255 / mask), every other mode the colour itself.
plat::PALETTEENTRY ExpectedEntry(const DisplayMode& m, int i) {
  const plat::RGBQUAD c = TestColour(i);
  const BYTE flags = (i < 10 || i >= 246) ? 2 : 1;
  if (m.nBpp != 16) return {c.rgbRed, c.rgbGreen, c.rgbBlue, flags};
  const DDPIXELMASKS& pm = g_PixelMasks;
  const int r = c.rgbRed >> (8 - std::popcount(static_cast<unsigned>(pm.nRMask)));
  const int g = c.rgbGreen >> (8 - std::popcount(static_cast<unsigned>(pm.nGMask)));
  const int b = c.rgbBlue >> (8 - std::popcount(static_cast<unsigned>(pm.nBMask)));
  if (!m.bD3D) return {static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b), flags};
  return {static_cast<BYTE>(r * 255 / pm.nRMask), static_cast<BYTE>(g * 255 / pm.nGMask),
          static_cast<BYTE>(b * 255 / pm.nBMask), flags};
}

TEST_P(PaletteTest, LoadsTheColoursAsTheModeHoldsThem) {
  for (int i = 0; i < kPaletteSize; ++i) {
    SCOPED_TRACE(i);
    const plat::PALETTEENTRY want = ExpectedEntry(GetParam(), i);
    EXPECT_EQ(g_Palette[i].peRed, want.peRed);
    EXPECT_EQ(g_Palette[i].peGreen, want.peGreen);
    EXPECT_EQ(g_Palette[i].peBlue, want.peBlue);
    // DirectDraw 32 bits reads the flags byte from the pixels' fourth byte as well.
    if (!(Bpp() == 32 && !IsD3D())) {
      EXPECT_EQ(g_Palette[i].peFlags, want.peFlags);
    }
  }
  if (!IsD3D() && Bpp() == 8) {
    ASSERT_TRUE(g_lpDDPalette);
    for (int i = 0; i < kPaletteSize; ++i) EXPECT_EQ(g_lpDDPalette->Entries()[static_cast<std::size_t>(i)], g_Palette[i]);
  }
}

TEST_P(PaletteTest, FlagsFollowTheReservedEntriesWhateverTheImage) {
  plat::PALETTEENTRY loaded[kPaletteSize];
  const std::string path = WriteFile("p8.bmp", IndexedBmp(16, 24, [](int, int) { return 3u; }));
  ASSERT_TRUE(DDLoadPaletteFromFile(loaded, path.c_str()));
  // DirectDraw 32 bits reads the flags byte from the pixels' fourth byte (0 here).
  const bool fromPixels = Bpp() == 32 && !IsD3D();
  for (int i = 0; i < kPaletteSize; ++i) EXPECT_EQ(loaded[i].peFlags, fromPixels ? 0 : (i < 10 || i >= 246) ? 2 : 1) << i;
}

TEST_P(PaletteTest, AMissingPictureIsRefused) {
  plat::PALETTEENTRY loaded[kPaletteSize] = {};
  EXPECT_FALSE(DDLoadPaletteFromFile(loaded, temp_.Program("missing.bmp").c_str()));
  EXPECT_EQ(DDSetTransmit(temp_.Program("missing.bmp").c_str()), 0);
}

TEST_P(PaletteTest, TransparentColourFromThePicture) {
  const DisplayMode m = GetParam();
  if (!m.bD3D) {
    const BYTE* b32 = g_lpDDrawData->bTransparent32;
    const BYTE* b16 = g_lpDDrawData->bTransparent16;
    switch (m.nBpp) {
      case 8: EXPECT_EQ(g_dwTransparent, 0u); break;
      case 16: {
        // Only the pixel value: the 16-bit bytes come from the system data's colour alone.
        g_lpDDrawData->bTransparent16[0] = 1;
        g_lpDDrawData->bTransparent16[1] = 2;
        g_lpDDrawData->bTransparent16[2] = 3;
        g_dwTransparent = 0;
        ASSERT_EQ(DDSetTransmit(palettePath_.c_str()), 1);
        EXPECT_EQ(g_dwTransparent, 0xF81Fu);
        EXPECT_EQ((std::vector<int>{b16[0], b16[1], b16[2]}), (std::vector<int>{1, 2, 3}));
        break;
      }
      case 32:
        EXPECT_EQ(g_dwTransparent, 0xF800F8u);
        EXPECT_EQ((std::vector<int>{b32[0], b32[1], b32[2]}), (std::vector<int>{248, 0, 248}));
        break;
    }
    return;
  }
  const DDDEVICEDATA& dev = *g_lpDeviceData;
  EXPECT_EQ(dev.dwTransparentTexel, 0u);
  EXPECT_EQ(dev.wTransparentTexel16, 0u);
  if (m.nBpp == 32) {
    EXPECT_EQ(g_dwTransparent, 0u);
    EXPECT_EQ(dev.dwKeyColor, 0xFFF800F8u);
    EXPECT_EQ((std::vector<int>{dev.bTransparent32[0], dev.bTransparent32[1], dev.bTransparent32[2]}),
              (std::vector<int>{248, 0, 248}));
  } else {
    EXPECT_EQ((std::vector<int>{dev.bTransparent16[0], dev.bTransparent16[1], dev.bTransparent16[2]}),
              (std::vector<int>{248, 0, 248}));
    EXPECT_EQ(dev.wKeyColor16, 0xFC1Fu);
  }
}

// Direct3D at 16 bits: the colour bytes and the key of an 8-bit picture are its colour-table
// entry 0's, whatever its top-left pixel; a picture of another depth leaves them.
class Direct3D16PaletteTest : public DisplayTest {};

TEST_P(Direct3D16PaletteTest, KeysByEntryZeroOfAnEightBitPicture) {
  DDDEVICEDATA& dev = *g_lpDeviceData;
  const auto bytes = [&dev] { return std::vector<int>{dev.bTransparent16[0], dev.bTransparent16[1], dev.bTransparent16[2]}; };
  ASSERT_EQ(DDSetTransmit(WriteFile("p5.bmp", PaletteBmp(5)).c_str()), 1);
  EXPECT_EQ(bytes(), (std::vector<int>{248, 0, 248}));
  EXPECT_EQ(dev.wKeyColor16, 0xFC1Fu);
  EXPECT_NE(g_dwTransparent, 0u) << "the first texel, of colour 5";

  DDSetTransmitRgb(0x40, 0x80, 0xC0);
  EXPECT_EQ(bytes(), (std::vector<int>{0xC0, 0x80, 0x40}));
  EXPECT_EQ(dev.wKeyColor16, 0x8000u | (0x40u >> 3) << 10 | (0x80u >> 3) << 5 | 0xC0u >> 3);

  ASSERT_EQ(DDSetTransmit(WriteFile("tc.bmp", TrueColourBmp(2, 2, [](int, int) { return 0x102030u; })).c_str()), 1);
  EXPECT_EQ(bytes(), (std::vector<int>{0xC0, 0x80, 0x40}));
  EXPECT_EQ(dev.wKeyColor16, 0x8000u | (0x40u >> 3) << 10 | (0x80u >> 3) << 5 | 0xC0u >> 3);
}

class EightBitPaletteTest : public DisplayTest {};

TEST_P(EightBitPaletteTest, TransparentColourIsTheTopLeftNumber) {
  const std::string path = WriteFile("p5.bmp", PaletteBmp(5));
  ASSERT_EQ(DDSetTransmit(path.c_str()), 1);
  EXPECT_EQ(g_dwTransparent, 5u);
}

TEST_P(PaletteTest, TransparentColourFromThreeBytes) {
  const DisplayMode m = GetParam();
  struct Case {
    BYTE r, g, b;
    DWORD dd32;
  };
  for (const Case& c : {Case{255, 0, 255, 0x00FF00FFu}, Case{255, 0, 0, 0x00FF0000u}}) {
    SCOPED_TRACE(static_cast<int>(c.b));
    DDSetTransmit(c.r, c.g, c.b);
    if (!m.bD3D && m.nBpp == 32) {
      EXPECT_EQ(g_dwTransparent, c.dd32);
    }
    if (m.bD3D && m.nBpp == 32) {
      EXPECT_EQ(g_dwTransparent, 0u);
      EXPECT_EQ(g_lpDeviceData->dwKeyColor, 0xFF000000u | c.dd32);
    }
    if (m.bD3D && m.nBpp == 16) {
      EXPECT_EQ(g_dwTransparent, g_lpDeviceData->wKeyColor16);
    }
  }
}

// In 16-bit modes a true-colour picture's pixels of the transparent colour must stay out of a
// keyed blit: the colour the loader compares with is the palette picture's.
TEST_P(PaletteTest, TrueColourPictureKeepsItsTransparentPixelsOut) {
  const std::string path = WriteFile("tc.bmp", TrueColourBmp(4, 2, [](int x, int) {
    return x % 2 == 0 ? 0xF800F8u : static_cast<std::uint32_t>(TestColour(33).rgbRed) << 16 |
                                        static_cast<std::uint32_t>(TestColour(33).rgbGreen) << 8 | 0x40u;
  }));
  // DirectDraw takes the 16-bit colour from the system data only, as start-up gives it.
  if (!IsD3D() && Bpp() == 16) DDSetTransmitRgb(248, 0, 248);
  DDSURFACEDATA& pic = surfaces_.emplace_back();
  ASSERT_EQ(DDCreateSurfaceFromFile(&pic, path.c_str(), 1, Bpp(), 0, 0, 0, 0, 0, 0, 0), 0);
  DDSURFACEDATA* dst = MakeSurface(4, 2, 0, 200);
  DDBlt(dst, 0, 0, 4, 2, &pic, 0, 0, 1);
  // 16-bit DirectDraw scales true colours (value x mask / 255), so the opaque pixels need not be
  // a palette colour exactly; they only must have been copied.
  const std::vector<int> got = PalNums(dst, 0, 0, 4, 2);
  for (int i = 0; i < 8; ++i) {
    if (i % 2 == 0) {
      EXPECT_EQ(got[static_cast<std::size_t>(i)], 200) << i;
    } else {
      EXPECT_NE(got[static_cast<std::size_t>(i)], 200) << i;
    }
  }
}

TEST_P(PaletteTest, PaletteNumbersAsPixelValues) {
  const DisplayMode m = GetParam();
  EXPECT_EQ(PalNumToRGB(256), 0u);
  EXPECT_EQ(PalNumToRGB(1000), 0u);
  const plat::PALETTEENTRY& e = g_Palette[33];
  const DWORD rgb = static_cast<DWORD>(e.peRed) << 16 | static_cast<DWORD>(e.peGreen) << 8 | e.peBlue;
  if (m.bD3D) {
    EXPECT_EQ(PalNumToRGB(0), 0u);
    EXPECT_EQ(PalNumToRGB(33), 0xFF000000u | rgb);
  } else if (m.nBpp == 8) {
    EXPECT_EQ(PalNumToRGB(33), 33u);
  } else if (m.nBpp == 16) {
    EXPECT_EQ(PalNumToRGB(33), DDPaletteEntryToPixel16(e));
    EXPECT_EQ(PalNumToRGB(0), 0xF81Fu);
  } else {
    EXPECT_EQ(PalNumToRGB(33), rgb);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, PaletteTest, ::testing::ValuesIn(kAllModes), ModeName);
INSTANTIATE_TEST_SUITE_P(Modes, EightBitPaletteTest, ::testing::Values(kDD8), ModeName);
INSTANTIATE_TEST_SUITE_P(Modes, Direct3D16PaletteTest, ::testing::Values(kD3D16), ModeName);

}  // namespace
}  // namespace qmtest
