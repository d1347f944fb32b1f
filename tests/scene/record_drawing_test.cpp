/*
 * Draws single block cells and boxed word lists onto memory surfaces and checks chosen pixels by
 * palette number. The pictures are made so that a pixel's number tells where it came from: each
 * mark has its own colour, and the block picture, text, frame and background differ from one
 * another. Two fixtures prepare what the drawing code takes from globals, one the mark sheet
 * surface and the other font 1, and release it again after each test. Both suites run once per
 * display mode.
 */
#include "scene/record_drawing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "data/block_data.h"
#include "data/system_data.h"
#include "dd/dd_blit.h"
#include "dd/dd_font.h"
#include "dd/paint_fixture.h"

namespace qmtest {
namespace {

// The marks use 100 to 129, so none of these numbers can be mistaken for a mark.
constexpr int kFill = 200;
constexpr int kPicture = 50;
constexpr int kText = 241;
constexpr int kFrame = 240;
constexpr int kBoxColour = 90;

// Mark sheet cell (column c, row r): a 6 x 6 square of palette number 100 + 15 c + r in its
// top-left corner, the rest transparent.
std::uint32_t MarkPixel(int x, int y) {
  // Number 0 is the transparent one, so the picture below shows through the rest of the cell.
  if (x % 32 >= 6 || y % 32 >= 6) return 0;
  // Mark n is found in column n / 15, row n % 15: mark 17 is column 1, row 2, with colour 100 + 15
  // + 2 = 117. The colour is therefore 100 plus the mark's number.
  return static_cast<std::uint32_t>(100 + (x / 32) * 15 + y / 32);
}

class DrawCellTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    if (HasFatalFailure()) return;
    // 64 x 480 pixels hold 2 columns of 15 cells of 32 x 32, which makes 30 marks, numbered 0 to
    // 29.
    const std::string marks = WriteFile("Mark.bmp", IndexedBmp(64, 480, MarkPixel));
    ASSERT_EQ(DDCreateSurfaceFromFile(&g_SystemSurface[kMarkSheetSurface], marks.c_str(), 1, Bpp(), 0, 0, 0, 0, 0, 0, 0), 0);
    // Cell (32, 0) of the block picture: kPicture with a transparent 4 x 4 corner at the bottom right.
    sheet_ = LoadPicture("blocks.bmp", 64, 32, [](int x, int y) {
      return x >= 32 && !(x >= 60 && y >= 28) ? static_cast<std::uint32_t>(kPicture) : 0u;
    });
  }
  void TearDown() override {
    DDReleaseSurface(&g_SystemSurface[kMarkSheetSurface]);
    DisplayTest::TearDown();
  }
  DDSURFACEDATA* sheet_ = nullptr;
};

TEST_P(DrawCellTest, DrawsThePictureThenTheMarkOfItsNumber) {
  // Marks 14 and 15 lie on either side of the change from the first column to the second, and 29
  // is the last cell. Display values 0 and 2 both leave the mark out, so only 1 of the values
  // tried turns it on.
  const struct {
    int nDisplay, nMark;
    int markColour;  // -1: no mark
  } cases[] = {
      {1, 0, 100}, {1, 14, 114}, {1, 15, 115}, {1, 17, 117}, {1, 29, 129}, {0, 17, -1}, {2, 17, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "display " << c.nDisplay << " mark " << c.nMark);
    cBlockData block;
    block.m_nMarkDisplay = static_cast<unsigned char>(c.nDisplay);
    block.m_nMarkNumber = static_cast<short>(c.nMark);
    // The surface is larger than the cell on all four sides, which lets the checks below catch
    // drawing outside it.
    DDSURFACEDATA* dst = MakeSurface(48, 48, 0, kFill);
    DrawCell(block, dst, 8, 4, BLOCKPICTURE{sheet_, 32, 0});
    const PixelReader px(dst);
    // (5, 5) is the last pixel of the 6 x 6 mark and (6, 6) the first one past its corner, so a
    // shifted or stretched mark fails one of the two.
    EXPECT_EQ(px.PalNum(8 + 5, 4 + 5), c.markColour < 0 ? kPicture : c.markColour);
    EXPECT_EQ(px.PalNum(8 + 6, 4 + 6), kPicture) << "the mark's transparent part";
    EXPECT_EQ(px.PalNum(8 + 31, 4 + 31), kFill) << "the picture's transparent corner";
    // (27, 27) lies just before the transparent corner, which covers 28 to 31 both ways.
    EXPECT_EQ(px.PalNum(8 + 27, 4 + 27), kPicture);
    // These four pixels touch the 32 x 32 cell from outside: left, above, right and below.
    EXPECT_EQ(px.PalNum(7, 4), kFill);
    EXPECT_EQ(px.PalNum(8, 3), kFill);
    EXPECT_EQ(px.PalNum(8 + 32, 4), kFill);
    EXPECT_EQ(px.PalNum(8, 4 + 32), kFill);
  }
}

TEST_P(DrawCellTest, WithoutAPictureOnlyTheMarkIsDrawn) {
  cBlockData block;
  block.m_nMarkDisplay = 1;
  block.m_nMarkNumber = 16;
  DDSURFACEDATA* dst = MakeSurface(40, 40, 0, kFill);
  // An empty picture has no surface to draw from, and the mark must still appear: number 16 gives
  // 100 + 15 + 1 = 116.
  DrawCell(block, dst, 0, 0, BLOCKPICTURE{});
  const PixelReader px(dst);
  EXPECT_EQ(px.PalNum(0, 0), 116);
  EXPECT_EQ(px.PalNum(10, 10), kFill);
}

class DrawTextListTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    if (HasFatalFailure()) return;
    DDSURFACEDATA* box = LoadPicture("box.bmp", 64, 48, [](int, int) { return static_cast<std::uint32_t>(kBoxColour); }, 0);
    DDSURFACEDATA* glyphs = LoadPicture("glyph.bmp", 32, 16, [](int, int) { return 77u; });
    g_Font[1].Create(g_FontData[1].szFace, 0, 16, 16, 16, kText, box, 1, kFrame, glyphs);
    // "%d%s" must be drawn as the four characters it consists of, not used as a format. "zero" is
    // in front so that a list starting at word 1 is told apart from one starting at 0.
    system_.m_Words = {"zero", "AB", "%d%s", "CDEFG"};
  }
  void TearDown() override {
    g_Font[1].Destroy();
    DisplayTest::TearDown();
  }
  // Pixels of the text colour in a block.
  static int TextPixels(const PixelReader& px, int x0, int y0, int w, int h) {
    int n = 0;
    for (int v : px.PalNums(x0, y0, w, h)) n += v == kText ? 1 : 0;
    return n;
  }
  cSystemData system_;
};

TEST_P(DrawTextListTest, TheWordsStandInABoxOfTheWidestWord) {
  // The width is the longest word in the range, plus one character for the marker's room. Words 1
  // and 2 give 4 for "%d%s", or 5 with the marker; adding word 3, "CDEFG", gives 5 without it.
  const struct {
    int nFirst, nCount, bMarker;
    int nChars;  // the box's width in characters
  } cases[] = {{1, 2, 0, 4}, {1, 2, 1, 5}, {1, 3, 0, 5}, {3, 1, 1, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nFirst << " " << c.nCount << " " << c.bMarker);
    DDSURFACEDATA* dst = MakeSurface(160, 80, 0, kFill);
    DrawTextList(system_, dst, 10, 10, c.nFirst, c.nCount, c.bMarker);
    const PixelReader px(dst);
    // The first column past the box: 4 characters of 16 pixels from x 10 end before 74, and there
    // the frame stands.
    const int right = 10 + c.nChars * 16;
    const int bottom = 10 + c.nCount * 16;
    // The frame lies just outside the box.
    EXPECT_EQ(px.PalNum(9, 12), kFrame);
    EXPECT_EQ(px.PalNum(right, 12), kFrame);
    EXPECT_EQ(px.PalNum(12, 9), kFrame);
    EXPECT_EQ(px.PalNum(12, bottom), kFrame);
    // One pixel further out the background is back, so the frame is one pixel wide.
    EXPECT_EQ(px.PalNum(right + 1, 12), kFill);
    // The marker's room holds no text; the first word's characters follow it.
    const int textX = 10 + (c.bMarker ? 16 : 0);
    if (c.bMarker) {
      EXPECT_EQ(TextPixels(px, 10, 10, 16, c.nCount * 16), 0);
    }
    // 32 pixels are two characters, which even the shortest word, "AB", fills.
    for (int line = 0; line < c.nCount; ++line) EXPECT_GT(TextPixels(px, textX, 10 + 16 * line, 32, 16), 10) << line;
    EXPECT_EQ(TextPixels(px, 0, bottom + 1, 160, 80 - bottom - 1), 0);
  }
}

TEST_P(DrawTextListTest, NoWordsDrawNothing) {
  DDSURFACEDATA* dst = MakeSurface(80, 40, 0, kFill);
  // The marker flag is set, yet a count of 0 must leave out the box and frame as well.
  DrawTextList(system_, dst, 10, 10, 1, 0, 1);
  const PixelReader px(dst);
  for (int v : px.PalNums(0, 0, 80, 40)) ASSERT_EQ(v, kFill);
}

// Parameterized tests run only for suites instantiated with values, so each fixture needs its own
// line.
INSTANTIATE_TEST_SUITE_P(Modes, DrawCellTest, ::testing::ValuesIn(kAllModes), ModeName);
INSTANTIATE_TEST_SUITE_P(Modes, DrawTextListTest, ::testing::ValuesIn(kAllModes), ModeName);

}  // namespace
}  // namespace qmtest
