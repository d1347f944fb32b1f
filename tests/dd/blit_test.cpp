/*
 * Draws with the copy, stretch, fill, frame and number calls onto small surfaces and compares the
 * palette numbers read back with results worked out by plain loops. One pixel function serves
 * twice: it builds the source picture and feeds Model, which repeats the copy pixel by pixel with
 * clipping and transparency. Destinations start out filled with kFill, so a pixel that should stay
 * untouched can be told from a drawn one. The suites get their display modes at the end, mirroring
 * under Direct3D alone.
 */
#include "dd/dd_blit.h"

#include <gtest/gtest.h>

#include "paint_fixture.h"

namespace qmtest {
namespace {

// Must differ from every number the sources yield, or a missed pixel would look drawn: SpriteIndex
// reaches 15 at (2, 3) and BigIndex 144 at (11, 11).
constexpr int kFill = 200;

// A 4 x 4 sprite: every third diagonal transparent (0), the other pixels 1 + x + 4 y.
std::uint32_t SpriteIndex(int x, int y) { return (x + y) % 3 == 0 ? 0u : static_cast<std::uint32_t>(1 + x + 4 * y); }
// A 12 x 12 sprite of the same kind, larger than the destinations.
std::uint32_t BigIndex(int x, int y) { return (x + y) % 5 == 0 ? 0u : static_cast<std::uint32_t>(1 + x + 12 * y); }

// The expected w x h destination after copying the source region (sx, sy, cw, ch) to (x, y):
// `index` gives the source; transparent pixels keep the fill when keyed, else show 0.
std::vector<int> Model(int w, int h, int x, int y, int cw, int ch, int sx, int sy, const PixelFn& index, bool keyed) {
  std::vector<int> out(static_cast<std::size_t>(w * h), kFill);
  for (int j = 0; j < ch; ++j)
    for (int i = 0; i < cw; ++i) {
      const int dx = x + i, dy = y + j;
      // Clipped pixels are skipped while i and j run on, so the source does not shift: with x =
      // -2, destination column 0 shows source column 2.
      if (dx < 0 || dy < 0 || dx >= w || dy >= h) continue;
      const int v = static_cast<int>(index(sx + i, sy + j));
      // SpriteIndex(1, 2) is 0 because 3 % 3 is 0; keyed, that pixel keeps 200, opaque it becomes
      // 0.
      if (v == 0 && keyed) continue;
      out[static_cast<std::size_t>(dy * w + dx)] = v;
    }
  return out;
}

// A suite of its own, so that its list of modes can differ from the one of D3DBlitTest.
class BlitTest : public DisplayTest {};

TEST_P(BlitTest, CopiesWithAndWithoutTheTransparentColour) {
  DDSURFACEDATA* sprite = LoadPicture("s.bmp", 4, 4, SpriteIndex);
  for (const DWORD flags : {1u, 0u}) {
    SCOPED_TRACE(flags);
    // A fresh destination each pass, so that the opaque copy inherits no pixel from the keyed one.
    DDSURFACEDATA* dst = MakeSurface(8, 8, 0, kFill);
    DDBlt(dst, 2, 3, 4, 4, sprite, 0, 0, flags);
    EXPECT_EQ(PalNums(dst, 0, 0, 8, 8), Model(8, 8, 2, 3, 4, 4, 0, 0, SpriteIndex, flags == 1));
  }
}

TEST_P(BlitTest, ClipsEachSideOnItsOwn) {
  DDSURFACEDATA* sprite = LoadPicture("s.bmp", 4, 4, SpriteIndex);
  DDSURFACEDATA* big = LoadPicture("big.bmp", 12, 12, BigIndex);
  struct Case {
    int x, y, w, h;
    bool big;
  };
  // At (6, 3) only source columns 0 and 1 fit, landing on 6 and 7. At (-1, -3) just source row 3,
  // columns 1 to 3, is left, landing on row 0, columns 0 to 2.
  const Case cases[] = {
      {-2, 3, 4, 4, false},  {6, 3, 4, 4, false},  {3, -2, 4, 4, false},  {3, 6, 4, 4, false},
      {-1, -3, 4, 4, false}, {5, 6, 4, 4, false},
      // Wider and taller than the destination: cut on the left and right, top and bottom at once.
      {-2, -3, 12, 12, true}, {-2, 0, 12, 4, true}, {0, -3, 4, 12, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    DDSURFACEDATA* dst = MakeSurface(8, 8, 0, kFill);
    DDBlt(dst, c.x, c.y, c.w, c.h, c.big ? big : sprite, 0, 0, 1);
    EXPECT_EQ(PalNums(dst, 0, 0, 8, 8), Model(8, 8, c.x, c.y, c.w, c.h, 0, 0, c.big ? BigIndex : SpriteIndex, true));
  }
}

TEST_P(BlitTest, ASourceRegionInsideTheSourceIsCopied) {
  DDSURFACEDATA* big = LoadPicture("big.bmp", 12, 12, BigIndex);
  DDSURFACEDATA* dst = MakeSurface(8, 8, 0, kFill);
  // The region ends at column 10 and row 10, inside the 12 x 12 source. Its two offsets differ, so
  // swapped or dropped ones show: the first pixel, at (1, 2), must be BigIndex(6, 7) = 91.
  DDBlt(dst, 1, 2, 5, 4, big, 6, 7, 1);
  EXPECT_EQ(PalNums(dst, 0, 0, 8, 8), Model(8, 8, 1, 2, 5, 4, 6, 7, BigIndex, true));
}

TEST_P(BlitTest, OpaqueCopyOntoTheBackBufferShowsTheTransparentColour) {
  DDSURFACEDATA* sprite = LoadPicture("s.bmp", 4, 4, SpriteIndex);
  DDFill(&BackBuffer, kFill);
  DDBlt(&BackBuffer, 10, 20, 4, 4, sprite, 0, 0, 0);
  // Only the 4 x 4 window is read back, so the model is that window with the copy at its origin.
  EXPECT_EQ(PalNums(&BackBuffer, 10, 20, 4, 4), Model(4, 4, 0, 0, 4, 4, 0, 0, SpriteIndex, false));
  // Column 14 is the first one right of the copied columns 10 to 13.
  EXPECT_EQ(PalNumAt(&BackBuffer, 14, 20), kFill);
}

TEST_P(BlitTest, StretchScalesAndClipsWithTheScaleFactor) {
  DDSURFACEDATA* sprite = LoadPicture("s.bmp", 4, 4, SpriteIndex);
  // Doubled: destination pixel (i, j) of the 8 x 8 picture shows source (i / 2, j / 2).
  const PixelFn doubled = [](int x, int y) { return SpriteIndex(x / 2, y / 2); };
  // At scale 2, an offset of -4 hides four destination columns but only two source columns; moving
  // the source by 4 would leave the sprite. With {-2, 6} one source column is cut and only source
  // row 0 shows. Even offsets keep each cut on a source pixel boundary.
  const int offsets[][2] = {{0, 0}, {-4, 0}, {4, 0}, {0, -4}, {0, 4}, {-2, 6}};
  for (const auto& o : offsets) {
    SCOPED_TRACE(testing::Message() << o[0] << "," << o[1]);
    DDSURFACEDATA* dst = MakeSurface(8, 8, 0, kFill);
    DDBltStretch(dst, o[0], o[1], 8, 8, sprite, 0, 0, 4, 4, 1);
    EXPECT_EQ(PalNums(dst, 0, 0, 8, 8), Model(8, 8, o[0], o[1], 8, 8, 0, 0, doubled, true));
  }
}

TEST_P(BlitTest, StretchOfZeroSizeDrawsNothing) {
  DDSURFACEDATA* sprite = LoadPicture("s.bmp", 4, 4, SpriteIndex);
  DDSURFACEDATA* dst = MakeSurface(8, 8, 0, kFill);
  const int result = DDBltStretch(dst, 0, 0, 0, 8, sprite, 0, 0, 4, 4, 1);
  // The return value is fixed for DirectDraw only; under Direct3D the unchanged pixels are what
  // counts.
  if (!IsD3D()) {
    EXPECT_EQ(result, 0);
  }
  EXPECT_EQ(PalNums(dst, 0, 0, 8, 8), std::vector<int>(64, kFill));
}

TEST_P(BlitTest, SystemMemoryTexturesAreCopiedByHand) {
  DDSURFACEDATA* sprite = LoadPicture("s.bmp", 4, 4, SpriteIndex);
  for (const DWORD flags : {1u, 0u}) {
    SCOPED_TRACE(flags);
    DDSURFACEDATA* dst = MakeSurface(8, 8, 0, kFill, 1);
    // Cuts on two sides at once: source column 0 falls off the left and source row 3 would land on
    // row 8, below the surface.
    DDBlt(dst, -1, 5, 4, 4, sprite, 0, 0, flags);
    EXPECT_EQ(PalNums(dst, 0, 0, 8, 8), Model(8, 8, -1, 5, 4, 4, 0, 0, SpriteIndex, flags == 1));
  }
  DDSURFACEDATA* dst = MakeSurface(8, 8, 0, kFill, 1);
  DDBltStretch(dst, 0, 0, 8, 8, sprite, 0, 0, 4, 4, 1);
  const PixelFn doubled = [](int x, int y) { return SpriteIndex(x / 2, y / 2); };
  EXPECT_EQ(PalNums(dst, 0, 0, 8, 8), Model(8, 8, 0, 0, 8, 8, 0, 0, doubled, true));
}

// DirectDraw does not mirror.
class D3DBlitTest : public DisplayTest {};

TEST_P(D3DBlitTest, NegativeSourceWidthMirrors) {
  DDSURFACEDATA* sprite = LoadPicture("s.bmp", 4, 4, SpriteIndex);
  const PixelFn mirrored = [](int x, int y) { return SpriteIndex(3 - x, y); };
  for (const int sysmem : {0, 1}) {
    SCOPED_TRACE(sysmem);
    DDSURFACEDATA* dst = MakeSurface(8, 8, 0, kFill, sysmem);
    // The source starts at 4, one past the last column, and the width of -4 runs back from there,
    // so destination column i shows source column 3 - i.
    DDBltStretch(dst, 2, 2, 4, 4, sprite, 4, 0, -4, 4, 1);
    EXPECT_EQ(PalNums(dst, 0, 0, 8, 8), Model(8, 8, 2, 2, 4, 4, 0, 0, mirrored, true));
  }
}

TEST_P(BlitTest, StateBlitTintsOnlyUnderDirect3DAndResetsTheState) {
  DDSURFACEDATA* sprite = LoadPicture("s.bmp", 4, 4, SpriteIndex);
  DDSURFACEDATA* dst = MakeSurface(8, 8, 0, kFill);
  const DDSTATEPAIR black{0xFF000000u, 4};  // modulate by black
  DDBltEx(dst, 0, 0, 4, 4, sprite, 0, 0, 1, &black);
  if (IsD3D()) {
    const PixelReader px(dst);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        if (SpriteIndex(x, y) == 0)
          EXPECT_EQ(px.PalNum(x, y), kFill);
        else
          EXPECT_EQ(px.Raw(x, y) & 0x00FFFFFFu & (Bpp() == 16 ? 0x7FFFu : 0xFFFFFFu), 0u) << x << "," << y;
      }
    // The colour must be white and the operation modulate again afterwards, or the next blit would
    // be tinted too.
    EXPECT_EQ(g_lpDeviceData->dwDrawColor, 0xFFFFFFFFu);
    EXPECT_EQ(g_lpDeviceData->nColorOp, 4);
  } else {
    // DirectDraw ignores the state pair and makes the plain keyed copy.
    EXPECT_EQ(PalNums(dst, 0, 0, 8, 8), Model(8, 8, 0, 0, 4, 4, 0, 0, SpriteIndex, true));
  }
}

TEST_P(BlitTest, FillsAreClippedOnEverySide) {
  struct Case {
    int x, y, w, h;
  };
  // {6, -1, 5, 3} leaves columns 6 and 7 of rows 0 and 1; {9, 0, 3, 3} lies wholly to the right
  // and must draw nothing.
  const Case cases[] = {{-2, -2, 20, 20}, {6, -1, 5, 3}, {-3, 5, 5, 9}, {2, 3, 3, 2}, {9, 0, 3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    DDSURFACEDATA* dst = MakeSurface(8, 8, 0, kFill);
    DDFillRect(dst, c.x, c.y, c.w, c.h, 30);
    EXPECT_EQ(PalNums(dst, 0, 0, 8, 8), Model(8, 8, c.x, c.y, c.w, c.h, 0, 0, [](int, int) { return 30u; }, false));
  }
}

TEST_P(BlitTest, FillWithNumberZero) {
  // Under Direct3D number 0 is the transparent texel: a blended quad of it changes nothing on a
  // surface without a transparent colour and clears a colour-keyed one.
  DDSURFACEDATA* plain = MakeSurface(4, 4, 0, kFill);
  DDSURFACEDATA* keyed = MakeSurface(4, 4, 1, kFill);
  DDFillRect(plain, 0, 0, 4, 4, 0);
  DDFillRect(keyed, 0, 0, 4, 4, 0);
  EXPECT_EQ(PalNums(plain, 0, 0, 4, 4), std::vector<int>(16, IsD3D() ? kFill : 0));
  EXPECT_EQ(PalNums(keyed, 0, 0, 4, 4), std::vector<int>(16, 0));
}

TEST_P(BlitTest, FrameLiesInsideTheRectangle) {
  DDSURFACEDATA* dst = MakeSurface(8, 8, 0, kFill);
  DDDrawFrame(dst, 1, 1, 6, 5, 1, 40);
  const std::vector<int> got = PalNums(dst, 0, 0, 8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // Six columns from 1 end at 6 and five rows from 1 end at 5; the frame takes the outermost
      // pixels of that area and leaves its inside alone.
      const bool inside = x >= 1 && x <= 6 && y >= 1 && y <= 5;
      const bool edge = inside && (x == 1 || x == 6 || y == 1 || y == 5);
      EXPECT_EQ(got[static_cast<std::size_t>(y * 8 + x)], edge ? 40 : kFill) << x << "," << y;
    }
}

TEST_P(BlitTest, FramedBlitPutsTheFrameJustOutsideTheImage) {
  DDSURFACEDATA* box = LoadPicture("box.bmp", 6, 6, [](int x, int y) { return static_cast<std::uint32_t>(90 + x + y); }, 0);
  DDSURFACEDATA* dst = MakeSurface(8, 8, 0, kFill);
  // The 4 x 3 image covers columns 2 to 5 and rows 2 to 4, taken from the top left of the larger
  // box; the frame surrounds it on columns 1 and 6 and rows 1 and 5.
  DDBltFramed(dst, 2, 2, 4, 3, box, 1, 40);
  const std::vector<int> got = PalNums(dst, 0, 0, 8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      int want = kFill;
      if (x >= 2 && x < 6 && y >= 2 && y < 5)
        want = 90 + (x - 2) + (y - 2);
      else if (x >= 1 && x <= 6 && y >= 1 && y <= 5)
        want = 40;
      EXPECT_EQ(got[static_cast<std::size_t>(y * 8 + x)], want) << x << "," << y;
    }
}

TEST_P(BlitTest, NumbersAreDrawnFromTheDigitRow) {
  // Digit d is the 2 x 2 cell at (2 d, 1) of the strip, palette number 10 + d.
  DDSURFACEDATA* digits =
      LoadPicture("digits.bmp", 20, 3, [](int x, int y) { return y == 0 ? 1u : static_cast<std::uint32_t>(10 + x / 2); });
  struct Case {
    int value, digits, centre;
    std::vector<int> row;  // palette numbers of the 12 destination columns
  };
  const int f = kFill;
  // One digit in three cells starts at cell 1 when centred and at cell 2 otherwise, where it is
  // right-aligned. 42 in six cells leaves four free, two on each side, so it starts at column 4.
  // 1234 is wider than its two cells and is still drawn whole from column 0.
  const Case cases[] = {
      {0, 1, 0, {10, 10, f, f, f, f, f, f, f, f, f, f}},
      {5, 3, 1, {f, f, 15, 15, f, f, f, f, f, f, f, f}},
      {5, 3, 0, {f, f, f, f, 15, 15, f, f, f, f, f, f}},
      {120, 3, 1, {11, 11, 12, 12, 10, 10, f, f, f, f, f, f}},
      {1234, 2, 0, {11, 11, 12, 12, 13, 13, 14, 14, f, f, f, f}},
      {42, 6, 1, {f, f, f, f, 14, 14, 12, 12, f, f, f, f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    DDSURFACEDATA* dst = MakeSurface(12, 2, 0, kFill);
    DDDrawNumber(dst, 0, 0, 2, 2, digits, 0, 1, 1, c.value, c.digits, c.centre);
    // Digit cells are two rows high with one number per digit, so both destination rows are alike.
    std::vector<int> want = c.row;
    want.insert(want.end(), c.row.begin(), c.row.end());
    EXPECT_EQ(PalNums(dst, 0, 0, 12, 2), want);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, BlitTest, ::testing::ValuesIn(kAllModes), ModeName);
INSTANTIATE_TEST_SUITE_P(Modes, D3DBlitTest, ::testing::Values(kD3D16, kD3D32), ModeName);

}  // namespace
}  // namespace qmtest
