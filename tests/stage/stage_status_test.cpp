/*
 * Checks what the scene draws over the play field: the row of status items, the time limit with
 * its warning sound, and the full-screen colour change. The status tests draw from sheets of flat,
 * numbered colours, so one pixel tells which icon, bar row or digit landed there. StatusTest
 * replaces global item and progress data in SetUp and puts it back in TearDown, and its tests show
 * items, draw on a filled surface and read pixels. ScreenColorTest steps UpdateScreenColor frame
 * by frame and compares the recorded values and the working palette.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "base/frame_timer.h"
#include "data/progress_data.h"
#include "data/stage_data.h"
#include "data/system_data.h"
#include "dd/dd_blit.h"
#include "dd/dd_fade.h"
#include "dd/dd_font.h"
#include "dd/dd_palette.h"
#include "objects/player.h"
#include "stage/stage_draw_fixture.h"
#include "stage/stage_scene.h"

namespace stagetest {
namespace {

using qmtest::PalNumAt;
using qmtest::PixelReader;

constexpr int kFill = 200;
constexpr int kWindow = 7;
constexpr int kText = 241;

// Accessory picture: icons of item i (16 x 16 at (16 i, 32)) in 100 + i; the HP and SP bar
// backgrounds (rows 128..143) in 120 and 121, the normal rows (144..159) in 130 and 131 and the
// low-value rows (160..175) in 140 and 141; HP from column 0, SP from column 64.
std::uint32_t AccessoryPixel(int x, int y) {
  if (y >= 32 && y < 48 && x < 80) return static_cast<std::uint32_t>(100 + x / 16);
  const int side = x / 64;
  if (side > 1) return 0;
  // The backgrounds stop after 50 columns but the value rows below run the full 64. A bar filled
  // beyond 50 pixels would therefore show 130 or 140 past its end instead of the window colour.
  if (y >= 128 && y < 144 && x % 64 < 50) return static_cast<std::uint32_t>(120 + side);
  if (y >= 144 && y < 160) return static_cast<std::uint32_t>(130 + side);
  if (y >= 160 && y < 176) return static_cast<std::uint32_t>(140 + side);
  return 0;
}

class StatusTest : public StageDrawTest {
 protected:
  void SetUp() override {
    StageDrawTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be tested
    // here before the stage and the sheets are used.
    if (HasFatalFailure()) return;
    LoadSystem(46, 640, 20, [](int, int) { return static_cast<std::uint32_t>(kWindow); }, 0);
    LoadSystem(49, 256, 176, AccessoryPixel);
    // The word sheet's digit row at (0, 160): digit d in 150 + d.
    LoadSystem(51, 320, 192, [](int x, int y) { return y >= 160 ? static_cast<std::uint32_t>(150 + x / 32) : 0u; });
    for (int i = 0; i < 2; ++i) g_Font[i].Create(g_FontData[1].szFace, 0, 16, 16, 16, kText, nullptr, 0, 0, nullptr);
    savedItems_ = g_SystemData.m_StatusItems;
    savedProgress_ = g_LiveProgress;
    g_SystemData.m_StatusItems.assign(5, cStatusItem{});
    g_StageData.m_bShowStatus = 1;
    player_ = &stage_->AddPlayer(400, 400);
  }
  void TearDown() override {
    for (int i = 0; i < 2; ++i) g_Font[i].Destroy();
    g_SystemData.m_StatusItems = savedItems_;
    g_LiveProgress = savedProgress_;
    g_StageData.m_bShowStatus = 1;
    StageDrawTest::TearDown();
  }
  cStatusItem& Item(int i) { return g_SystemData.m_StatusItems.At(i); }
  void Show(int i, int bIcon, const char* szLabel, int nDigits) {
    Item(i).m_bShow = 1;
    Item(i).m_bIcon = bIcon;
    Item(i).m_strLabel = szLabel;
    Item(i).m_nDigits = nDigits;
  }
  // None of the sheets uses colour 200, so a pixel that still reads kFill was not drawn on.
  DDSURFACEDATA* Target() { return MakeSurface(640, 480, 0, kFill); }

  cPlayer* player_ = nullptr;
  cArray<cStatusItem> savedItems_;
  cProgressData savedProgress_;
};

TEST_P(StatusTest, ItemsAreSpacedByTheGapLeftOver) {
  // Widths 80, 80, 66 (icon and bar), 82 ("SP" and bar), 48: gap (638 - 356) / 6 = 47.
  Show(0, 1, "", 4);
  Show(1, 1, "", 4);
  Show(2, 1, "", 9);
  Show(3, 0, "SP", 9);
  Show(4, 1, "", 2);
  player_->m_nHP = 10;
  player_->m_Data.m_nMaxHP = 30;
  player_->m_nSP = 40;
  player_->m_Data.m_nMaxSP = 50;
  DDSURFACEDATA* target = Target();
  Scene().DrawStatus(target);
  const PixelReader px(target);
  EXPECT_EQ(px.PalNum(46, 11), kWindow);
  EXPECT_EQ(px.PalNum(639, 19), kWindow);
  EXPECT_EQ(px.PalNum(0, 20), kFill);
  // Each item starts one gap after the end of the one before: 47, then 47 + 80 + 47 = 174, 301,
  // 414 and 543; 543 + 48 + 47 = 638 closes the row. The bars begin behind their icon or label, at
  // 301 + 16 = 317 and 414 + 32 = 446.
  EXPECT_EQ(px.PalNum(47 + 8, 3 + 8), 100);
  EXPECT_EQ(px.PalNum(174 + 8, 3 + 8), 101);
  EXPECT_EQ(px.PalNum(301 + 8, 3 + 8), 102);
  EXPECT_EQ(px.PalNum(543 + 8, 3 + 8), 104);
  // HP 10 of 30: 16 pixels from the low row after the icon; SP 40 of 50 from the normal row after
  // the label's 32 pixels.
  EXPECT_EQ(px.PalNum(317 + 15, 10), 140);
  EXPECT_EQ(px.PalNum(317 + 16, 10), 120);
  EXPECT_EQ(px.PalNum(446 + 39, 10), 131);
  EXPECT_EQ(px.PalNum(446 + 40, 10), 121);
}

// The filled width is value x 50 / max, cut to an integer and held within 0 to 50. 16 pixels (10
// of 30) still use the low row and 17 (17 of 50) the normal one, which pins the switch between
// them. A maximum of 0 must give an empty bar, not a division by zero, and INT_MAX of 1 checks
// that a product beyond the int range still ends as a full bar.
TEST_P(StatusTest, TheFilledPartOfABarStaysInsideIt) {
  const struct {
    int value, max;
    int fill, colour;  // pixels filled and their row's colour
  } cases[] = {
      {8, 50, 8, 140},   {10, 30, 16, 140}, {17, 50, 17, 130},     {50, 50, 50, 130},
      {60, 50, 50, 130}, {-5, 50, 0, 0},    {5, 0, 0, 0},          {INT_MAX, 1, 50, 130},
  };
  Show(2, 1, "", 0);  // alone: gap (638 - 66) / 2 = 286, the bar from 302
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " of " << c.max);
    player_->m_nHP = c.value;
    player_->m_Data.m_nMaxHP = c.max;
    DDSURFACEDATA* target = Target();
    Scene().DrawStatus(target);
    const PixelReader px(target);
    if (c.fill > 0) {
      EXPECT_EQ(px.PalNum(302 + c.fill - 1, 10), c.colour);
    }
    if (c.fill < 50) {
      EXPECT_EQ(px.PalNum(302 + c.fill, 10), 120);
    }
    EXPECT_EQ(px.PalNum(302 + 50, 10), kWindow);
  }
}

TEST_P(StatusTest, NothingWithoutShownItemsOrWithTheStageSwitchOff) {
  DDSURFACEDATA* target = Target();
  Scene().DrawStatus(target);
  EXPECT_EQ(PalNumAt(target, 0, 0), kFill);
  Show(0, 1, "", 4);
  g_StageData.m_bShowStatus = 0;
  Scene().DrawStatus(target);
  EXPECT_EQ(PalNumAt(target, 0, 0), kFill);
}

TEST_P(StatusTest, CountsAreWrittenAfterTheirIconOrLabel) {
  const struct {
    int item, bIcon;
    const char* label;
    int value;
    const char* text;  // as drawn at the item's x (after the icon with one)
  } cases[] = {
      {4, 1, "", 999999, "∞"}, {4, 0, "L", 999999, "L∞"}, {4, 0, "L", 3, "L3"},
      {4, 1, "", 12, "12"},     {0, 0, "S", 12345, "S12345"}, {1, 1, "", 77, "77"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    g_SystemData.m_StatusItems.assign(5, cStatusItem{});
    Show(c.item, c.bIcon, c.label, 6);
    g_LiveProgress.m_nLives = c.value;
    g_LiveProgress.m_nScore = c.value;
    g_LiveProgress.m_nStageScore = c.value;
    // A lone item has a gap on both sides. With an icon or a one-letter label the width is 16 + 96
    // = 112, so the item starts at (638 - 112) / 2 = 263 and the text after an icon at 279. The
    // six reserved digits count even when the number is shorter.
    const int nWidth = (c.bIcon ? 16 : 16 * static_cast<int>(std::string(c.label).size())) + 6 * 16;
    const int x = (638 - nWidth) / 2 + (c.bIcon ? 16 : 0);
    DDSURFACEDATA* target = Target();
    Scene().DrawStatus(target);
    DDSURFACEDATA* want = Target();
    DDBlt(want, 0, 0, 640, 20, &g_SystemSurface[46], 0, 0, 0);
    g_Font[1].DrawString(want, x, 3, c.text, 0);
    EXPECT_EQ(qmtest::PalNums(target, x, 0, 128, 20), qmtest::PalNums(want, x, 0, 128, 20));
  }
}

// Three cells of 32 pixels are 96 wide, and (640 - 96) / 2 = 272 is the first. The free cells are
// halved with the remainder dropped: one digit leaves 2 / 2 = 1 cell in front, two digits leave 1
// / 2 = 0, so 40 fills the first two cells.
TEST_P(StatusTest, TheTimeIsCentredInThreeDigits) {
  const struct {
    int time;
    std::vector<int> digits;  // the colours of the three cells from (272, 24)
  } cases[] = {{7, {kFill, 157, kFill}}, {123, {151, 152, 153}}, {40, {154, 150, kFill}}};
  for (const auto& c : cases) {
    Scene().m_bNoTimeLimit = 0;
    Scene().m_nTimeLimit = c.time;
    DDSURFACEDATA* target = Target();
    Scene().DrawTimeLimit(target, 0);
    const PixelReader px(target);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(px.PalNum(272 + 32 * k + 16, 40), c.digits[static_cast<std::size_t>(k)]) << c.time << " cell " << k;
    }
  }
  Scene().m_bNoTimeLimit = 1;
  DDSURFACEDATA* target = Target();
  Scene().DrawTimeLimit(target, 1);
  EXPECT_EQ(PalNumAt(target, 272 + 48, 40), kFill);
}

INSTANTIATE_TEST_SUITE_P(Modes, StatusTest, ::testing::ValuesIn(qmtest::kAllModes), qmtest::ModeName);

// ---- The warning sound (no display needed).

TEST(TimeWarning, SoundsOncePerSecondInsideTheWarningTime) {
  const struct {
    int time, warning, noLimit, bSound, frameAtZero;
    bool want;
  } cases[] = {
      {10, 10, 0, 1, 1, true},  {1, 10, 0, 1, 1, true},   {11, 10, 0, 1, 1, false}, {0, 10, 0, 1, 1, false},
      {10, 10, 0, 0, 1, false}, {10, 10, 0, 1, 0, false}, {10, 10, 1, 1, 1, false},
  };
  const int nSavedWarning = g_StageData.m_nTimeWarning;
  for (const auto& c : cases) {
    StageFixture stage;
    stage.m_Scene.m_nTimeLimit = c.time;
    stage.m_Scene.m_bNoTimeLimit = c.noLimit;
    g_StageData.m_nTimeWarning = c.warning;
    CountFrames(0, 60);
    if (!c.frameAtZero) CountFrames(1, 60);
    stage.m_Scene.DrawTimeLimit(nullptr, c.bSound);
    EXPECT_EQ(stage.m_Log, c.want ? std::vector<std::string>{"sound 0 13"} : std::vector<std::string>{})
        << "time " << c.time << " warning " << c.warning;
  }
  g_StageData.m_nTimeWarning = nSavedWarning;
  CountFrames(0, 60);
}

// ---- Screen colour

class ScreenColorTest : public StageDrawTest {
 protected:
  SCREENCOLOR& Sc() { return Scene().m_ScreenColor; }
  // The values of n updates.
  std::vector<int> Run(int n, int bFrozen = 0) {
    std::vector<int> values;
    for (int i = 0; i < n; ++i) {
      Scene().UpdateScreenColor(bFrozen);
      values.push_back(Sc().nValue);
    }
    return values;
  }
  // 8 bits: the working palette is the normal one blended by nLevel toward the colour.
  void ExpectPalette(int nLevel, BYTE r, BYTE g, BYTE b) {
    if (IsD3D()) return;
    plat::PALETTEENTRY want[kPaletteSize];
    DDBlendPalette(want, 0, kPaletteSize - 1, nLevel, r, g, b, g_Palette);
    for (int i = 0; i < kPaletteSize; ++i) {
      ASSERT_EQ(g_PaletteWork[i].peRed, want[i].peRed) << i;
      ASSERT_EQ(g_PaletteWork[i].peGreen, want[i].peGreen) << i;
      ASSERT_EQ(g_PaletteWork[i].peBlue, want[i].peBlue) << i;
    }
  }
  void ExpectNormalPalette() {
    for (int i = 0; i < kPaletteSize; ++i) {
      ASSERT_EQ(g_PaletteWork[i].peRed, g_Palette[i].peRed) << i;
      ASSERT_EQ(g_PaletteWork[i].peGreen, g_Palette[i].peGreen) << i;
      ASSERT_EQ(g_PaletteWork[i].peBlue, g_Palette[i].peBlue) << i;
    }
  }
};

TEST_P(ScreenColorTest, AChangeReachesItsValueAndKeepsIt) {
  // Red at 50 % over one second: s = nCount / 60 x 50 x 2.55, the value 255 - s.
  Scene().SetScreenColor(255, 0, 0, 50, 0, 10, 0, 0);
  const std::vector<int> values = Run(61);
  EXPECT_EQ(values[0], 255);
  EXPECT_EQ(values[30], 191) << "halfway, not an integer ratio of 0";
  EXPECT_EQ(values[60], 127);
  ExpectPalette(127, 255, 0, 0);
  // DirectDraw ends with the palette left as it is; Direct3D keeps drawing the overlay.
  EXPECT_EQ(Sc().bRunning, IsD3D() ? 1 : 0);
  EXPECT_EQ(Run(5), std::vector<int>(5, 127));
  EXPECT_EQ(Sc().nCount, 60);
  ExpectPalette(127, 255, 0, 0);
}

TEST_P(ScreenColorTest, AReturnStartsFromTheTintOnTheScreen) {
  Scene().SetScreenColor(255, 0, 0, 50, 0, 10, 0, 0);
  Run(61);
  // The colour and strength passed with a return are ignored: the red at 50 % already on the
  // screen is kept, and its value climbs from 127 back to 255, passing 127 + 64 = 191 halfway.
  Scene().SetScreenColor(0, 0, 255, 80, 1, 10, 0, 0);
  EXPECT_EQ(Sc().byRed, 255);
  EXPECT_EQ(Sc().byBlue, 0);
  EXPECT_EQ(Sc().nStrength, 50);
  const std::vector<int> values = Run(61);
  EXPECT_EQ(values[0], 127);
  EXPECT_EQ(values[30], 127 + 128 * 30 / 60);
  EXPECT_EQ(values[60], 255);
  ExpectPalette(255, 255, 0, 0);
  EXPECT_EQ(Sc().bRunning, 0);
}

TEST_P(ScreenColorTest, AReturnRightAfterTheStartDoesNothing) {
  Scene().SetScreenColor(0, 255, 0, 50, 1, 10, 0, 0);
  EXPECT_EQ(Sc().bRunning, 0);
  EXPECT_EQ(Sc().nSavedValue, 255);
  EXPECT_EQ(Sc().byGreen, 0);
  Run(3);
  ExpectNormalPalette();
}

TEST_P(ScreenColorTest, AFlashGrowsEachTimeAndEndsWithTheNormalPicture) {
  Scene().SetScreenColor(0, 0, 255, 100, 0, 1, 1, 3);
  // Time 1 is 6 steps of 42.5 at full strength: 212.5, 170, 127.5, 85, 42.5 and 0, with fractions
  // cut. Three ramps of 7 values make the 21 updates.
  const std::vector<int> ramp = {255, 212, 170, 127, 85, 42, 0};
  std::vector<int> want;
  for (int k = 0; k < 3; ++k) want.insert(want.end(), ramp.begin(), ramp.end());
  std::vector<int> values = Run(21);
  if (IsD3D()) {
    // The end of a flash draws the normal picture; the value keeps the last ramp step.
    for (std::size_t i = 6; i < want.size(); i += 7) want[i] = 42;
  }
  EXPECT_EQ(values, want);
  EXPECT_EQ(Sc().nRepeatCount, 3);
  EXPECT_EQ(Sc().bRunning, 0);
  ExpectNormalPalette();
}

TEST_P(ScreenColorTest, ValuesStayInsideTheBlendRange) {
  // Strength 200 would take off 510 and end at -255, which is held at 0; -50 would end above 255
  // and is held there. A negative time leaves the picture untinted.
  const struct {
    int strength, time;
    int want;
  } cases[] = {{200, 10, 0}, {-50, 10, 255}, {50, -10, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "strength " << c.strength << " time " << c.time);
    Sc() = SCREENCOLOR{};
    Scene().SetScreenColor(255, 0, 0, c.strength, 0, c.time, 0, 0);
    EXPECT_EQ(Run(61).back(), c.want);
    ExpectPalette(c.want, 255, 0, 0);
  }
}

TEST_P(ScreenColorTest, AFrozenFrameCountsNothing) {
  DDFill(&BackBuffer, 5);
  Scene().SetScreenColor(255, 0, 0, 100, 0, 10, 0, 0);
  // The value is formed before the count goes up: the 30th update uses 29 and leaves nCount at 30.
  // The frozen updates must not move that count.
  const int nValue = Run(30).back();
  DDFill(&BackBuffer, 5);
  const std::vector<int> frozen = Run(4, 1);
  EXPECT_EQ(Sc().nCount, 30);
  EXPECT_EQ(frozen, std::vector<int>(4, frozen[0]));
  if (!IsD3D()) {
    EXPECT_EQ(frozen[0], nValue);
  }
  // Direct3D still lays the overlay over the frame.
  EXPECT_EQ(PalNumAt(&BackBuffer, 100, 100) == 5, !IsD3D());
}

INSTANTIATE_TEST_SUITE_P(Modes, ScreenColorTest, ::testing::Values(qmtest::kDD8, qmtest::kD3D32), qmtest::ModeName);

// A second name for the same fixture, so that a separate list of modes can be attached to it.
class ScreenColorDepthTest : public ScreenColorTest {};

TEST_P(ScreenColorDepthTest, OtherDirectDrawDepthsStopAtOnce) {
  // With 16 or 32 bits there is no palette to blend, so the first update ends the run with nothing
  // counted.
  Scene().SetScreenColor(255, 0, 0, 50, 0, 10, 0, 0);
  Run(1);
  EXPECT_EQ(Sc().bRunning, 0);
  EXPECT_EQ(Sc().nCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, ScreenColorDepthTest, ::testing::Values(qmtest::kDD16, qmtest::kDD32),
                         qmtest::ModeName);

}  // namespace
}  // namespace stagetest
