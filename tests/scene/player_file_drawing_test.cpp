/*
 * Draws save slot rows, a ranking window and a result panel onto memory surfaces and reads the
 * pixels back by palette number. Text, frame, marker and background have different numbers, so
 * counting one colour in a block tells whether that element was drawn there. The fixture first
 * prepares the font, the marker sheet and the global words and ranking settings that the drawing
 * code reads, and afterwards puts the globals back. The tests run once per display mode, and two
 * of those modes also compare the whole picture with a stored one.
 */
#include "scene/player_file_drawing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "data/progress_data.h"
#include "data/rank_data.h"
#include "data/system_data.h"
#include "dd/dd_blit.h"
#include "dd/dd_font.h"
#include "dd/golden_image.h"
#include "dd/paint_fixture.h"
#include "scene/scene.h"

namespace qmtest {
namespace {

constexpr int kFill = 200;
constexpr int kText = 241;
constexpr int kFrame = 240;
constexpr int kBoxColour = 90;
constexpr int kMarker = 60;

// Font 1 with its box and glyph pictures, the Accessory sheet with the marker at (16, 48), and
// the genre words.
class PlayerFileDrawingTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be asked for
    // here before the display is used.
    if (HasFatalFailure()) return;
    DDSURFACEDATA* box = LoadPicture("box.bmp", 64, 48, [](int, int) { return static_cast<std::uint32_t>(kBoxColour); }, 0);
    DDSURFACEDATA* glyphs = LoadPicture("glyph.bmp", 32, 16, [](int, int) { return 77u; });
    g_Font[1].Create(g_FontData[1].szFace, 0, 16, 16, 16, kText, box, 1, kFrame, glyphs);
    const std::string sheet = WriteFile("Accessory.bmp", IndexedBmp(64, 64, [](int x, int y) {
      return x >= 16 && x < 32 && y >= 48 ? static_cast<std::uint32_t>(kMarker) : 0u;
    }));
    ASSERT_EQ(DDCreateSurfaceFromFile(&g_SystemSurface[kAccessorySurface], sheet.c_str(), 1, Bpp(), 0, 0, 0, 0, 0, 0, 0), 0);
    // The copy is taken before the words and rankings below replace the real ones, so that
    // TearDown can restore them.
    savedSystem_ = g_SystemData;
    // One-letter filler keeps the unnamed words short; the two words set next are longer, so they
    // cover more character cells.
    g_SystemData.m_Words.assign(28, "W");
    g_SystemData.m_Words.At(5) = "SC";
    g_SystemData.m_Words.At(24) = "HINT";
    g_SystemData.m_ModeRanking.assign(4, cModeRanking());
    savedMode_ = g_nPlayMode;
    // Mode 0 goes with ranking entry 0, the one EnableGenres fills.
    g_nPlayMode = 0;
  }
  void TearDown() override {
    g_nPlayMode = savedMode_;
    g_SystemData = savedSystem_;
    DDReleaseSurface(&g_SystemSurface[kAccessorySurface]);
    g_Font[1].Destroy();
    DisplayTest::TearDown();
  }
  static int Count(const PixelReader& px, int x0, int y0, int w, int h, int nColour) {
    int n = 0;
    // The block covers x0 to x0 + w - 1 and y0 to y0 + h - 1, so neighbouring rows can be counted
    // without overlapping.
    for (int v : px.PalNums(x0, y0, w, h)) n += v == nColour ? 1 : 0;
    return n;
  }
  // In Direct3D 32 and DirectDraw 8 the whole picture is also compared with its golden (before a
  // PixelReader locks it).
  ::testing::AssertionResult MatchesGoldenInItsMode(const std::string& strName, DDSURFACEDATA* dst, int w, int h) {
    const std::string strMode = GetParam().name;
    // Other modes count as a match without any comparison; there the pixel checks that follow do
    // the work.
    if (strMode != "D3D32" && strMode != "DD8") return ::testing::AssertionSuccess();
    // The mode is part of the golden's name, as in "slot_rows_DD8", so the two compared modes have
    // separate pictures.
    return MatchesGolden("scene", strName + "_" + strMode, SurfacePicture(dst, w, h));
  }
  void EnableGenres(std::vector<unsigned char> genres) {
    cModeRanking& m = g_SystemData.m_ModeRanking.At(0);
    m.m_bEnabled = 1;
    // Assigning replaces the whole list, so no genre from an earlier case stays switched on.
    m.m_Genres.assign(genres.begin(), genres.end());
  }

  cSystemData savedSystem_;
  int savedMode_ = 0;
};

// Rows of an empty, a saved and a damaged slot: the slot number in each, the time only in the
// saved one, the damaged text in the damaged one; separators under all rows but the last.
TEST_P(PlayerFileDrawingTest, SlotRowsShowNumberAndTimeOrDamage) {
  cArray<SAVESLOTENTRY> list(3);
  list.At(1).bUsed = 1;
  list.At(1).stSaved.wYear = 2024;
  // The damaged slot is marked used as well, which sets it apart from the empty slot 0, where
  // neither flag is set.
  list.At(2).bUsed = list.At(2).bDamaged = 1;
  DDSURFACEDATA* dst = MakeSurface(400, 80, 0, kFill);
  DrawSaveSlotList(dst, 10, 10, list, 0, 4);  // one row past the list's end
  EXPECT_TRUE(MatchesGoldenInItsMode("slot_rows", dst, 400, 80));
  const PixelReader px(dst);
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE(r);
    const int y = 10 + 16 * r;
    // The height of 15 leaves out the last pixel line of the 16-pixel row, where the separator
    // runs.
    EXPECT_GT(Count(px, 26, y, 16, 15, kText), 5) << "the slot number";
    // The damaged row shows its text in the same area as the time, so rows 1 and 2 both pass the
    // larger count below.
    const int nTimeText = Count(px, 74, y, 240, 15, kText);
    if (r == 0) {
      EXPECT_EQ(nTimeText, 0);
    } else {
      EXPECT_GT(nTimeText, 40);
    }
    // Four rows were asked for, so row 2 is not the last one and has its separator although it is
    // the last entry of the list.
    EXPECT_EQ(px.PalNum(200, y + 15), kFrame) << "separator";
  }
  EXPECT_EQ(Count(px, 10, 58, 320, 15, kText), 0) << "the row past the end stays empty";
  EXPECT_NE(px.PalNum(200, 10 + 16 * 3 + 15), kFrame) << "no separator after the last row";
}

TEST_P(PlayerFileDrawingTest, RankingWindowMarkerAndHint) {
  cRankTable table;
  table.m_bHighIsBetter = 1;
  table.m_Entries.At(0).m_bValid = 1;
  table.m_Entries.At(0).m_nScore = 500;
  table.m_Entries.At(0).m_strName = "AB";
  struct Case {
    const char* szName;
    std::vector<unsigned char> genres;
    int nMarked;
    bool bHint;
  };
  const Case cases[] = {
      {"one genre: no hint, marker on line 0", {1, 0, 0, 0, 0}, 0, false},
      {"two genres: the hint, no marker", {1, 0, 1, 0, 0}, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    EnableGenres(c.genres);
    DDSURFACEDATA* dst = MakeSurface(300, 400, 0, kFill);
    DrawRanking(table, dst, 0, 0, 0, c.nMarked);
    EXPECT_TRUE(MatchesGoldenInItsMode(c.bHint ? "ranking_hint" : "ranking_marker", dst, 300, 400));
    const PixelReader px(dst);
    EXPECT_EQ(Count(px, 0, 16, 16, 16, kMarker) > 0, c.nMarked == 0);
    EXPECT_GT(Count(px, 64, 16, 32, 16, kText), 5) << "the name of line 0";
    EXPECT_EQ(Count(px, 64, 32, 32, 16, kText), 0) << "a free line is not drawn";
    // The hint comes after 20 ranking lines: 16 + 16 * 20 = 336, which still fits the 400-pixel
    // surface.
    const int yHint = 16 + 16 * 20;
    EXPECT_EQ(Count(px, 0, yHint, 300, 16, kText) > 0, c.bHint);
  }
}

TEST_P(PlayerFileDrawingTest, ResultPanelRowsForTheShownGenresAndAMarkerPerPosition) {
  cProgressData progress;
  progress.m_nScore = 1234;
  const int shown[5] = {1, 0, 1, 0, 0};
  DDSURFACEDATA* dst = MakeSurface(400, 120, 0, kFill);
  // Genres 0 and 2 are shown and close up without a gap, so genre 2 stands in row 1 at y 36 and
  // nothing is left for y 52. Position 0 is a real place and gets a marker just as 3 does; -1
  // means no place.
  DrawResultPanel(dst, 20, 20, {3, -1, 0, -1, -1}, shown, progress);
  EXPECT_TRUE(MatchesGoldenInItsMode("result_panel", dst, 400, 120));
  const PixelReader px(dst);
  EXPECT_GT(Count(px, 36, 20, 32, 16, kText), 5) << "row 0: the score's name";
  EXPECT_GT(Count(px, 36, 36, 16, 16, kText), 1) << "row 1: the clear time's name";
  EXPECT_EQ(Count(px, 36, 52, 300, 16, kText), 0) << "only two rows";
  EXPECT_GT(Count(px, 20, 20, 16, 16, kMarker), 0);
  EXPECT_GT(Count(px, 20, 36, 16, 16, kMarker), 0);
  EXPECT_EQ(Count(px, 20, 52, 16, 16, kMarker), 0) << "two positions, two markers";

  const int none[5] = {0, 0, 0, 0, 0};
  DDSURFACEDATA* blank = MakeSurface(100, 60, 0, kFill);
  // Genre 0 has a position here, but with no genre shown even its marker must not appear, so the
  // whole surface keeps the fill colour.
  DrawResultPanel(blank, 0, 0, {0}, none, progress);
  const PixelReader pb(blank);
  for (int v : pb.PalNums(0, 0, 100, 60)) ASSERT_EQ(v, kFill);
}

INSTANTIATE_TEST_SUITE_P(Modes, PlayerFileDrawingTest, ::testing::ValuesIn(kAllModes), ModeName);

}  // namespace
}  // namespace qmtest
