#include "dd/dd_font.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "dd/dd_blit.h"
#include "paint_fixture.h"

namespace qmtest {
namespace {

// ---- Shift-JIS helpers

TEST(ShiftJisText, PairsCharactersAndLines) {
  struct Case {
    const char* text;
    int pair;   // IsDbcsPair at the start
    int chars;  // CountChars
    int line;   // LineLength
  };
  const Case cases[] = {
      {"あa\nb", 1, 3, 3},
      {"ab", 0, 2, 2},
      {"\x81", 0, 1, 1},        // a lead byte at the end
      {"\x81\x39", 0, 2, 2},    // a lead byte before a byte that is no trail byte
      {"\x81\x7F", 0, 2, 2},    // 0x7F is no trail byte
      {"\xE0\x40", 1, 1, 2},
      {"\xFC\xFC", 1, 1, 2},
      {"\xA0\x40", 0, 2, 2},    // 0xA0 is no lead byte
      {"表示\n\n", 1, 2, 4},    // a trail byte 0x5C does not end anything
      {"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsDbcsPair(c.text), c.pair);
    EXPECT_EQ(CountChars(c.text), c.chars);
    EXPECT_EQ(LineLength(c.text), c.line);
  }
}

// ---- Fonts on a display

constexpr int kFill = 200;
constexpr int kText = 241;
constexpr int kFrame = 240;
constexpr int kBoxColour = 90;
constexpr int kGlyphColour = 77;

class FontTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    if (HasFatalFailure()) return;
    box_ = LoadPicture("box.bmp", 64, 48, [](int, int) { return static_cast<std::uint32_t>(kBoxColour); }, 0);
    // Glyph cell k (16 x 16) of the letter 'a' + k: cell 0 solid, cell 1 with a transparent hole.
    glyphs_ = LoadPicture("glyph.bmp", 32, 16, [](int x, int y) {
      return x >= 16 && x < 20 && y < 4 ? 0u : static_cast<std::uint32_t>(kGlyphColour);
    });
  }
  void MakeFont(Font& font, int nFixedWidth = 16) {
    font.Create(g_FontData[1].szFace, 0, 16, nFixedWidth, 16, kText, box_, 1, kFrame, glyphs_);
  }

  DDSURFACEDATA* box_ = nullptr;
  DDSURFACEDATA* glyphs_ = nullptr;
};

// How many pixels of each kind a block holds: text, glyph, fill, and anything else.
struct Census {
  int text = 0, glyph = 0, fill = 0, other = 0;
};
Census Count(const PixelReader& px, int x0, int y0, int w, int h) {
  Census c;
  for (int v : px.PalNums(x0, y0, w, h)) {
    if (v == kText) ++c.text;
    else if (v == kGlyphColour) ++c.glyph;
    else if (v == kFill) ++c.fill;
    else ++c.other;
  }
  return c;
}

TEST_P(FontTest, MeasuresTheFixedGrid) {
  Font font;
  MakeFont(font);
  struct Case {
    const char* text;
    int cx, cy;
  };
  const Case cases[] = {{"あいう", 48, 16}, {"ab\n", 32, 32}, {"", 0, 16}, {"a\nあいうえ\nbc", 64, 48}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const plat::SIZE s = font.GetTextExtent(c.text);
    EXPECT_EQ(s.cx, c.cx);
    EXPECT_EQ(s.cy, c.cy);
  }
}

TEST_P(FontTest, DrawsTextInsideItsCellsInTheTextColour) {
  Font font;
  MakeFont(font);
  DDSURFACEDATA* dst = MakeSurface(80, 40, 0, kFill);
  font.DrawString(dst, 8, 8, "あいう", 0);
  const PixelReader px(dst);
  for (int cell = 0; cell < 3; ++cell) {
    const Census c = Count(px, 8 + 16 * cell, 8, 16, 16);
    EXPECT_GT(c.text, 10) << cell;
    EXPECT_EQ(c.other, 0) << cell;
  }
  // Nothing outside the three cells (the grid holds the glyphs).
  EXPECT_EQ(Count(px, 0, 0, 80, 8).text, 0);
  EXPECT_EQ(Count(px, 0, 24, 80, 16).text, 0);
  EXPECT_EQ(Count(px, 0, 8, 8, 16).text, 0);
  EXPECT_EQ(Count(px, 56, 8, 24, 16).text, 0);
}

TEST_P(FontTest, GlyphLettersComeFromTheGlyphImageUnlessTurnedOff) {
  Font font;
  MakeFont(font);
  DDSURFACEDATA* withGlyph = MakeSurface(48, 16, 0, kFill);
  DDSURFACEDATA* noGlyph = MakeSurface(48, 16, 0, kFill);
  font.DrawString(withGlyph, 0, 0, "Xab", 0);
  font.DrawString(noGlyph, 0, 0, "Xab", 1);
  const PixelReader with(withGlyph);
  const PixelReader without(noGlyph);
  EXPECT_GT(Count(with, 0, 0, 16, 16).text, 5);               // 'X' from the font
  EXPECT_EQ(Count(with, 16, 0, 16, 16).glyph, 256);           // 'a': cell 0
  const Census b = Count(with, 32, 0, 16, 16);                // 'b': cell 1, hole left out
  EXPECT_EQ(b.glyph, 256 - 16);
  EXPECT_EQ(b.fill, 16);
  for (int cell = 0; cell < 3; ++cell) {
    const Census c = Count(without, 16 * cell, 0, 16, 16);
    EXPECT_EQ(c.glyph, 0) << cell;
    EXPECT_GT(c.text, 5) << cell;
  }
}

TEST_P(FontTest, CentredCharactersSitInTheMiddleOfTheirCells) {
  Font font;
  MakeFont(font);
  DDSURFACEDATA* left = MakeSurface(24, 16, 0, kFill);
  DDSURFACEDATA* centred = MakeSurface(24, 16, 0, kFill);
  font.DrawString(left, 0, 0, "I", 0);
  font.bCentreChars = 1;
  font.DrawString(centred, 0, 0, "I", 0);
  // A letter takes half a cell of the fixed face: placed at 16 / 8 = 2 from the left, centred at
  // 16 / 2 - 8 / 2 = 4, on the same rows.
  const std::vector<int> a = PalNums(left, 0, 0, 24, 16);
  const std::vector<int> b = PalNums(centred, 0, 0, 24, 16);
  EXPECT_GT(std::count(a.begin(), a.end(), kText), 5);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 22; ++x)
      EXPECT_EQ(b[static_cast<std::size_t>(y * 24 + x + 2)], a[static_cast<std::size_t>(y * 24 + x)]) << x << "," << y;
}

TEST_P(FontTest, BoxAroundTheTextGrowsByTheMargin) {
  Font font;
  MakeFont(font);
  DDSURFACEDATA* dst = MakeSurface(96, 40, 0, kFill);
  font.DrawStringInBox(dst, 10, 10, 0, 0, "あいう", 8);
  const PixelReader px(dst);
  // A 56 x 16 box at (10, 10) with its frame just outside.
  for (int x = 9; x <= 66; ++x) {
    EXPECT_EQ(px.PalNum(x, 9), kFrame) << x;
    EXPECT_EQ(px.PalNum(x, 26), kFrame) << x;
  }
  for (int y = 9; y <= 26; ++y) {
    EXPECT_EQ(px.PalNum(9, y), kFrame) << y;
    EXPECT_EQ(px.PalNum(66, y), kFrame) << y;
    EXPECT_EQ(px.PalNum(67, y), kFill) << y;
  }
  // The margin stays box; the text starts 8 pixels in.
  const Census margin = Count(px, 10, 10, 8, 16);
  EXPECT_EQ(margin.text, 0);
  EXPECT_EQ(margin.other, 8 * 16);  // the box colour
  EXPECT_GT(Count(px, 18, 10, 48, 16).text, 30);
}

TEST_P(FontTest, BoxAt10000IsCentredOnTheBoxPicture) {
  Font font;
  MakeFont(font);
  DDSURFACEDATA* dst = MakeSurface(96, 64, 0, kFill);
  font.DrawStringBox(dst, kCentred, kCentred, 20, 10);
  // The 64 x 48 box picture centres a 20 x 10 box at (22, 19).
  const PixelReader px(dst);
  EXPECT_EQ(px.PalNum(21, 18), kFrame);
  EXPECT_EQ(px.PalNum(42, 29), kFrame);
  EXPECT_EQ(px.PalNum(22, 19), kBoxColour);
  EXPECT_EQ(px.PalNum(41, 28), kBoxColour);
  EXPECT_EQ(px.PalNum(20, 18), kFill);
  EXPECT_EQ(px.PalNum(43, 29), kFill);
  // With text: the text box is centred the same way and the text is drawn inside it.
  DDSURFACEDATA* dst2 = MakeSurface(96, 64, 0, kFill);
  font.DrawStringInBox(dst2, kCentred, 5, 0, 0, "ab", 0);  // 32 x 16 box: x = 32 - 16
  const PixelReader px2(dst2);
  EXPECT_EQ(px2.PalNum(15, 4), kFrame);
  EXPECT_EQ(px2.PalNum(48, 21), kFrame);
  EXPECT_GT(Count(px2, 16, 5, 32, 16).glyph, 0);
}

TEST_P(FontTest, FormattedTextDrawsLikeThePlainText) {
  Font font;
  MakeFont(font);
  DDSURFACEDATA* a = MakeSurface(64, 16, 0, kFill);
  DDSURFACEDATA* b = MakeSurface(64, 16, 0, kFill);
  font.DrawStringF(a, 0, 0, "%d-%s", 42, "X");
  font.DrawString(b, 0, 0, "42-X", 0);
  EXPECT_EQ(PalNums(a, 0, 0, 64, 16), PalNums(b, 0, 0, 64, 16));
  EXPECT_GT(Count(PixelReader(a), 0, 0, 64, 16).text, 10);
}

TEST_P(FontTest, TextOntoASystemMemoryTexture) {
  Font font;
  MakeFont(font);
  DDSURFACEDATA* dst = MakeSurface(48, 16, 0, kFill, 1);
  font.DrawString(dst, 0, 0, "あい", 0);
  const PixelReader px(dst);
  const Census c = Count(px, 0, 0, 32, 16);
  EXPECT_GT(c.text, 10);
  EXPECT_EQ(c.other, 0);
  EXPECT_EQ(Count(px, 32, 0, 16, 16).fill, 256);
}

TEST_P(FontTest, NumberSurfacesHoldTheTenDigits) {
  Font font;
  MakeFont(font);
  SYSBITMAPDATA desc;
  desc.bColorKey = 1;
  DDSURFACEDATA& strip = surfaces_.emplace_back();
  FONTDATA table = g_FontData[1];
  ASSERT_EQ(CreateNumberSurfaces(&strip, &desc, 1, &font, &table), 1);
  EXPECT_EQ(strip.nWidth, 160);
  EXPECT_EQ(strip.nHeight, 16);
  const PixelReader px(&strip);
  for (int d = 0; d < 10; ++d) {
    int text = 0, clear = 0;
    for (int v : px.PalNums(16 * d, 0, 16, 16)) {
      if (v == kText) ++text;
      if (v == 0) ++clear;
    }
    EXPECT_GT(text, 5) << d;
    EXPECT_EQ(text + clear, 256) << d;
  }
}

TEST_P(FontTest, FontsAreListedUntilDestroyed) {
  const std::size_t surfaces = g_SurfaceList.size();
  {
    Font font;
    MakeFont(font);
    EXPECT_EQ(std::count(g_FontList.begin(), g_FontList.end(), &font), 1);
    font.RestoreFont();
  }
  EXPECT_TRUE(g_FontList.empty());
  // The work surface leaves the Direct3D surface list with its font.
  EXPECT_EQ(g_SurfaceList.size(), surfaces);
}

TEST_P(FontTest, ProportionalTextIsMeasuredByGdiUnderDirectDraw) {
  Font font;
  MakeFont(font, 0);
  if (IsD3D()) {
    const plat::SIZE s = font.GetTextExtentGDI(plat::HDC{}, "ab");
    EXPECT_EQ(s.cx, 0);
    EXPECT_EQ(s.cy, 0);
    return;
  }
  plat::HDC hdc;
  ASSERT_EQ(font.Work.lpDDS->lpDDSurface->GetDC(&hdc), plat::dd::DD_OK);
  const plat::SIZE one = font.GetTextExtentGDI(hdc, "ab");
  const plat::SIZE gap = font.GetTextExtentGDI(hdc, "ab\n\nabc");
  font.Work.lpDDS->lpDDSurface->ReleaseDC(hdc);
  EXPECT_GT(one.cx, 0);
  EXPECT_EQ(one.cy, 16);
  EXPECT_GT(gap.cx, one.cx);
  EXPECT_EQ(gap.cy, 16 + 20 + 16);  // an empty line adds 20 pixels
}

INSTANTIATE_TEST_SUITE_P(Modes, FontTest, ::testing::ValuesIn(kAllModes), ModeName);

}  // namespace
}  // namespace qmtest
