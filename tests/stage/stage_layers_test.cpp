/*
 * Draws single layers of the stage into surfaces filled with a known palette number and reads
 * pixels back to see what was drawn where. A test sets the global stage data, the axis positions
 * or map cells, calls one drawing method of the scene, and works out the expected number from the
 * same formula that painted the source picture. Backgrounds, blocks and the darkness run in the
 * display modes of kAllModes. The last tests need no display: they check that the scene's picture
 * list and the two global surface lists stay in step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/system_ini.h"
#include "data/system_data.h"
#include "data/stage_data.h"
#include "dd/dd_blit.h"
#include "dd/dd_surface.h"
#include "objects/player.h"
#include "scene/frame_palette.h"
#include "stage/stage_draw_fixture.h"
#include "stage/stage_scene.h"
#include "stage/stage_surfaces.h"

namespace stagetest {
namespace {

using qmtest::PalNumAt;
using qmtest::PixelReader;

// None of the pictures painted here uses this number, so a pixel that still holds it was not drawn
// on.
constexpr int kFill = 200;
constexpr int kBackground = 55;
constexpr int kBlockSheet = 2;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Background picture: 64 x 48 in 8 x 8 squares of palette numbers 1..48.
constexpr int kPicW = 64;
constexpr int kPicH = 48;
// Neighbouring squares differ, so a sampled number tells the source square: (20, 5) gives 1 + 2 +
// 0 = 3 and (63, 47) gives 1 + 7 + 40 = 48. The number 0 does not occur, so no part of the picture
// can be taken for transparent.
int PicturePixel(int x, int y) { return 1 + x / 8 + 8 * (y / 8); }

cBackgroundData PictureLayer(int nLayer = 0) {
  cBackgroundData b;
  b.m_bShown = 1;
  b.m_nLayer = nLayer;
  b.m_dSpeedX = b.m_dSpeedY = 1;
  return b;
}

class LayersTest : public StageDrawTest {
 protected:
  DDSURFACEDATA* Target() { return MakeSurface(640, 480, 0, kFill); }
  void LoadPattern(int index) {
    LoadSystem(index, kPicW, kPicH, [](int x, int y) { return static_cast<std::uint32_t>(PicturePixel(x, y)); }, 0);
  }
};

TEST_P(LayersTest, BackgroundsTileFromTheScrolledOffset) {
  // Margin 10 blocks (320 pixels). The factor path rounds x (trunc(p + 0.5)) but truncates y.
  const struct {
    const char* name;
    double px, py, fx, fy;
    int bAutoX, bAutoY;
    double ox, oy;
    int wantX, wantY;  // source point of the screen's top-left
  } cases[] = {
      {"parallax 0.5", 360.4, 330.7, 0.5, 0.5, 0, 0, 0, 0, 20, 5},
      {"factor 0 stays fixed", 900.0, 700.0, 0.0, 0.0, 0, 0, 0, 0, 0, 0},
      {"factor 1 rounds x only", 333.6, 321.9, 1.0, 1.0, 0, 0, 0, 0, 14, 1},
      {"left of the margin", 300.0, 300.0, 1.0, 1.0, 0, 0, 0, 0, 64 - 20, 48 - 20},
      {"auto-scroll offsets", 360.2, 320.0, 7.0, 7.0, 1, 1, 10.5, 3.0, 50, 3},
      // Not finite or out of range: the offset is INT_MIN, which starts at 0 of 64 and 16 of 48.
      {"NaN factor", 400.0, 400.0, kNaN, kNaN, 0, 0, 0, 0, 0, 16},
      {"infinite factor", 400.0, 400.0, kInf, -kInf, 0, 0, 0, 0, 0, 16},
      {"huge factor", 400.0, 400.0, 1e300, -1e300, 0, 0, 0, 0, 0, 16},
      {"NaN offsets", 400.0, 400.0, 1.0, 1.0, 1, 1, kNaN, kNaN, 0, 16},
  };
  LoadPattern(kBackground);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cBackgroundData b = PictureLayer();
    b.m_dSpeedX = c.fx;
    b.m_dSpeedY = c.fy;
    b.m_bAutoX = c.bAutoX;
    b.m_bAutoY = c.bAutoY;
    b.m_dOffsetX = c.ox;
    b.m_dOffsetY = c.oy;
    // The list is replaced as a whole, so nothing of the previous case remains; the single layer
    // takes its picture from slot 55.
    g_StageData.m_vBackgrounds = {b};
    Scene().m_AxisX.m_dPos = c.px;
    Scene().m_AxisY.m_dPos = c.py;
    DDSURFACEDATA* target = Target();
    Scene().DrawBackgrounds(target, 0);
    const PixelReader px(target);
    // The points cover the corners and both sides of a tile edge. With wantX = 20, screen x = 63
    // reads source column 83 % 64 = 19, so a tile that does not repeat at the right place is
    // found.
    for (const auto& [x, y] : {std::pair{0, 0}, {63, 47}, {100, 70}, {639, 0}, {0, 479}, {639, 479}}) {
      EXPECT_EQ(px.PalNum(x, y), PicturePixel((c.wantX + x) % kPicW, (c.wantY + y) % kPicH)) << x << "," << y;
    }
  }
}

TEST_P(LayersTest, LayersAreDrawnByTheirOwnCallsTheFirstOpaque) {
  // Background 0: colour 30 with a band of colour 0 (drawn as it is); background 1 (layer 0):
  // colour 40 on its top half, the transparent colour below; background 2 fills layer 1 with 77.
  LoadSystem(kBackground, 32, 32, [](int x, int) { return x < 4 ? 0u : 30u; });
  // Background i takes its picture from slot kBackground + i, so this one belongs to the second
  // layer entry.
  LoadSystem(kBackground + 1, 32, 32, [](int, int y) { return y < 16 ? 40u : 0u; });
  cBackgroundData fill = PictureLayer(1);
  fill.m_bColorFill = 1;
  fill.m_nColor = 77;
  cBackgroundData hidden = PictureLayer(0);
  // If the hidden entry were drawn, its fill would come last in layer 0 and turn the samples below
  // into 99.
  hidden.m_bShown = 0;
  hidden.m_bColorFill = 1;
  hidden.m_nColor = 99;
  g_StageData.m_vBackgrounds = {PictureLayer(0), PictureLayer(0), fill, hidden};
  // Both axes stand at the margin, so the pictures start at source point (0, 0) and a screen point
  // maps to its remainder by 32.
  Scene().m_AxisX.m_dPos = 320;
  Scene().m_AxisY.m_dPos = 320;

  DDSURFACEDATA* back = Target();
  Scene().DrawBackgrounds(back, 0);
  EXPECT_EQ(PalNumAt(back, 10, 5), 40);
  EXPECT_EQ(PalNumAt(back, 10, 20), 30) << "background 1 leaves out its transparent colour";
  // The second tile: (42, 53) is source point (10, 21), in the transparent lower half of
  // background 1 and right of the band of background 0.
  EXPECT_EQ(PalNumAt(back, 42, 53), 30);
  // Source point (1, 21) lies in the band of colour 0. A copy that left out the transparent colour
  // would leave kFill here.
  EXPECT_NE(PalNumAt(back, 33, 53), kFill) << "background 0 is copied opaque, transparent colour and all";
  DDSURFACEDATA* front = Target();
  Scene().DrawBackgrounds(front, 1);
  EXPECT_EQ(PalNumAt(front, 10, 20), 77);
  EXPECT_EQ(PalNumAt(front, 639, 479), 77);
}

// An empty list and a list with nothing shown must act alike. The back layer is then filled, since
// nothing else would cover the last frame, while the front layer must leave its target as it was.
TEST_P(LayersTest, WithoutShownBackgroundsTheBackLayerIsColour16) {
  cBackgroundData hidden = PictureLayer(0);
  hidden.m_bShown = 0;
  for (const auto& layers : {std::vector<cBackgroundData>{}, std::vector<cBackgroundData>{hidden}}) {
    g_StageData.m_vBackgrounds.assign(layers.begin(), layers.end());
    DDSURFACEDATA* back = Target();
    Scene().DrawBackgrounds(back, 0);
    EXPECT_EQ(PalNumAt(back, 0, 0), 16);
    EXPECT_EQ(PalNumAt(back, 639, 479), 16);
    DDSURFACEDATA* front = Target();
    Scene().DrawBackgrounds(front, 1);
    EXPECT_EQ(PalNumAt(front, 320, 240), kFill);
  }
}

TEST_P(LayersTest, ABackgroundWithoutItsPictureIsNotTiled) {
  // Slot 55 has no picture (its load failed); a ninth layer has no slot at all.
  g_StageData.m_vBackgrounds.assign(9, PictureLayer(0));
  // The ninth entry scrolls by itself at a speed that is not a number, so ScrollBackgrounds has to
  // cope with an entry that has no picture to give it a wrap size.
  g_StageData.m_vBackgrounds[8].m_bAutoX = 1;
  g_StageData.m_vBackgrounds[8].m_dSpeedX = kNaN;
  // The second layer does have a picture, but a fully transparent one, so drawing it changes no
  // pixel either.
  LoadSystem(kBackground + 1, 32, 32, [](int, int) { return 0u; });
  Scene().ScrollBackgrounds();
  DDSURFACEDATA* back = Target();
  Scene().DrawBackgrounds(back, 0);
  // Shown layers exist, so the fill with colour 16 does not apply, and the target keeps its own
  // number.
  EXPECT_EQ(PalNumAt(back, 0, 0), kFill);
  EXPECT_EQ(PalNumAt(back, 639, 479), kFill);
}

// Each call subtracts the speed from the offset on an axis that scrolls by itself, then adds or
// subtracts the picture size at most once. A speed larger than the picture can therefore leave the
// offset outside it: 10 - 1000 = -990 becomes -350, not 290.
TEST_P(LayersTest, AutoScrollWrapsOnceInsideThePicture) {
  const struct {
    int bAutoX, bAutoY;
    double speedX, speedY, offX, offY;
    double wantX, wantY;
  } cases[] = {
      {1, 0, 3, 3, 1, 1, 638, 1},        // 1 - 3 = -2 wraps to 638; y does not scroll
      {1, 1, -3, -4, 638, 30, 1, 34},    // 641 wraps to 1
      {1, 1, 3, 4, 5, 30, 2, 26},
      {0, 1, 3, 50, 5, 30, 5, 28},       // -20 + 48
      {1, 1, 1000, 0, 10, 0, -990 + 640, 0},  // one correction only
  };
  // The picture's size is the wrap size: 640 for x and 48 for y.
  LoadSystem(kBackground, 640, 48, [](int, int) { return 3u; }, 0);
  for (const auto& c : cases) {
    cBackgroundData b = PictureLayer();
    b.m_bAutoX = c.bAutoX;
    b.m_bAutoY = c.bAutoY;
    b.m_dSpeedX = c.speedX;
    b.m_dSpeedY = c.speedY;
    b.m_dOffsetX = c.offX;
    b.m_dOffsetY = c.offY;
    g_StageData.m_vBackgrounds = {b};
    Scene().ScrollBackgrounds();
    EXPECT_EQ(g_StageData.m_vBackgrounds[0].m_dOffsetX, c.wantX);
    EXPECT_EQ(g_StageData.m_vBackgrounds[0].m_dOffsetY, c.wantY);
  }
}

TEST_P(LayersTest, AFrozenDrawStillScrollsTheBackgroundsAndCyclesTheColours) {
  LoadSystem(kBackground, 640, 48, [](int, int) { return 3u; }, 0);
  cBackgroundData b = PictureLayer();
  b.m_bAutoX = 1;
  b.m_dSpeedX = 3;
  b.m_dOffsetX = 10;
  g_StageData.m_vBackgrounds = {b};
  // The colour cycle and its settings are global, so they are saved here and put back at the end
  // for the tests that follow.
  const COLORCYCLESTATE savedCycle = g_ColorCycle;
  const int nSavedStep = g_SystemData.m_nCycleStep;
  const int bSavedCycle = g_SystemData.m_bPaletteCycle;
  g_SystemData.m_nCycleStep = 16;
  g_SystemData.m_bPaletteCycle = 1;
  g_ColorCycle = COLORCYCLESTATE{};
  Scene().Draw(0, 1, 0, 1);
  Scene().Draw(0, 1, 0, 1);
  // Two frozen draws scroll twice: 10 - 3 - 3 = 4.
  EXPECT_EQ(g_StageData.m_vBackgrounds[0].m_dOffsetX, 4);
  // Direct3D steps the colour-flash counters, 8-bit DirectDraw counts toward its palette turn.
  const bool bCycles = IsD3D() || Bpp() == 8;
  EXPECT_EQ(g_ColorCycle.nValue != COLORCYCLESTATE{}.nValue || g_ColorCycle.nFrames != 0, bCycles);
  g_ColorCycle = savedCycle;
  g_SystemData.m_nCycleStep = nSavedStep;
  g_SystemData.m_bPaletteCycle = bSavedCycle;
}

// Block sheet: cell (column c, row r) of palette number 10 + 15 c + r, so graphic number n shows
// colour 10 + n.
class BlocksTest : public LayersTest {
 protected:
  void SetUp() override {
    LayersTest::SetUp();
    // A failed ASSERT in the base SetUp only returns from that method, so without this check the
    // sheet would be loaded with no display open.
    if (HasFatalFailure()) return;
    LoadSystem(kBlockSheet, 64, 480, [](int x, int y) { return static_cast<std::uint32_t>(10 + 15 * (x / 32) + y / 32); });
  }
};

// A cell's left edge on screen is (column - 11) * 32 - 13, since 365.7 is 13 whole pixels past 11
// * 32 = 352. Column 31 thus starts at 627 and is still seen, while column 32 would start at 659.
// Graphic number 0 means no block, although the sheet has a picture at that place.
TEST_P(BlocksTest, VisibleCellsOfEachLayerAtTheScrolledPosition) {
  // x 365.7: columns from 11, 13 pixels in; y 330.2: rows from 10, 10 pixels in.
  Scene().m_AxisX.m_dPos = 365.7;
  Scene().m_AxisY.m_dPos = 330.2;
  const struct {
    int col, row, number, front, hidden, condMode;
    int wantLayer;  // -1: in neither layer
  } cases[] = {
      {12, 11, 3, 0, 0, 0, 0},  {13, 11, 17, 1, 0, 0, 1}, {14, 11, 5, 0, 1, 0, -1},
      {15, 11, 0, 0, 0, 0, -1}, {16, 11, 6, 0, 0, 2, -1},  // conditions that never hold
      {31, 25, 7, 0, 0, 0, 0},                             // last column and row in view
      {11, 10, 8, 1, 0, 0, 1},                             // first, partly outside
  };
  for (const auto& c : cases) {
    cBlockCell& cell = stage_->Cell(c.col, c.row);
    cell.m_nGraphicNumber = static_cast<short>(c.number);
    cell.m_nFront = static_cast<unsigned char>(c.front);
    cell.m_bHidden = static_cast<char>(c.hidden);
    cell.m_nCondMode = static_cast<signed char>(c.condMode);
    // A condition mode other than 0 comes with one default condition, which does not hold, so the
    // block must stay away.
    if (c.condMode != 0) cell.m_Conditions.emplace_back();
  }
  stage_->Cell(32, 10).m_nGraphicNumber = 9;  // column 11 + 21: outside the view
  for (int layer = 0; layer < 2; ++layer) {
    DDSURFACEDATA* target = Target();
    Scene().DrawBlocks(target, layer);
    const PixelReader px(target);
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "layer " << layer << " cell " << c.col << "," << c.row);
      // A point inside the cell's part on the screen.
      const int x = std::max((c.col - 11) * 32 - 13, 0) + 6;
      // Cells cut by the top or left border are sampled from the border on: cell (11, 10) starts
      // at (-13, -10) but is read at (6, 6).
      const int y = std::max((c.row - 10) * 32 - 10, 0) + 6;
      EXPECT_EQ(px.PalNum(x, y), c.wantLayer == layer ? 10 + c.number : kFill);
    }
    // This corner belongs to cell (31, 10), which is empty; it also shows that column 32 was not
    // drawn too far left.
    EXPECT_EQ(px.PalNum(639, 0), kFill);
  }
}

// The surface is two screens plus twice the sight in each direction, with the hole in its middle.
// Sight 64 gives 1408 x 1088 with the centre at (704, 544). A sight of 0 or less counts as 0 and
// leaves plain darkness without a hole.
TEST_P(LayersTest, DarknessAroundPlayer0sSight) {
  const struct {
    const char* name;
    int sight, shape;
    int wantHole;  // 0 none, 1 circle, 2 square
    int r;         // the sight in use
  } cases[] = {
      {"circle", 64, 1, 1, 64},      {"second circle", 40, 2, 1, 40}, {"square", 64, 3, 2, 64},
      {"sight 0", 0, 1, 0, 0},       {"negative sight", -48, 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only player 0's sight counts, so the player of the previous case has to go before the next
    // is added.
    g_Players.clear();
    cPlayer& player = stage_->AddPlayer(400, 400);
    player.m_nSight = c.sight;
    player.m_Data.m_nSightShape = static_cast<signed char>(c.shape);
    // The fill follows the open back end whatever System.ini asks for.
    g_SystemIni.m_nDirect3D = IsD3D() ? 0 : 1;
    Scene().CreateDarkness();
    g_SystemIni.m_nDirect3D = 0;
    DDSURFACEDATA* dark = &Scene().m_DarkSurface;
    ASSERT_EQ(dark->nWidth, 1280 + 2 * c.r);
    ASSERT_EQ(dark->nHeight, 960 + 2 * c.r);
    EXPECT_TRUE(boxes_.Boxes().empty());
    const int cx = dark->nWidth / 2;
    const int cy = dark->nHeight / 2;
    {
      // The reader lives in this block alone, so it is gone before the surface becomes the source
      // of the blit below.
      const PixelReader px(dark);
      EXPECT_EQ(px.PalNum(0, 0), 16);
      EXPECT_EQ(px.PalNum(dark->nWidth - 1, dark->nHeight - 1), 16);
      EXPECT_EQ(px.PalNum(cx, cy), c.wantHole ? 0 : 16);
      if (c.wantHole == 1) {
        EXPECT_EQ(px.PalNum(cx - c.r / 2, cy + c.r / 2), 0);
        // With sight 64 this point is 61 pixels off on both axes, about 86 from the centre, so it
        // is outside the disc but would be inside a square.
        EXPECT_EQ(px.PalNum(cx - c.r + 3, cy - c.r + 3), 16) << "a round hole leaves the corners dark";
        EXPECT_EQ(px.PalNum(cx + c.r + 1, cy), 16);
        EXPECT_EQ(px.PalNum(cx, cy - c.r - 1), 16);
      }
      if (c.wantHole == 2) {
        // The square runs from cx - r to cx + r - 1, which is 128 pixels for sight 64.
        EXPECT_EQ(px.PalNum(cx - c.r, cy - c.r), 0);
        EXPECT_EQ(px.PalNum(cx + c.r - 1, cy + c.r - 1), 0);
        EXPECT_EQ(px.PalNum(cx - c.r - 1, cy), 16);
        EXPECT_EQ(px.PalNum(cx + c.r, cy), 16);
      }
    }
    // Drawn with the transparent colour left out, as the player's light draws it: the hole shows
    // what lies below.
    DDSURFACEDATA* target = MakeSurface(640, 480, 0, 5);
    DDBlt(target, 0, 0, 640, 480, dark, cx - 320, cy - 240, 1);
    EXPECT_EQ(PalNumAt(target, 320, 240), c.wantHole ? 5 : 16);
    EXPECT_EQ(PalNumAt(target, 0, 0), 16);
  }
}

TEST_P(LayersTest, ACircularHoleIsAboutTwiceTheRadiusAcross) {
  cPlayer& player = stage_->AddPlayer(400, 400);
  player.m_nSight = 64;
  player.m_Data.m_nSightShape = 1;
  Scene().CreateDarkness();
  const PixelReader px(&Scene().m_DarkSurface);
  // The bounds start crossed. If no hole is found they stay so, and the width checks at the end
  // fail with a negative width.
  int nLeft = 10000, nRight = -1, nTop = 10000, nBottom = -1;
  // The scan goes 16 pixels past the radius on each side of the centre (704, 544), so a hole that
  // is too large is noticed too.
  for (int y = 544 - 80; y < 544 + 80; ++y) {
    for (int x = 704 - 80; x < 704 + 80; ++x) {
      if (px.PalNum(x, y) == 16) continue;
      nLeft = std::min(nLeft, x);
      nRight = std::max(nRight, x);
      nTop = std::min(nTop, y);
      nBottom = std::max(nBottom, y);
    }
  }
  // Inside the centred 128 x 128 square and across nearly all of it (the disc's bands end one
  // pixel inside its radius).
  EXPECT_GE(nLeft, 704 - 64);
  EXPECT_LE(nRight, 704 + 63);
  EXPECT_GE(nTop, 544 - 64);
  EXPECT_LE(nBottom, 544 + 63);
  EXPECT_GE(nRight - nLeft + 1, 126);
  EXPECT_GE(nBottom - nTop + 1, 126);
}

// Shape 0 means no light, even with a sight of 64, and then no surface may be created in either
// back end.
TEST_P(LayersTest, NoLightNoDarkness) {
  cPlayer& player = stage_->AddPlayer(400, 400);
  player.m_nSight = 64;
  player.m_Data.m_nSightShape = 0;
  Scene().CreateDarkness();
  EXPECT_FALSE(Scene().m_DarkSurface.lpDT || Scene().m_DarkSurface.lpDDS);
}

INSTANTIATE_TEST_SUITE_P(Modes, LayersTest, ::testing::ValuesIn(qmtest::kAllModes), qmtest::ModeName);
// BlocksTest is a suite of its own: it inherits the fixture of LayersTest but not its tests, and
// so needs its own instantiation.
INSTANTIATE_TEST_SUITE_P(Modes, BlocksTest, ::testing::ValuesIn(qmtest::kAllModes), qmtest::ModeName);

// ---- Shown pictures and their surfaces (no display needed).

class PictureListTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // These lists are global and outlive the fixture, so entries left here would shift the pairing
    // in the next test.
    g_PictureSurfaces.clear();
    g_PictureBitmaps.clear();
    g_MessageSurfaces.clear();
    g_MessageBitmaps.clear();
  }
  // Adds one entry to each of three lists that belong together by position. All get the same
  // number, so a later mismatch shows.
  void AddPicture(int nNo, int nLayer, int nMode, int nTime) {
    cPictureParam& p = stage_.m_Scene.m_Pictures.emplace_back();
    p.m_nPicture = nNo;
    p.m_nLayer = nLayer;
    p.m_nDisplayMode = nMode;
    p.m_nTime = nTime;
    g_PictureSurfaces.emplace_back().szFileName = "pic" + std::to_string(nNo);
    g_PictureBitmaps.emplace_back().szFileName = "pic" + std::to_string(nNo);
  }
  // Walks the three lists in step and joins what stands at the same position. Removing the wrong
  // surface would give text such as 2:pic1:pic2. The two global lists must be at least as long as
  // the scene's.
  std::vector<std::string> Left() const {
    std::vector<std::string> out;
    auto s = g_PictureSurfaces.begin();
    auto b = g_PictureBitmaps.begin();
    for (const cPictureParam& p : stage_.m_Scene.m_Pictures) {
      out.push_back(std::to_string(p.m_nPicture) + ":" + s->szFileName + ":" + b->szFileName);
      ++s;
      ++b;
    }
    return out;
  }
  StageFixture stage_;
};

TEST_F(PictureListTest, AFinishedPictureLeavesAllThreeLists) {
  AddPicture(1, 0, 2, 0);  // timed, ends on this draw
  AddPicture(2, 1, 2, 0);  // the other layer
  AddPicture(3, 0, 1, 0);  // shown until the stage ends
  AddPicture(4, 0, 2, 0);
  AddPicture(5, 0, 2, 5);
  // Entries 1 and 4 end and are removed during the walk, with kept ones between them. Entry 3 has
  // time 0 as well but its mode does not count, and entry 2 waits for its own layer's draw.
  stage_.m_Scene.DrawPictures(nullptr, 0, 0);
  EXPECT_EQ(Left(), (std::vector<std::string>{"2:pic2:pic2", "3:pic3:pic3", "5:pic5:pic5"}));
  EXPECT_EQ(g_PictureSurfaces.size(), 3u);
  EXPECT_EQ(g_PictureBitmaps.size(), 3u);
  stage_.m_Scene.DrawPictures(nullptr, 1, 0);
  EXPECT_EQ(Left(), (std::vector<std::string>{"3:pic3:pic3", "5:pic5:pic5"}));
}

// Everything here is set to a value other than its resting one before the release, so a field that
// is left alone fails. The saved screen colour value rests at 255, not at 0.
TEST_F(PictureListTest, SetUpReleasesShownPicturesMessagesAndTheScreenColour) {
  cStageScene& scene = stage_.m_Scene;
  AddPicture(1, 0, 1, 0);
  g_MessageSurfaces.emplace_back();
  g_MessageBitmaps.emplace_back();
  scene.m_Messages.emplace_back();
  scene.m_ScreenColor.nValue = 40;
  scene.m_ScreenColor.bRunning = 1;
  scene.m_ScreenColor.nSavedValue = 3;
  scene.m_Modal.nLast = 7;
  scene.ReleaseShownSurfaces();
  EXPECT_TRUE(scene.m_Pictures.empty());
  EXPECT_TRUE(g_PictureSurfaces.empty());
  EXPECT_TRUE(g_PictureBitmaps.empty());
  EXPECT_TRUE(g_MessageSurfaces.empty());
  EXPECT_TRUE(g_MessageBitmaps.empty());
  EXPECT_TRUE(scene.m_Messages.empty());
  EXPECT_EQ(scene.m_ScreenColor.nValue, 0);
  EXPECT_EQ(scene.m_ScreenColor.bRunning, 0);
  EXPECT_EQ(scene.m_ScreenColor.nSavedValue, 255);
  EXPECT_EQ(scene.m_Modal.nLast, 0);
}

}  // namespace
}  // namespace stagetest
