/*
 * Checks how the stage scene turns database entries and background layers into system bitmaps and
 * surfaces, and how the frame output restores those surfaces after a loss. A typical test writes
 * small gradient bitmaps, puts their paths in the database, calls one loader and compares the
 * global surface and bitmap vectors by index. Since column x holds palette number 1 + x, one pixel
 * tells which source column landed there, so mirroring and reloading can be proved by reading it.
 * The database, stage data and system bitmap slots are shared globals, so each test or its fixture
 * puts back what it replaced. Load failures are read from a debug log that the fixture directs
 * into its temporary folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/logs.h"
#include "data/database.h"
#include "data/stage_data.h"
#include "dd/dd_frame_output.h"
#include "dd/dd_surface.h"
#include "stage/stage_draw_fixture.h"
#include "stage/stage_scene.h"
#include "stage/stage_surfaces.h"

namespace stagetest {
namespace {

using qmtest::PalNumAt;
using qmtest::PixelReader;

// 64 x 32 with palette number 1 + x in column x.
std::uint32_t Gradient(int x, int) { return static_cast<std::uint32_t>(1 + x); }

// Either handle counts as loaded, so the same check serves Direct3D and DirectDraw modes.
bool Loaded(const DDSURFACEDATA& sd) { return sd.lpDT || sd.lpDDS; }

// Runs once per display mode. Tests may overwrite the three database arrays freely, because SetUp
// copies them and TearDown puts the copies back.
class ResourcesTest : public StageDrawTest {
 protected:
  void SetUp() override {
    StageDrawTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it has to be tested
    // for here before going on.
    if (HasFatalFailure()) return;
    saved_ = std::make_unique<Saved>(Saved{g_Database.m_BmpCharaExc, g_Database.m_SwordType, g_Database.m_Effect});
    trace_ = temp_.Os("trace.txt");
    // The log is opened under the path form given to the program, while trace_ keeps the form the
    // test itself uses to open the same file.
    SetDebugLog(1, temp_.Program("trace.txt").c_str());
  }
  void TearDown() override {
    SetDebugLog(0, "");
    // Surfaces go before the database arrays they were built from are put back and before the base
    // class tears down.
    Scene().ReleaseStageResources();
    g_Database.m_BmpCharaExc = saved_->chara;
    g_Database.m_SwordType = saved_->swords;
    g_Database.m_Effect = saved_->effects;
    StageDrawTest::TearDown();
  }
  // The returned path is what the tests store in database entries and later expect to find
  // unchanged in szFileName.
  std::string Picture(const std::string& name, int w, int h, const qmtest::PixelFn& pixel) {
    return WriteFile(name, qmtest::IndexedBmp(w, h, pixel));
  }
  // Reads the whole log afresh at each call, in binary so that the bytes of the Japanese messages
  // are compared as written.
  std::string Trace() const {
    std::ifstream in(trace_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static cBmpCharaExc Bitmap(const std::string& file, int bBig, int nUnits) {
    cBmpCharaExc e;
    e.m_strFile = file;
    e.m_bBigCell = bBig;
    e.m_nCellUnits = nUnits;
    return e;
  }

  // Holds full copies of the arrays, not references, since the tests assign new contents to the
  // originals.
  struct Saved {
    cArray<cBmpCharaExc> chara;
    cArray<cSwordType> swords;
    cArray<cEffectInfo> effects;
  };
  std::unique_ptr<Saved> saved_;
  std::string trace_;
};

TEST_P(ResourcesTest, CharacterBitmapsFourSurfacesAnEntryFromEntry1) {
  const std::string file = Picture("chara.bmp", 64, 32, Gradient);
  const std::string missing = temp_.Program("missing.bmp");
  // Entry 0 names a good file, yet it must yield nothing: six entries give 5 x 4 = 20 surfaces.
  // Entry 1 is the missing file, which shows that a failed load still takes its four places and
  // does not shift later entries.
  g_Database.m_BmpCharaExc = {Bitmap(file, 0, 2), Bitmap(missing, 0, 2), Bitmap(file, 1, 2), Bitmap(file, 0, 2),
                              Bitmap(file, 1, 0), Bitmap(file, 1, 40)};
  Scene().LoadStageBitmaps();
  ASSERT_EQ(g_CharaSurfaces.size(), 20u);
  ASSERT_EQ(g_CharaBitmaps.size(), 20u);
  // Entries 1..5 from surface 0; the mirror cell: 32, 64 (2 x 32), 32, 32 (units 0 count as 1),
  // 512 (units 40 count as 16).
  const int cells[] = {32, 64, 32, 32, 512};
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(testing::Message() << "entry " << k + 1);
    for (int j = 0; j < 4; ++j) {
      // Within an entry's four, j of 2 and 3 are the memory copies and odd j are the mirrored
      // ones. For example, surface 7 is entry 2, j = 3: a mirrored memory copy with a 64-pixel
      // cell.
      const SYSBITMAPDATA& b = g_CharaBitmaps[static_cast<std::size_t>(4 * k + j)];
      EXPECT_EQ(b.szFileName, k == 0 ? missing : file);
      EXPECT_EQ(b.bColorKey, 1);
      EXPECT_EQ(b.nMemory, j >= 2 ? 1 : 0);
      EXPECT_EQ(b.bNoBackEnd, j >= 2 ? 1 : 0);
      EXPECT_EQ(b.nMirrorWidth, j % 2 == 1 ? cells[k] : 0);
      EXPECT_EQ(b.nMirrorHeight, 0);
      EXPECT_EQ(b.bOptional, 0);
      EXPECT_EQ(Loaded(g_CharaSurfaces[static_cast<std::size_t>(4 * k + j)]), k != 0);
    }
    // Each memory copy points at the display surface two places before it. The link is an address
    // inside the vector, so the vector must not reallocate once the partners are set.
    EXPECT_EQ(g_CharaSurfaces[static_cast<std::size_t>(4 * k + 2)].lpPartner, &g_CharaSurfaces[static_cast<std::size_t>(4 * k)]);
    EXPECT_EQ(g_CharaSurfaces[static_cast<std::size_t>(4 * k + 3)].lpPartner, &g_CharaSurfaces[static_cast<std::size_t>(4 * k + 1)]);
  }
  // A missing character bitmap is reported in the log alone; no message box may appear.
  EXPECT_NE(Trace().find("専用bmp " + missing + " 読み込み失敗！"), std::string::npos);
  EXPECT_TRUE(boxes_.Boxes().empty());
  // Mirrored in its cells: 32-pixel cells turn within each half, a 64-pixel cell turns whole.
  EXPECT_EQ(PalNumAt(&g_CharaSurfaces[4], 0, 0), 1);
  // Surface 5 is entry 2 mirrored with a 64-pixel cell, so x = 0 shows source column 63, number
  // 64, and x = 32 shows column 31, number 32.
  EXPECT_EQ(PalNumAt(&g_CharaSurfaces[5], 0, 0), 64);
  EXPECT_EQ(PalNumAt(&g_CharaSurfaces[5], 32, 0), 32);
  // Surface 9 is entry 3 mirrored with 32-pixel cells: x = 0 shows column 31, number 32, and x =
  // 32 shows column 63, number 64.
  EXPECT_EQ(PalNumAt(&g_CharaSurfaces[9], 0, 0), 32);
  EXPECT_EQ(PalNumAt(&g_CharaSurfaces[9], 32, 0), 64);
}

// Unlike character bitmaps, a sword type brings separate left and right files, so no mirror width
// is set and type 0 counts too: two types give eight surfaces.
TEST_P(ResourcesTest, SwordsFourSurfacesATypeFromType0WithoutMirroring) {
  const std::string left = Picture("left.bmp", 64, 32, [](int, int) { return 20u; });
  const std::string right = Picture("right.bmp", 64, 32, Gradient);
  cSwordType sword;
  sword.m_strFile = left;
  sword.m_strFile2 = right;
  // Only the left file is missing here, to show that the two sides load independently of each
  // other.
  cSwordType broken;
  broken.m_strFile = temp_.Program("gone.bmp");
  broken.m_strFile2 = right;
  g_Database.m_SwordType = {sword, broken};
  Scene().LoadSwords();
  ASSERT_EQ(g_SwordSurfaces.size(), 8u);
  // Left and right alternate, first for the display pair and then for the memory pair of each
  // type.
  const std::string files[] = {left, right, left, right, broken.m_strFile, right, broken.m_strFile, right};
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(g_SwordBitmaps[i].szFileName, files[i]) << i;
    EXPECT_EQ(g_SwordBitmaps[i].nMirrorWidth, 0) << i;
    EXPECT_EQ(g_SwordBitmaps[i].nMemory, i % 4 >= 2 ? 1 : 0) << i;
  }
  EXPECT_EQ(PalNumAt(&g_SwordSurfaces[0], 3, 3), 20);
  // The gradient's first column is still at x = 0; a mirrored copy would have a higher number
  // there.
  EXPECT_EQ(PalNumAt(&g_SwordSurfaces[1], 0, 0), 1) << "the right-facing picture is its own file";
  EXPECT_FALSE(Loaded(g_SwordSurfaces[4]));
  EXPECT_TRUE(Loaded(g_SwordSurfaces[5]));
  EXPECT_EQ(g_SwordSurfaces[7].lpPartner, &g_SwordSurfaces[5]);
  EXPECT_NE(Trace().find("ソード " + broken.m_strFile + " 読み込み失敗！"), std::string::npos);
}

TEST_P(ResourcesTest, EffectsTwoOptionalSurfacesAnEffectFromEffect1) {
  const std::string file = Picture("effect.bmp", 64, 32, Gradient);
  cEffectInfo effect;
  effect.m_strFile = file;
  cEffectInfo missing;
  missing.m_strFile = temp_.Program("nothing.bmp");
  // With a single entry the loader must leave both vectors empty, as numbering starts at effect 1.
  g_Database.m_Effect = {effect};
  Scene().LoadEffects();
  EXPECT_TRUE(g_EffectSurfaces.empty()) << "entry 0 makes none";
  EXPECT_TRUE(g_EffectBitmaps.empty());
  g_Database.m_Effect = {effect, effect, missing};
  // The second round catches a loader that appends: the count would then be 8 instead of 2 effects
  // x 2 surfaces = 4.
  for (int round = 0; round < 2; ++round) {
    Scene().LoadEffects();
    ASSERT_EQ(g_EffectSurfaces.size(), 4u) << "built again, not appended";
    for (const SYSBITMAPDATA& b : g_EffectBitmaps) EXPECT_EQ(b.bOptional, 1);
    EXPECT_EQ(g_EffectBitmaps[1].nMemory, 1);
    EXPECT_EQ(g_EffectSurfaces[1].lpPartner, &g_EffectSurfaces[0]);
    EXPECT_EQ(PalNumAt(&g_EffectSurfaces[0], 5, 0), 6);
    // Surface 2 is the first one of effect 2, whose file is missing. Being optional does not keep
    // the failure out of the log, as the search below shows.
    EXPECT_FALSE(Loaded(g_EffectSurfaces[2]));
  }
  EXPECT_NE(Trace().find("エフェクト " + missing.m_strFile + " 読み込み失敗！"), std::string::npos);
  Scene().ReleaseStageResources();
  EXPECT_TRUE(g_EffectSurfaces.empty());
  EXPECT_TRUE(g_EffectBitmaps.empty());
}

TEST_P(ResourcesTest, TheShotGridCentresEachSheetCellInA32PixelSlot) {
  // Shot sheet cell (column j, row r) of 16 x 16 in 1 + j + 8 (r % 30); the mirrored sheet in 250.
  LoadSystem(20, 256, 480, [](int x, int y) { return static_cast<std::uint32_t>(x < 128 ? 1 + x / 16 + 8 * (y / 16) : 0); });
  LoadSystem(21, 256, 480, [](int x, int) { return x < 128 ? 250u : 0u; });
  MakeSystem(63, 256, 960, 1, 1);
  MakeSystem(64, 256, 960, 1, 1);
  // Both targets start filled with 99, so a 0 read later proves that the margin was written and
  // not just left alone.
  DDFill(&g_SystemSurface[63], 99);
  DDFill(&g_SystemSurface[64], 99);
  Scene().RebuildHudTiles();
  const PixelReader grid(&g_SystemSurface[63]);
  const PixelReader mirrored(&g_SystemSurface[64]);
  const struct {
    int j, r;
  } cases[] = {{0, 0}, {1, 0}, {7, 0}, {3, 5}, {6, 17}, {7, 29}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "cell " << c.j << "," << c.r);
    // A 16-pixel cell in a 32-pixel slot leaves (32 - 16) / 2 = 8 pixels on each side, so the
    // picture covers offsets 8 to 23. Cell (3, 5) has number 1 + 3 + 40 = 44 and its slot begins
    // at (96, 160), which puts its corners at (104, 168) and (119, 183).
    const int want = 1 + c.j + 8 * c.r;
    const int x = 32 * c.j, y = 32 * c.r;
    EXPECT_EQ(grid.PalNum(x + 8, y + 8), want);
    EXPECT_EQ(grid.PalNum(x + 23, y + 23), want);
    EXPECT_EQ(grid.PalNum(x + 7, y + 8), 0);
    EXPECT_EQ(grid.PalNum(x + 24, y + 23), 0);
    EXPECT_EQ(grid.PalNum(x + 8, y + 24), 0);
    EXPECT_EQ(mirrored.PalNum(x + 8, y + 8), 250);
    EXPECT_EQ(mirrored.PalNum(x + 4, y + 4), 0);
  }
  // The last pixel of the grid, in the margin of slot (7, 29), shows that clearing reaches the far
  // corner.
  EXPECT_EQ(grid.PalNum(255, 959), 0);
}

// Each background slot with a picture notes whether the picture exceeds 640 x 480: under
// DirectDraw from the file (a missing file counts as not), under Direct3D never (the note is left).
TEST_P(ResourcesTest, BackgroundSlotsNoteAPictureLargerThanTheScreen) {
  // Copies slots 55 to 62; the end pointer is one past the last slot.
  std::vector<SYSBITMAPDATA> saved(&g_SystemBitmap[55], &g_SystemBitmap[63]);
  struct Layer {
    const char* szFile;  // null: a colour fill
    int w, h;            // 0: no file written
    int bTooLarge;
  };
  // One pixel over in either direction is enough, and exactly 640 x 480 is not too large. The
  // colour fill and the three slots beyond the list have no picture.
  const std::vector<Layer> layers = {
      {"wide.bmp", 641, 1, 1}, {"tall.bmp", 1, 481, 1}, {"screen.bmp", 640, 480, 0},
      {"none.bmp", 0, 0, 0},   {nullptr, 0, 0, 0},
  };
  g_StageData.m_vBackgrounds.clear();
  for (const Layer& l : layers) {
    cBackgroundData& layer = g_StageData.m_vBackgrounds.emplace_back();
    if (!l.szFile) {
      layer.m_bColorFill = 1;
      continue;
    }
    layer.m_strFile = l.w > 0 ? Picture(l.szFile, l.w, l.h, Gradient) : temp_.Program(l.szFile);
  }
  // 7 is neither of the two results, so a slot still holding it was not written by the loader.
  for (int i = 55; i < 63; ++i) g_SystemBitmap[i].bTooLarge = 7;
  // A missing background file does not make the load fail.
  EXPECT_EQ(Scene().LoadBackgroundSurfaces(), 1);
  for (std::size_t j = 0; j < 8; ++j) {
    const bool bPicture = j < layers.size() && layers[j].szFile;
    const int nWant = bPicture && !IsD3D() ? layers[j].bTooLarge : 7;
    EXPECT_EQ(g_SystemBitmap[55 + j].bTooLarge, nWant) << "slot " << j;
  }
  std::copy(saved.begin(), saved.end(), &g_SystemBitmap[55]);
}

INSTANTIATE_TEST_SUITE_P(Modes, ResourcesTest, ::testing::ValuesIn(qmtest::kAllModes), qmtest::ModeName);

// A suite of its own, so that these tests can be instantiated for DirectDraw alone; they read
// lpDDS directly to ask whether a surface is lost.
class LostCollectionsTest : public ResourcesTest {};

TEST_P(LostCollectionsTest, TheFrameOutputRestoresTheStageCollectionsInTheirOrder) {
  const std::string chara = Picture("chara.bmp", 64, 32, Gradient);
  const std::string effect = Picture("effect.bmp", 64, 32, Gradient);
  const std::string sword = Picture("sword.bmp", 64, 32, Gradient);
  // Characters and effects need two entries to get any surface, since entry 0 is skipped; one
  // sword type is enough.
  g_Database.m_BmpCharaExc = {Bitmap(chara, 0, 1), Bitmap(chara, 0, 1)};
  cEffectInfo e;
  e.m_strFile = effect;
  g_Database.m_Effect = {e, e};
  cSwordType s;
  s.m_strFile = s.m_strFile2 = sword;
  g_Database.m_SwordType = {s};
  Scene().LoadStageBitmaps();
  Scene().LoadEffects();
  Scene().LoadSwords();
  cDDFrameOutput output;
  DDSurfaceVector menu;
  AddStageSurfaceCollections(output, menu);
  auto lost = [](const DDSURFACEDATA& sd) { return sd.lpDDS->lpDDSurface->IsLost() == plat::dd::DDERR_SURFACELOST; };

  // The effects' file is gone: the restore stops there, after the character bitmaps and before
  // the swords.
  std::filesystem::rename(temp_.Os("effect.bmp"), temp_.Os("effect.bak"));
  // The surfaces are lost while the effect file is away, so the restore can rebuild the characters
  // but must fail at the effects.
  plat::dd::fault::LoseSurfaces();
  EXPECT_FALSE(output.RestoreSurfaceLists());
  EXPECT_FALSE(lost(g_CharaSurfaces[0]));
  EXPECT_TRUE(lost(g_SwordSurfaces[0]));
  std::filesystem::rename(temp_.Os("effect.bak"), temp_.Os("effect.bmp"));
  EXPECT_TRUE(output.RestoreSurfaceLists());
  EXPECT_FALSE(lost(g_SwordSurfaces[0]));
  // IsLost alone would only prove that the memory is back; column 9 reading 9 + 1 = 10 proves that
  // the picture was loaded into it again.
  EXPECT_EQ(PalNumAt(&g_SwordSurfaces[0], 9, 0), 10) << "reloaded from its file";
}

// One surface in each of the six collections, each from a file of its own; with the file of one
// gone the restore stops at it: the collections before it are back, those after it still lost.
TEST_P(LostCollectionsTest, TheSixCollectionsAreRestoredInTheirOrder) {
  DDSurfaceVector menu;
  // Pairs a collection's file name with its single test surface. The pointer refers into a vector,
  // so nothing may be added to that vector while the list is in use.
  struct Collection {
    std::string name;
    DDSURFACEDATA* lpSD;
  };
  // The sequence of this list is the expected restore order, and the loop below compares positions
  // in it.
  const std::vector<Collection> order = {
      {"character", &g_CharaSurfaces.emplace_back()}, {"effect", &g_EffectSurfaces.emplace_back()},
      {"sword", &g_SwordSurfaces.emplace_back()},     {"picture", &g_PictureSurfaces.emplace_back()},
      {"menu", &menu.emplace_back()},                 {"message", &g_MessageSurfaces.emplace_back()},
  };
  for (const Collection& c : order) {
    const std::string file = Picture(c.name + ".bmp", 8, 8, Gradient);
    ASSERT_EQ(DDCreateSurfaceFromFile(c.lpSD, file.c_str(), 1, Bpp(), 0, 0, 0, 0, 0, 0, 0), 0) << c.name;
  }
  cDDFrameOutput output;
  AddStageSurfaceCollections(output, menu);
  auto lost = [](const DDSURFACEDATA* sd) { return sd->lpDDS->lpDDSurface->IsLost() == plat::dd::DDERR_SURFACELOST; };
  for (std::size_t k = 0; k < order.size(); ++k) {
    SCOPED_TRACE("the " + order[k].name + " file is gone");
    std::filesystem::rename(temp_.Os(order[k].name + ".bmp"), temp_.Os(order[k].name + ".bak"));
    plat::dd::fault::LoseSurfaces();
    EXPECT_FALSE(output.RestoreSurfaceLists());
    for (std::size_t i = 0; i < order.size(); ++i) {
      // The surface whose file is missing is left out, as the test makes no demand on its state
      // after the failed attempt. With k = 2, character and effect must be back while picture,
      // menu and message are still lost.
      if (i == k) continue;
      EXPECT_EQ(lost(order[i].lpSD), i > k) << order[i].name;
    }
    std::filesystem::rename(temp_.Os(order[k].name + ".bak"), temp_.Os(order[k].name + ".bmp"));
    // The full restore also resets the scene for the next round, which again starts with no
    // surface lost.
    EXPECT_TRUE(output.RestoreSurfaceLists());
  }
  // The menu vector is local to the test and is not handed to the scene, so its surface is
  // released here.
  DDReleaseSurfaceVector(menu);
}

INSTANTIATE_TEST_SUITE_P(DirectDraw, LostCollectionsTest, ::testing::Values(qmtest::kDD32), qmtest::ModeName);

// ---- Without a display (the headless driver's stage play).

TEST(StageResources, TheBackgroundSlotsTakeTheStagesPictureLayers) {
  std::vector<std::string> saved;
  for (int i = 55; i < 63; ++i) saved.push_back(g_SystemBitmap[i].szFileName);
  const cArray<cBackgroundData> savedLayers = g_StageData.m_vBackgrounds;
  cBackgroundData picture;
  picture.m_strFile = "bmp\\back.bmp";
  // The fill layer keeps a file name on purpose: the colour fill flag, not a blank name, must
  // decide that no picture is taken.
  cBackgroundData fill = picture;
  fill.m_bColorFill = 1;
  cBackgroundData second = picture;
  second.m_strFile = "bmp\\front.bmp";
  g_StageData.m_vBackgrounds = {picture, fill, second};
  {
    // The inner block ends the fixture's life before the globals are put back.
    StageFixture stage;
    EXPECT_EQ(stage.m_Scene.LoadStageResources(), 1) << "nothing to load while the display is closed";
    // A layer's position picks its slot, and a fill still uses one up: the second picture goes to
    // slot 57, not 56.
    const std::vector<std::string> want = {"bmp\\back.bmp", "", "bmp\\front.bmp", "", "", "", "", ""};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(g_SystemBitmap[55 + i].szFileName, want[static_cast<std::size_t>(i)]) << i;
    // Shrinking the list to one fill checks that file names left in slots 55 and 57 by the earlier
    // load do not linger.
    g_StageData.m_vBackgrounds = {fill};
    EXPECT_EQ(stage.m_Scene.LoadBackgroundSurfaces(), 1);
    EXPECT_EQ(g_SystemBitmap[55].szFileName, "");
    EXPECT_EQ(g_SystemBitmap[57].szFileName, "");
    EXPECT_TRUE(g_CharaSurfaces.empty());
  }
  g_StageData.m_vBackgrounds = savedLayers;
  for (int i = 55; i < 63; ++i) g_SystemBitmap[i].szFileName = saved[static_cast<std::size_t>(i - 55)];
}

}  // namespace
}  // namespace stagetest
