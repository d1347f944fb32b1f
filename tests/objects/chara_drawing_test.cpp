/*
 * Checks what characters, items, shots, overlays and icons paint, by drawing them onto a small
 * surface and reading single pixels back. The bitmaps are generated with a distinct colour per
 * cell or quarter, so one pixel tells which cell was taken and where it landed. These pixel tests
 * run once per display mode, while the later tests call frame choice, cell selection and gauge
 * code without a display. A last draw argument of 1 freezes animation and effects, which lets a
 * test look at an effect's start value. Global surfaces and database tables are shared by the
 * tests and have to be restored after use.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "data/anime.h"
#include "data/database.h"
#include "data/effect_params.h"
#include "data/system_data.h"
#include "dd/dd_blit.h"
#include "dd/dd_system_bitmaps.h"
#include "dd/paint_fixture.h"
#include "objects/cell_drawing.h"
#include "objects/chara.h"
#include "objects/chara_effects.h"
#include "objects/player.h"
#include "objects/shot.h"
#include "objects/test_chara.h"
#include "objects/test_stage.h"
#include "scene/frame_palette.h"
#include "stage/stage_scene.h"
#include "stage/stage_surfaces.h"

namespace {

using objtest::TestChara;

// Differs from all colours the generated bitmaps, boxes and darkness use, so reading it back means
// that nothing was painted there.
inline constexpr int kBack = 16;  // the target's fill colour
// Cell (0, 0) of the character sheet in quarters 20 (top-left), 24, 25, 26; the other cells solid.
int SheetPixel(int x, int y) {
  // The four quarters differ so that a test can follow one corner when an effect pulls the cell
  // apart.
  if (x < 32 && y < 32) {
    if (x < 16) return y < 16 ? 20 : 25;
    return y < 16 ? 24 : 26;
  }
  if (y < 32) return 21;
  return x < 32 ? 22 : 23;
}

// A null-terminated pattern table from lists of triples.
struct PatternTable {
  explicit PatternTable(std::vector<std::vector<int>> l) : lists(std::move(l)) {
    // These pointers refer to the buffers inside lists, so the table has to outlive every use of
    // ptrs.
    for (const auto& list : lists) ptrs.push_back(list.data());
    ptrs.push_back(nullptr);
  }
  std::vector<std::vector<int>> lists;
  std::vector<const int*> ptrs;
};

// The running effect of an effect definition of a kind with parameters p0..p4.
struct EffectDef {
  cCharaEffectInfo info;
  EffectDef(int nKind, std::vector<int> params) {
    info.m_nKind = nKind;
    // At most five parameters are taken; further ones are ignored and absent ones keep the value
    // info was built with.
    for (std::size_t i = 0; i < params.size() && i < 5; ++i) info.m_nParam[i] = params[i];
  }
  void StartOn(cCharaBase& c) {
    CHARAEFFECTPARAM entry;
    FillCharaEffectParam(entry, 1, info, 0);
    c.m_CharaEffect.CopyParams(entry);
    // A non-zero id marks the effect as running; tests detect its end by the id going back to 0.
    c.m_CharaEffect.nId = 1;
    // The character keeps a pointer to info, so the definition must live as long as the run. The
    // tests declare it before the character for that reason.
    c.m_CharaEffect.pInfo = &info;
  }
};

// A character of one 32 x 32 cell at size factor nSize, its graphic at screen (40, 40).
void Place(cCharaBase& c, int nSize = 1) {
  c.m_Data.m_nSizeFactor = static_cast<signed char>(nSize);
  c.m_nBaseCellW = c.m_nBaseCellH = 32;
  // The cell on the stage grows with the size factor while the base cell, the part taken from the
  // sheet, stays 32 pixels.
  c.m_nCellW = c.m_nCellH = 32 * nSize;
  c.m_dX = 320 + 40;
  c.m_dY = 320 + 40;
}

// The display in every mode with the first character sheet (surfaces 4, 5 and their copies 22, 23),
// the shot sheets 20, 21 with 38, 39, the item sheets 40 to 42 and the work surfaces 67, 68 loaded as the system table makes them, and a target of colour 16.
class CharaDrawing : public qmtest::DisplayTest {
 protected:
  void SetUp() override {
    qmtest::DisplayTest::SetUp();
    // A fatal assertion in the base SetUp leaves only that function, so this one has to stop by
    // itself.
    if (HasFatalFailure()) return;
    saved_ = std::filesystem::current_path();
    // The bitmaps are written below the temporary folder, and the current folder is moved there
    // before loading so that relative paths find them.
    std::filesystem::current_path(temp_.Path());
    temp_.MakeFolder("bmp");
    const std::vector<std::uint8_t> sheet =
        qmtest::IndexedBmp(64, 64, [](int x, int y) { return static_cast<std::uint32_t>(SheetPixel(x, y)); });
    temp_.MakeFile("bmp/Character1.bmp", std::string(sheet.begin(), sheet.end()));
    // Item 0: frame 0 in colour 30, frame 1 in 31; the mini sheet all colour 32.
    const std::vector<std::uint8_t> items =
        qmtest::IndexedBmp(128, 64, [](int x, int) { return static_cast<std::uint32_t>(x < 32 ? 30 : 31); });
    temp_.MakeFile("bmp/Item.bmp", std::string(items.begin(), items.end()));
    const std::vector<std::uint8_t> mini = qmtest::IndexedBmp(32, 32, [](int, int) { return 32u; });
    temp_.MakeFile("bmp/Item_Mini.bmp", std::string(mini.begin(), mini.end()));
    // Shot graphics: id 0 frames 0 and 1 in colours 40 and 41, id 30 frame 0 in 42, id 1 in 43.
    const std::vector<std::uint8_t> shots = qmtest::IndexedBmp(64, 32, [](int x, int y) {
      // Each graphic id has two 16-pixel frames side by side and ids run downwards, so id 1 starts
      // at y 16. Id 30 opens the next pair of columns, at x 32.
      if (y >= 16) return 43u;
      return x < 16 ? 40u : x < 32 ? 41u : 42u;
    });
    temp_.MakeFile("bmp/Shot.bmp", std::string(shots.begin(), shots.end()));
    ASSERT_TRUE(DDLoadSurfaces(g_SystemSurface, kLoaded, static_cast<int>(std::size(kLoaded))));
    // Runs after the loading, when the surfaces to be paired exist.
    SetSystemSurfacePartners();
    target = MakeSurface(200, 160, 0, kBack);
  }
  void TearDown() override {
    for (int n : kLoaded) {
      DDReleaseSurface(&g_SystemSurface[n]);
      // The surface table is global and outlives the test, so the partner links are cleared
      // together with the surfaces they point to.
      g_SystemSurface[n].lpPartner = nullptr;
    }
    // saved_ is still empty if SetUp returned early; then the current folder was not changed.
    if (!saved_.empty()) std::filesystem::current_path(saved_);
    qmtest::DisplayTest::TearDown();
  }
  int At(int x, int y) { return qmtest::PalNumAt(target, x, y); }

  static constexpr int kLoaded[] = {4, 5, 20, 21, 22, 23, 38, 39, 40, 41, 42, 67, 68};
  objtest::TestStage stage;
  DDSURFACEDATA* target = nullptr;
  std::filesystem::path saved_;
};

// A cell of 32 at 40 covers 40..71. Colours 20 and 26 come from opposite quarters, so the check
// also catches a flipped or shifted cell.
TEST_P(CharaDrawing, PlainCellAtTheScreenPosition) {
  TestChara c;
  Place(c);
  c.Draw(target, 0);
  EXPECT_EQ(At(40, 40), 20);
  EXPECT_EQ(At(71, 71), 26);
  EXPECT_EQ(At(39, 40), kBack);
  EXPECT_EQ(At(72, 71), kBack);
}

// The first hidden stretch takes 6 draws, then 5 shown and 5 hidden alternate: 6 + 5 + 5 + 5 makes
// the 21 draws.
TEST_P(CharaDrawing, BlinkStartsHiddenForOneFrameMore) {
  EffectDef blink(6, {10, 5});
  TestChara c;
  Place(c);
  blink.StartOn(c);
  std::string seen;
  for (int i = 0; i < 21; ++i) {
    // Cleared before each draw, because a hidden frame paints nothing and the previous picture
    // would still be read.
    DDFill(target, kBack);
    c.Draw(target, 0);
    seen += At(45, 45) == 20 ? '#' : '.';
  }
  EXPECT_EQ(seen, "......#####.....#####");
}

TEST_P(CharaDrawing, BurstRunsOverItsTimeAndEndsOnStep31) {
  EffectDef burst(1, {5, 0, 32});
  TestChara c;
  Place(c);
  burst.StartOn(c);
  int nCalls = 0;
  // The count includes the draw that clears the id. The limit of 100 keeps an effect that does not
  // end from hanging the run.
  while (c.m_CharaEffect.nId != 0 && nCalls < 100) {
    c.Draw(target, 0);
    ++nCalls;
  }
  EXPECT_EQ(nCalls, 31);
}

TEST_P(CharaDrawing, GiantBurstsTwiceAsFar) {
  struct Case {
    int nSize;
    int nEdge;  // the top-left quarter's corner moves this far up and left
  };
  // The effect starts at 8 and the frozen draw shows exactly that value. The corner moves from 40
  // to 32 at size 1, and to 24 at size 2, where the distance is doubled with the cell.
  for (const Case& k : {Case{1, 8}, Case{2, 16}}) {
    SCOPED_TRACE(k.nSize);
    DDFill(target, kBack);
    EffectDef burst(1, {5, 8, 32});
    TestChara c;
    Place(c, k.nSize);
    burst.StartOn(c);
    c.Draw(target, 1);
    EXPECT_EQ(At(40 - k.nEdge, 40 - k.nEdge), 20);
    EXPECT_EQ(At(39 - k.nEdge, 39 - k.nEdge), kBack);
  }
}

// The zoom's growth is truncated, then halved by a shift when the cell is scaled: at v = 31 and size
// 3 it is -2 (the rectangle starts one pixel right), unscaled -1 (it starts at the cell's left).
TEST_P(CharaDrawing, ZoomGrowthIsShiftedWhenScaled) {
  struct Case {
    int nSize;
    int nDrawn;  // first drawn column relative to the cell's left
  };
  for (const Case& k : {Case{1, 0}, Case{3, 1}}) {
    SCOPED_TRACE(k.nSize);
    DDFill(target, kBack);
    EffectDef zoom(11, {10, 31, 64});
    TestChara c;
    Place(c, k.nSize);
    zoom.StartOn(c);
    c.Draw(target, 1);
    // At size 3 column 40 keeps the fill and the picture starts at 41; at size 1 it already starts
    // at 40, so there is no gap to check.
    if (k.nDrawn > 0) {
      EXPECT_EQ(At(40 + k.nDrawn - 1, 50), kBack);
    }
    EXPECT_EQ(At(40 + k.nDrawn, 50), 20);
  }
}

// A strip count of 0 is handled as 1: the whole row of the cell moves right by the start value 4,
// from column 40 to 44.
TEST_P(CharaDrawing, SplitWithoutStripCountDrawsOneStrip) {
  EffectDef split(2, {5, 4, 32, 0});
  TestChara c;
  Place(c);
  split.StartOn(c);
  c.Draw(target, 1);
  EXPECT_EQ(At(43, 45), kBack);
  EXPECT_EQ(At(44, 45), 20);
}

// Hiding a character must not stop its clocks. The first pattern step lasts 2 frames, so two draws
// bring the animation to step 1, and the effect has moved by two steps from 0.
TEST_P(CharaDrawing, TransparentCharacterIsNotDrawnButRunsOn) {
  const PatternTable table({{3, 2, 0, 4, 1, 0, -2, 0, 0}});
  EffectDef burst(1, {5, 0, 32});
  TestChara c;
  Place(c);
  c.m_Data.m_bTransparent = 1;
  c.m_Anim.SetPatterns(table.ptrs.data());
  burst.StartOn(c);
  c.Draw(target, 0);
  c.Draw(target, 0);
  EXPECT_EQ(At(45, 45), kBack);
  EXPECT_EQ(c.m_Anim.m_nStep, 1);
  EXPECT_DOUBLE_EQ(c.m_CharaEffect.dCurrent, 2 * c.m_CharaEffect.dStep);
}

// A graphic kind or bitmap number without a surface skips the painting but not the effect's
// advance, so an effect on such a character can still come to its end.
TEST_P(CharaDrawing, GraphicWithoutSheetDrawsNothingButTheEffectRuns) {
  struct Case {
    const char* name;
    int nKind, nGraphic;
  };
  for (const Case& k : {Case{"kind 7", 7, 0}, Case{"kind -2", -2, 0}, Case{"dedicated bitmap 0", 4, 0},
                        Case{"dedicated bitmap beyond the list", 4, 3}}) {
    SCOPED_TRACE(k.name);
    DDFill(target, kBack);
    EffectDef burst(1, {5, 0, 32});
    TestChara c;
    Place(c);
    c.m_Data.m_nGraphicKind = static_cast<signed char>(k.nKind);
    c.m_nGraphicId = k.nGraphic;
    burst.StartOn(c);
    c.Draw(target, 0);
    EXPECT_EQ(At(45, 45), kBack);
    EXPECT_DOUBLE_EQ(c.m_CharaEffect.dCurrent, c.m_CharaEffect.dStep);
  }
}

// Freezing must hold the base animation, the overlay with its lead-in and the effect all at once,
// while the character is still painted.
TEST_P(CharaDrawing, FrozenDrawAdvancesNothing) {
  const PatternTable table({{3, 2, 0, 4, 1, 0, -2, 0, 0}});
  EffectDef burst(1, {5, 0, 32});
  TestChara c;
  Place(c);
  c.m_Anim.SetPatterns(table.ptrs.data());
  // The reference stays valid because no further overlay is added to the list.
  ANIMEOVERLAY& o = c.m_Overlays.emplace_back();
  o.anim.SetPatterns(table.ptrs.data());
  o.nLeadIn = 2;
  burst.StartOn(c);
  for (int i = 0; i < 3; ++i) c.Draw(target, 1);
  EXPECT_EQ(c.AdvanceCharaEffect(1), 0);
  EXPECT_EQ(c.m_Anim.m_nTime + c.m_Anim.m_nStep, 0);
  EXPECT_EQ(o.anim.m_nTime + o.anim.m_nStep, 0);
  EXPECT_EQ(o.nLeadIn, 2);
  EXPECT_EQ(c.m_CharaEffect.dCurrent, 0);
  EXPECT_EQ(At(45, 45), 20);
}

// An unknown kind is ended by the advancing step, not by the painting, so the frozen draw leaves
// the id at 1 and the next draw clears it.
TEST_P(CharaDrawing, UnknownEffectKindEndsWhereItWouldAdvance) {
  EffectDef odd(40, {5, 0, 32});
  TestChara c;
  Place(c);
  odd.StartOn(c);
  c.Draw(target, 1);
  EXPECT_EQ(c.m_CharaEffect.nId, 1);
  c.Draw(target, 0);
  EXPECT_EQ(c.m_CharaEffect.nId, 0);
}

TEST_P(CharaDrawing, DyingWithoutDeathEffect) {
  struct Case {
    const char* name;
    int nFaction;
    int nCallsUntilRemoved;
  };
  for (const Case& k : {Case{"computer side at once", 1, 1}, Case{"player side after one second", 0, 61}}) {
    SCOPED_TRACE(k.name);
    TestChara c;
    Place(c);
    c.m_nFaction = k.nFaction;
    c.m_bDying = 1;
    // The computer side is reported as finished even in a frozen call, because it has no effect to
    // wait for. The player side is not, and this call does not use up any of its waiting time.
    EXPECT_EQ(c.DrawDying(target, 1), k.nFaction == 1 ? 1 : 0);
    // Starts at 1 to count the call that ends the loop: the player side returns 0 sixty times and
    // is done on call 61.
    int nCalls = 1;
    while (c.DrawDying(target, 0) == 0 && nCalls < 200) ++nCalls;
    EXPECT_EQ(nCalls, k.nCallsUntilRemoved);
  }
}

// The wait equals the burst's own length of 31 draws, so removal is reported in the same call that
// ends the effect.
TEST_P(CharaDrawing, DyingComputerWaitsForItsDeathEffect) {
  EffectDef burst(1, {5, 0, 32});
  TestChara c;
  Place(c);
  c.m_nFaction = 1;
  burst.StartOn(c);
  int nCalls = 1;
  while (c.DrawDying(target, 0) == 0 && nCalls < 100) ++nCalls;
  EXPECT_EQ(nCalls, 31);
  EXPECT_EQ(c.m_CharaEffect.nId, 0);
}

TEST_P(CharaDrawing, ItemCellPlainOrStretched) {
  struct Case {
    const char* name;
    int nSize;
    int bTransparent;
    int nFrameCalls;  // NextFrame calls before the draw that is checked
    int nColour;      // at the cell's far corner
  };
  const PatternTable frames({{0, 1, 0, 1, 1, 0, -2, 0, 0}});
  const Case cases[] = {
      {"plain", 1, 0, 0, 30},
      {"second frame", 1, 0, 1, 31},
      {"size 2 stretched", 2, 0, 0, 30},
      {"transparent", 1, 1, 0, kBack},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    DDFill(target, kBack);
    cItem item;
    item.m_Data.m_bTransparent = static_cast<char>(k.bTransparent);
    item.m_Anim.SetPatterns(frames.ptrs.data());
    // The first frame is current without any call, so one NextFrame reaches frame 1 and colour 31.
    for (int i = 0; i < k.nFrameCalls; ++i) item.m_Anim.NextFrame();
    item.m_nBaseCellW = item.m_nBaseCellH = 32;
    item.m_nCellW = item.m_nCellH = 32 * k.nSize;
    item.m_nScreenLeft = item.m_nScreenTop = 40;
    item.Draw(target, 1);
    // The last covered pixel: 71 at size 1 and 103 at size 2. The pixel after it must keep the
    // fill, which catches a cell stretched too far.
    const int nFar = 40 + 32 * k.nSize - 1;
    EXPECT_EQ(At(nFar, nFar), k.nColour);
    EXPECT_EQ(At(nFar + 1, nFar), kBack);
  }
}

TEST_P(CharaDrawing, CarriedItemMarkShowsFrames64To95OfEvery96) {
  cChara c;
  Place(c);
  // Place sets stage coordinates only; the screen position has to be derived from them before the
  // mark is drawn.
  c.UpdateScreenPos();
  c.m_bOnScreen = 1;
  c.m_Item.m_nGraphicId = 1;
  c.m_Item.m_nCellW = c.m_Item.m_nCellH = 32;
  c.m_Item.m_Data.m_nMarkDisplay = 1;
  std::string seen, expected;
  // Counting starts at 1 because DrawMark steps its counter before testing it: calls 64 to 95 show
  // the mark, and call 96 wraps to 0 and hides it.
  for (int i = 1; i <= 192; ++i) {
    DDFill(target, kBack);
    c.DrawMark(target);
    seen += At(50, 26) == 32 ? '#' : '.';
    expected += (i % 96) >= 64 ? '#' : '.';
  }
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(At(47, 26), kBack);
  c.m_Item.m_Data.m_bTransparent = 1;
  // 70 lies in the visible stretch, so an empty result can come only from the transparency. The
  // counter must stay at 70 too.
  c.m_nMarkBlink = 70;
  DDFill(target, kBack);
  c.DrawMark(target);
  EXPECT_EQ(At(50, 26), kBack);
  EXPECT_EQ(c.m_nMarkBlink, 70);
}

TEST_P(CharaDrawing, ShotCellByGraphicIdAndFrame) {
  struct Case {
    const char* name;
    int nGraphic;
    int nFrameCalls;
    int nSize;
    int nFacing;
    int nColour;
  };
  const PatternTable frames({{0, 1, 0, 1, 1, 0, -2, 0, 0}});
  // The bottom right pixel is checked as well as the top left, so a cell that is not stretched to
  // 32 pixels fails the size 2 row.
  const Case cases[] = {
      {"first graphic", 0, 0, 1, 0, 40},
      {"its second frame", 0, 1, 1, 0, 41},
      {"graphic 30 in the next column pair", 30, 0, 1, 0, 42},
      {"graphic 1 one row down", 1, 0, 1, 0, 43},
      {"facing right", 0, 0, 1, 1, 40},
      {"size 2 stretched", 0, 0, 2, 0, 40},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    DDFill(target, kBack);
    cShot shot;
    shot.m_nGraphicId = k.nGraphic;
    shot.m_nFacing = k.nFacing;
    shot.m_Anim.SetPatterns(frames.ptrs.data());
    for (int i = 0; i < k.nFrameCalls; ++i) shot.m_Anim.NextFrame();
    shot.m_nBaseCellW = shot.m_nBaseCellH = 16;
    shot.m_nCellW = shot.m_nCellH = 16 * k.nSize;
    shot.m_nScreenLeft = shot.m_nScreenTop = 40;
    shot.Draw(target, 1);
    const int nFar = 40 + 16 * k.nSize - 1;
    EXPECT_EQ(At(40, 40), k.nColour);
    EXPECT_EQ(At(nFar, nFar), k.nColour);
    EXPECT_EQ(At(nFar + 1, nFar), kBack);
  }
}

// Each colour lasts 8 draws and four colours follow one another: 50 for draws 0 to 7, 51 from draw
// 8, 53 up to draw 31 and 50 again at 32. The draws are frozen, so the cycle runs regardless of
// that flag.
TEST_P(CharaDrawing, PlayerBoxOverlaysCycleFourColours) {
  struct Case {
    int nDrawMode;
    int nInsideColour;  // inside the box: the fill or the character
  };
  // Mode 1 fills the box, so its inside follows the edge colour (-1 here). Mode 2 draws the
  // outline and leaves the character's 20 visible inside.
  for (const Case& k : {Case{1, -1}, Case{2, 20}}) {
    SCOPED_TRACE(k.nDrawMode);
    cPlayer player;
    Place(player);
    player.m_BoxOverlays.clear();
    player.m_BoxOverlays.push_back({0, k.nDrawMode, 50, 0, 0, 8, 8, 0});
    std::vector<int> edge;
    for (int i = 0; i < 33; ++i) {
      player.Draw(target, 1);
      edge.push_back(At(40, 40));
      const int nInside = k.nInsideColour < 0 ? edge.back() : k.nInsideColour;
      EXPECT_EQ(At(43, 43), nInside);
    }
    EXPECT_EQ(edge[0], 50);
    EXPECT_EQ(edge[7], 50);
    EXPECT_EQ(edge[8], 51);
    EXPECT_EQ(edge[31], 53);
    EXPECT_EQ(edge[32], 50);
    // The box covers 40..47, so this is the first pixel outside it.
    EXPECT_EQ(At(48, 48), 20);
  }
}

// The darkness of a sight of 64 with a square hole, laid over the screen with the hole on the
// player's light.
TEST_P(CharaDrawing, LightPutsTheHoleOnThePlayer) {
  struct Case {
    const char* name;
    int nShape;
    int nFacing;
    int nLeft;
    std::vector<int> darkColumns, litColumns;  // at screen row 116
  };
  // The cell's centre is 100 + 16 = 116, so a sight of 64 lights 52..179. Facing right with shape
  // 2 starts the light at 100, which is 48 pixels further ahead.
  const Case cases[] = {
      {"no light", 0, 0, 100, {}, {30, 116}},
      {"centred on the character", 1, 0, 100, {30, 51}, {52, 116, 179}},
      {"ahead of a character facing right", 2, 1, 100, {30, 99}, {100, 164, 199}},
      {"held at the darkness's left edge", 1, 0, 700, {30, 116, 199}, {}},
  };
  // The hole sits in the middle of the darkness, centred on 640 + 64 = 704. With the character at
  // 700 the centre is 716, which would put the darkness's left edge at 12 on screen. It is held at
  // 0 instead, and the hole falls outside the 200-pixel target.
  const int r = 64;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    cStageScene scene;
    DDSURFACEDATA& dark = scene.m_DarkSurface;
    ASSERT_TRUE(DDCreateSurface(&dark, 1280 + 2 * r, 960 + 2 * r, 1, 0, 0, 0, 0));
    DDFill(&dark, 60);
    // The hole is filled with colour 0, which is skipped when the darkness is laid over the
    // target, so the fill colour shows through.
    if (IsD3D()) {
      DDFillRectD3D(&dark, 640, 480, 2 * r, 2 * r, 0);
    } else {
      DDFillRect(&dark, 640, 480, 2 * r, 2 * r, 0);
    }
    DDFill(target, kBack);
    cPlayer player;
    Place(player);
    player.m_Data.m_nSightShape = static_cast<signed char>(k.nShape);
    player.m_nSight = r;
    player.m_nFacing = k.nFacing;
    player.m_nScreenLeft = k.nLeft;
    player.m_nScreenTop = 100;
    player.DrawLight(target);
    for (int x : k.darkColumns) EXPECT_EQ(At(x, 116), 60) << x;
    for (int x : k.litColumns) EXPECT_EQ(At(x, 116), kBack) << x;
    DDReleaseSurface(&dark);
  }
}

TEST_P(CharaDrawing, InvincibleTintComesFromTheColourFlashUnderDirect3D) {
  const int savedSwap = g_SystemData.m_bD3DPaletteSwap;
  const COLORFLASHDATA savedFlash = g_ColorFlash[3];
  g_SystemData.m_bD3DPaletteSwap = 1;
  // The first four values are packed from the highest byte down, giving 0x80112233, and the fifth
  // becomes the tint operation.
  g_ColorFlash[3] = {0x80, 0x11, 0x22, 0x33, 7};
  TestChara c;
  c.m_Data.m_nInvincible = 1;
  c.m_Data.m_nInvincibleColor = 3;
  CELLSEL cell;
  c.GetGraphicNo(cell);
  EXPECT_EQ(cell.bTint, IsD3D() ? 1 : 0);
  if (IsD3D()) {
    EXPECT_EQ(static_cast<unsigned>(cell.nTintColour), 0x80112233u);
    EXPECT_EQ(cell.nTintOp, 7);
  }
  // The cell is reused on purpose: under Direct3D it still carries the tint from the call before,
  // so a 0 shows that the call clears it.
  g_SystemData.m_bD3DPaletteSwap = 0;
  c.GetGraphicNo(cell);
  EXPECT_EQ(cell.bTint, 0);
  g_SystemData.m_bD3DPaletteSwap = savedSwap;
  g_ColorFlash[3] = savedFlash;
}

// Every kind with its default parameters: a frozen draw leaves the run as it is, the next draw
// advances it (the default colour change starts at its end value), and the figure shows at its
// centre where the kind draws onto the target at its start value.
TEST_P(CharaDrawing, EveryKindDrawsAndAdvancesOnlyWhenNotFrozen) {
  // Kinds left out of this list are not required to paint the centre at their start value; the
  // blink, kind 6, for example starts hidden.
  const std::vector<int> drawnAtStart = {0, 1, 2, 3, 7, 8, 9, 10, 11, 13, 15, 16};
  for (int nKind = 0; nKind < kCharaEffectKinds; ++nKind) {
    SCOPED_TRACE(nKind);
    std::vector<int> params;
    for (int p = 0; p < 5; ++p) params.push_back(CharaEffectParamDefault(nKind, p));
    EffectDef def(nKind, params);
    TestChara c;
    Place(c);
    def.StartOn(c);
    DDFill(target, kBack);
    // A copy, since the run inside the character changes with the unfrozen draw.
    const cEffectRun before = c.m_CharaEffect;
    c.Draw(target, 1);
    EXPECT_EQ(c.m_CharaEffect.dCurrent, before.dCurrent);
    EXPECT_EQ(c.m_CharaEffect.nExtra1, before.nExtra1);
    EXPECT_EQ(c.m_CharaEffect.nExtra2, before.nExtra2);
    if (std::find(drawnAtStart.begin(), drawnAtStart.end(), nKind) != drawnAtStart.end()) {
      EXPECT_NE(At(56, 56), kBack);
    }
    c.Draw(target, 0);
    // Kinds 0 and 13 are exempt from the moving value, but like the others they must still be
    // running after one step.
    if (nKind != 0 && nKind != 13) {
      EXPECT_NE(c.m_CharaEffect.dCurrent, before.dCurrent);
    }
    EXPECT_EQ(c.m_CharaEffect.nId, 1);
  }
}

TEST_P(CharaDrawing, CellIconIsSixteenPixelsSquare) {
  struct Case {
    const char* name;
    int nKind, a, nRow;
    int nColour;  // inside the icon; kBack when nothing is drawn
  };
  // The icon covers 100..115 whatever the size of the source cell. Rows expecting the fill check
  // that an unusable graphic leaves the target untouched.
  const Case cases[] = {
      {"character sheet cell stretched", 1, 0, 1, 21},
      {"character sheet beyond the eight", 1, 150, 0, kBack},
      {"mini item sheet", 2, 0, 0, 32},
      {"dedicated bitmap the stage does not have", 4, 1, 0, kBack},
      {"kind 5", 5, 0, 0, kBack},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    DDFill(target, kBack);
    DrawCellIcon(target, 100, 100, k.nKind, k.a, k.nRow);
    EXPECT_EQ(At(100, 100), k.nColour);
    EXPECT_EQ(At(115, 115), k.nColour);
    EXPECT_EQ(At(116, 115), kBack);
    EXPECT_EQ(At(115, 116), kBack);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, CharaDrawing, ::testing::ValuesIn(qmtest::kAllModes), qmtest::ModeName);

// ---- The frame between base pattern and overlays.

struct OverlaySetup {
  // Triples starting with the frame number and its duration. A negative frame is a control step:
  // -2 goes back to the start and -4 ends the pattern.
  std::vector<int> steps;
  int bPriority = 0;
  int nLeadIn = 0;
  int bPaused = 0;
};

// Successive calls show which pattern wins and that the base pattern runs on beneath an overlay.
// In the second case the overlay gives 7 once and is removed at its end, and the base is then
// already at 4, not 3.
TEST(StepAnime, ChoosesTheFrameToDraw) {
  struct Case {
    const char* name;
    std::vector<OverlaySetup> overlays;
    std::vector<int> frames;  // results of successive StepAnime(0)
    std::size_t nOverlaysLeft;
  };
  // Every call advances before it answers, so the first pass gives 3 once, although it lasts 2
  // frames, then 4. After the loop step 3 comes twice: 3, 4, 3, 3, 4.
  const std::vector<int> base = {3, 2, 0, 4, 1, 0, -2, 0, 0};
  const Case cases[] = {
      {"base pattern alone", {}, {3, 4, 3, 3, 4}, 0},
      {"an overlay shows until it reaches its end", {{{7, 2, 0, -4, 0, 0}}}, {7, 4, 3}, 0},
      {"a paused overlay is passed over", {{{7, 2, 0, -2, 0, 0}, 0, 0, 1}}, {3, 4}, 1},
      {"a priority overlay wins over an earlier plain one",
       {{{7, 9, 0, -2, 0, 0}}, {{8, 9, 0, -2, 0, 0}, 1, 5}},
       {8, 8},
       2},
      {"the earlier plain overlay without a priority one", {{{7, 9, 0, -2, 0, 0}}, {{8, 9, 0, -2, 0, 0}}}, {7}, 2},
      {"among running priority overlays the one with the smaller lead-in comes first",
       {{{7, 9, 0, -2, 0, 0}, 1, 0}, {{8, 9, 0, -2, 0, 0}, 1, 4}},
       {7, 7},
       2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    objtest::TestStage stage;
    const PatternTable table({base});
    std::vector<PatternTable> tables;
    // Reserved up front so that the tables stay in place while overlays use their pointers.
    tables.reserve(k.overlays.size());
    TestChara c;
    c.m_Anim.SetPatterns(table.ptrs.data());
    for (const OverlaySetup& s : k.overlays) {
      const PatternTable& t = tables.emplace_back(std::vector<std::vector<int>>{s.steps});
      ANIMEOVERLAY& o = c.m_Overlays.emplace_back();
      o.anim.SetPatterns(t.ptrs.data());
      o.bPriority = s.bPriority;
      o.nLeadIn = s.nLeadIn;
      o.bPaused = s.bPaused;
    }
    std::vector<int> frames;
    for (std::size_t i = 0; i < k.frames.size(); ++i) frames.push_back(c.StepAnime(0));
    EXPECT_EQ(frames, k.frames);
    EXPECT_EQ(c.m_Overlays.size(), k.nOverlaysLeft);
  }
}

// ---- Cell selection.

class GraphicCells : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cell selection needs only the sheets' sizes, so no bitmap is loaded: 64 by 480 gives 2
    // columns and 15 rows of 32-pixel cells.
    for (int n = 4; n < 20; ++n) {
      g_SystemSurface[n].nWidth = 64;
      g_SystemSurface[n].nHeight = 480;
    }
    savedBitmaps_ = g_Database.m_BmpCharaExc;
    g_Database.m_BmpCharaExc.clear();
    for (int units : {0, 0, 3, 0, 40}) {
      cBmpCharaExc& e = g_Database.m_BmpCharaExc.emplace_back();
      // The size test picks the fourth entry, number 3: a bitmap marked as having big cells but
      // with 0 units.
      e.m_bBigCell = units != 0 || g_Database.m_BmpCharaExc.size() == 4;
      e.m_nCellUnits = units;
    }
    // Four surfaces for each of bitmaps 1 to 4, so bitmap n starts at surface 4 * (n - 1) and
    // number 5 lies beyond the list.
    for (int i = 0; i < 16; ++i) g_CharaSurfaces.emplace_back();
  }
  void TearDown() override {
    for (int n = 4; n < 20; ++n) g_SystemSurface[n].nWidth = g_SystemSurface[n].nHeight = 0;
    g_Database.m_BmpCharaExc = savedBitmaps_;
    g_CharaSurfaces.clear();
  }
  cArray<cBmpCharaExc> savedBitmaps_;
};

// Where a surface pointer points: "sys N", "chara N" or "none".
std::string Where(const DDSURFACEDATA* p) {
  if (p == nullptr) return "none";
  if (p >= g_SystemSurface && p < g_SystemSurface + kSystemBitmapCount) return "sys " + std::to_string(p - g_SystemSurface);
  for (std::size_t i = 0; i < g_CharaSurfaces.size(); ++i)
    if (p == &g_CharaSurfaces[i]) return "chara " + std::to_string(i);
  // A pointer into neither table gives a readable mismatch instead of a bare address.
  return "?";
}

TEST_F(GraphicCells, SheetAndCellPerKindAndUse) {
  struct Case {
    const char* name;
    int nUse, nKind, a, nRow, nFacing, nFrame;
    std::string src, srcD3D, back;
    int x, y, nScale, bPictureScale;
  };
  const Case cases[] = {
      {"block", 0, 0, 17, 0, 0, 0, "sys 2", "sys 3", "sys 2", 32, 64, 1, 0},
      {"character facing right, frame and row", 1, 1, 16, 0, 1, 1, "sys 7", "sys 25", "sys 6", 32, 32, 1, 0},
      {"character facing left", 1, 1, 2, 1, 0, 0, "sys 4", "sys 22", "sys 5", 32, 64, 1, 0},
      {"plain cell of a row from 20 takes the mirrored sheet", 0, 1, 0, 21, 0, 0, "sys 5", "sys 23", "sys 4", 32, 0, 1,
       0},
      {"cell beyond the sheet's width falls back", 1, 1, 3, 5, 0, 0, "sys 4", "sys 22", "sys 5", 0, 0, 1, 0},
      {"sheet beyond the eight falls back", 0, 1, 120, 0, 0, 0, "sys 4", "sys 22", "sys 5", 0, 0, 1, 0},
      {"item with its frame", 2, 2, 16, 0, 0, 1, "sys 40", "sys 41", "sys 40", 96, 32, 1, 0},
      {"item sheet for another use", 0, 2, 16, 0, 0, 1, "sys 40", "sys 41", "sys 40", 64, 32, 1, 0},
      {"shot grid by facing", 1, 3, 31, 0, 1, 0, "sys 64", "sys 64", "sys 63", 64, 32, 1, 0},
      {"shot grid for another use", 0, 3, 31, 0, 1, 0, "sys 63", "sys 63", "sys 64", 64, 32, 1, 0},
      {"dedicated bitmap, plain cells", 1, 4, 1, 17, 0, 2, "chara 0", "chara 2", "chara 1", 96, 32, 1, 0},
      {"dedicated bitmap facing right", 1, 4, 1, 0, 1, 0, "chara 1", "chara 3", "chara 0", 0, 0, 1, 0},
      {"dedicated bitmap, scale 3: five cells a row", 0, 4, 2, 6, 0, 0, "chara 4", "chara 6", "chara 5", 96, 96, 3, 1},
      {"dedicated bitmap, big cells of 0 units count as 1", 0, 4, 3, 17, 0, 0, "chara 8", "chara 10", "chara 9", 32,
       32, 1, 1},
      {"dedicated bitmap, 40 units count as 16", 0, 4, 4, 1, 0, 0, "chara 12", "chara 14", "chara 13", 0, 512, 16,
       1},
      {"dedicated bitmap 0", 1, 4, 0, 0, 0, 0, "none", "none", "none", 0, 0, 1, 0},
      {"dedicated bitmap beyond the stage's list", 1, 4, 5, 0, 0, 0, "none", "none", "none", 0, 0, 1, 0},
      {"kind 5", 1, 5, 1, 0, 0, 0, "none", "none", "none", 0, 0, 1, 0},
      {"kind -1", 1, -1, 1, 0, 0, 0, "none", "none", "none", 0, 0, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    cGameObject obj;
    obj.m_nFacing = k.nFacing;
    CELLSEL cell;
    // Set beforehand to prove that the selection leaves the tint alone; GetGraphicNo decides about
    // it.
    cell.bTint = 1;
    SelectGraphicCell(cell, k.nUse, k.nKind, k.a, k.nRow, &obj, k.nFrame);
    EXPECT_EQ(Where(cell.lpSrc), k.src);
    EXPECT_EQ(Where(cell.lpSrcD3D), k.srcD3D);
    EXPECT_EQ(Where(cell.lpBack), k.back);
    EXPECT_EQ(cell.nSrcX, k.x);
    EXPECT_EQ(cell.nSrcY, k.y);
    EXPECT_EQ(cell.nScale, k.nScale);
    EXPECT_EQ(cell.bPictureScale, k.bPictureScale);
    EXPECT_EQ(cell.bTint, 1);
  }
}

// ---- The look's graphic row.

TEST(GraphicNo, OffsetsOfTheAnimationSetAddUp) {
  struct Case {
    const char* name;
    int nFlying, bSolid, nInvincible;
    int nRow;
  };
  // Each state adds its own amount once, whatever its non-zero value: flying 2, solid 8 and
  // invincible 4. All three together give 5 + 2 + 8 + 4 = 19.
  const Case cases[] = {
      {"plain", 0, 0, 0, 5},
      {"flying", 2, 0, 0, 7},
      {"solid", 0, 1, 0, 13},
      {"invincible", 0, 0, 1, 9},
      {"all three", 1, 1, 2, 19},
  };
  const cArray<cAnimeSet> saved = g_Database.m_AnimeSet;
  g_Database.m_AnimeSet.clear();
  g_Database.m_AnimeSet.emplace_back();
  // Only set 1, the one the character uses, gets the changed offset; set 0 keeps its initial
  // values.
  g_Database.m_AnimeSet.emplace_back().m_nGraphicOffset3 = 2;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TestChara c;
    c.m_Data.m_nAnimeSet = 1;
    c.m_Data.m_nGraphicPattern = 5;
    c.m_Data.m_nFlying = static_cast<signed char>(k.nFlying);
    c.m_Data.m_bBlockChara = static_cast<char>(k.bSolid);
    c.m_Data.m_nInvincible = static_cast<signed char>(k.nInvincible);
    c.m_Data.m_nInvincibleColor = 3;
    CELLSEL cell;
    cell.bTint = 1;
    EXPECT_EQ(c.GetGraphicNo(cell), k.nRow);
    EXPECT_EQ(cell.bTint, 0);  // no Direct3D device: no tint
  }
  g_Database.m_AnimeSet = saved;
}

// ---- Gauges.

TEST(Gauge, MovingPartShrinksOverTheFirstSecondThenTheBarStays) {
  objtest::TestStage stage;
  TestChara c;
  c.m_Data.m_nMaxHP = 100;
  c.m_nHP = 50;
  // The gauge is 50 long at full HP: 50 of 100 HP gives a bar of 25, and a change of -20 gives a
  // moving part of -10.
  c.StartHPGauge(-20);
  EXPECT_EQ(c.m_HPGauge.nBar, 25);
  EXPECT_DOUBLE_EQ(c.m_HPGauge.dMove, -10);
  std::vector<double> moves;
  // The moving part loses a sixtieth of its start value per call: after 30 calls -5 is left and
  // after 60 nothing. The bar then stays for 60 more calls until nFrames reaches 0. The countdown
  // runs without a target to draw on.
  for (int i = 0; i < 120; ++i) {
    c.DrawHPGauge(nullptr);
    moves.push_back(c.m_HPGauge.dMove);
  }
  EXPECT_NEAR(moves[29], -5, 1e-9);
  EXPECT_NEAR(moves[58], -10.0 / 60, 1e-9);
  EXPECT_NEAR(moves[59], 0, 1e-9);
  // Compared exactly, unlike the value before it, where small rounding errors of the repeated
  // steps are tolerated.
  EXPECT_EQ(moves[60], 0);
  EXPECT_EQ(c.m_HPGauge.nFrames, 0);
  // With no frames left the gauge is idle, so a value put in by hand must come through the call
  // unchanged.
  c.m_HPGauge.dMove = -3;
  c.DrawHPGauge(nullptr);
  EXPECT_EQ(c.m_HPGauge.dMove, -3);
}

}  // namespace
