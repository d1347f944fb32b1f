// The whole stage picture in every display mode: a stage built in code with scenery in both
// layers, a character for each character-effect kind, pictures, an effect animation, messages,
// the status bar, a time limit and the caption, compared with golden frames; frozen draws that
// change the picture only where that is allowed; a lost display that gives back the same frame;
// a run of the same stage content recorded and replayed.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "data/database.h"
#include "data/progress_data.h"
#include "data/stage_data.h"
#include "data/system_data.h"
#include "dd/dd_blit.h"
#include "dd/dd_device.h"
#include "dd/dd_font.h"
#include "dd/dd_frame_output.h"
#include "dd/dd_restore.h"
#include "dd/dd_surface.h"
#include "dd/dd_system_bitmaps.h"
#include "dd/golden_image.h"
#include "dd/paint_fixture.h"
#include "objects/chara_effects.h"
#include "objects/effect.h"
#include "objects/message.h"
#include "objects/picture_param.h"
#include "objects/player.h"
#include "platform/gfx/soft3d.h"
#include "platform/gfx/softdd.h"
#include "stage/generated_stage.h"
#include "stage/recorded_run.h"
#include "stage/scene_test_support.h"
#include "stage/stage_draw_fixture.h"
#include "stage/stage_scene.h"
#include "stage/stage_surfaces.h"
#include "stage/state_hash.h"

namespace stagetest {
namespace {

using qmtest::PixelReader;
using qmtest::XrgbPicture;

// Palette numbers of the fixture's pictures.
constexpr int kBackTile = 1;     // the back background: 1 + x / 8 + 8 * (y / 8) over 64 x 48
constexpr int kFrontDot = 90;    // the front background: 4 x 4 dots every 64 pixels
constexpr int kBlockBase = 10;   // block n shows 10 + n
constexpr int kPictureBack = 70;
constexpr int kPictureFront = 71;
constexpr int kEffectCell0 = 60;
constexpr int kEffectCell1 = 61;
constexpr int kWindow = 7;
constexpr int kText = 241;
constexpr int kBox = 92;

// Map cells: cell (c, r) shows on screen at ((c - 10) x 32, (r - 10) x 32) with the view at 320.
constexpr int kView = 320;
constexpr int kCharaRow = 13;          // characters at screen y 96..127
// The 32-pixel characters stand 4 pixels apart: number i starts at screen x 16 + 36 * i, so the
// second covers 52 to 83.
constexpr int kCharaPitch = 36;
constexpr int kCharaLeft = 16;

// Character cell 0 in quarters 20 (top-left), 24, 25, 26; the other cells solid.
std::uint32_t SheetPixel(int x, int y) {
  // The four quarters differ, so a cell drawn mirrored or turned puts another number at a given
  // point.
  if (x < 32 && y < 32) {
    if (x < 16) return y < 16 ? 20u : 25u;
    return y < 16 ? 24u : 26u;
  }
  if (y < 32) return 21u;
  return x < 32 ? 22u : 23u;
}

// Accessory picture of the status bar: item icons, bar backgrounds and fills.
std::uint32_t AccessoryPixel(int x, int y) {
  // The bands are tested from the top down, and whatever matches none stays 0, the transparent
  // number. Point (70, 130) is in the second half, 6 pixels in, and gives 121; point (55, 130) is
  // past the 50 pixels of its bar and gives 0.
  if (y >= 32 && y < 48 && x < 80) return static_cast<std::uint32_t>(100 + x / 16);
  if (y >= 48 && y < 64 && x < 16) return 105u;  // the message icon
  const int side = x / 64;
  if (side > 1) return 0;
  if (y >= 128 && y < 144 && x % 64 < 50) return static_cast<std::uint32_t>(120 + side);
  if (y >= 144 && y < 160) return static_cast<std::uint32_t>(130 + side);
  if (y >= 160 && y < 176) return static_cast<std::uint32_t>(140 + side);
  return 0;
}

// One row of the table below: the five numbers are copied as they stand into m_nParam of a screen
// effect entry.
struct ScreenKind {
  const char* szName;
  int nKind;
  int p[5];
};

// Every screen-effect kind with parameters that keep it running for a second or more.
const std::vector<ScreenKind>& ScreenKinds() {
  // A row's index must equal its kind. The tests start effects by index, so index 6 has to stay
  // the wave, and the database entry of a row is its index plus one.
  static const std::vector<ScreenKind> kinds = {
      {"none", 0, {10, 0, 0, 0, 0}},        {"move", 1, {10, 0, 0, 640, 0}},
      {"shake_x", 2, {10, 4, 4, 0, 0}},     {"shake_y", 3, {10, 4, 4, 0, 0}},
      {"strips_x", 4, {10, 0, 640, 15, 0}}, {"strips_y", 5, {10, 0, 480, 20, 0}},
      {"wave_x", 6, {10, 0, 640, 4, 8}},    {"wave_y", 7, {10, 0, 480, 4, 10}},
      {"blink", 8, {10, 10, 0, 0, 0}},      {"rotate", 9, {10, 0, 1440, 0, 0}},
      {"circle", 10, {10, 640, 0, 8, 0}},   {"zoom", 11, {10, 640, 1280, 0, 0}},
      {"lens", 12, {10, 1500, 5, 0, 0}},    {"mosaic", 13, {10, 1, 60, 0, 0}},
  };
  return kinds;
}

// The fixture stage on an open display. Begin() (re)starts every run state, so that two runs of
// the same frames can be compared.
class StagePicture : public StageDrawTest {
 protected:
  // Each step builds on the one before. A failed ASSERT in a helper returns from the helper only,
  // hence the checks for a fatal failure between the calls.
  void SetUp() override {
    StageDrawTest::SetUp();
    if (HasFatalFailure()) return;
    savedPath_ = std::filesystem::current_path();
    // The sheets are written below the temporary folder and loaded without a path given here, so
    // that folder must be the working one before LoadSheets.
    std::filesystem::current_path(temp_.Path());
    LoadSheets();
    if (HasFatalFailure()) return;
    LoadSystemPictures();
    LoadHud();
    LoadDatabases();
    BuildWorld();
  }
  // Releases what this class made before the base class takes down its own part, then puts back
  // the tables copied at construction.
  void TearDown() override {
    Scene().m_Messages.clear();
    Scene().ClearMessageSurfaces();
    Scene().ClearPictures();
    DDReleaseSurface(&Scene().m_DarkSurface);
    DDReleaseSurface(&Scene().m_LightSurface);
    for (DDSURFACEDATA& s : g_EffectSurfaces) DDReleaseSurface(&s);
    g_EffectSurfaces.clear();
    for (int n : kSheets) {
      DDReleaseSurface(&g_SystemSurface[n]);
      // The partner links were set by SetSystemSurfacePartners; left in place, they would point to
      // surfaces that are already released.
      g_SystemSurface[n].lpPartner = nullptr;
    }
    for (int i = 0; i < 2; ++i) g_Font[i].Destroy();
    g_Database.m_Effect = savedEffects_;
    g_EffectPatterns = savedPatterns_;
    g_Database.m_ScrEffect = savedScr_;
    g_Database.m_ScrEffectRev = savedScrRev_;
    g_ScreenEffectParam = savedScrParam_;
    g_ScreenEffectParamRev = savedScrParamRev_;
    g_Players.clear();
    StageDrawTest::TearDown();
    // The saved path is empty when the base SetUp failed before it was read; there is then no
    // folder to go back to.
    if (!savedPath_.empty()) std::filesystem::current_path(savedPath_);
  }

  // ---- set-up

  void LoadSheets() {
    temp_.MakeFolder("bmp");
    // Paints a picture from a function of x and y and writes it as an indexed bitmap file below
    // the temporary folder.
    const auto file = [this](const char* szName, int w, int h, const qmtest::PixelFn& fn) {
      const std::vector<std::uint8_t> bytes = qmtest::IndexedBmp(w, h, fn);
      temp_.MakeFile(szName, std::string(bytes.begin(), bytes.end()));
    };
    file("bmp/Character1.bmp", 64, 64, SheetPixel);
    file("bmp/Item.bmp", 128, 64, [](int x, int) { return x < 32 ? 30u : 31u; });
    file("bmp/Item_Mini.bmp", 32, 32, [](int, int) { return 32u; });
    file("bmp/Shot.bmp", 64, 32, [](int x, int y) { return y >= 16 ? 43u : x < 16 ? 40u : x < 32 ? 41u : 42u; });
    ASSERT_TRUE(DDLoadSurfaces(g_SystemSurface, kSheets, static_cast<int>(std::size(kSheets))));
    // The partners are set after the load, and again after each later load of the same sheets.
    SetSystemSurfacePartners();
  }

  // Scenery, status and message-window pictures (loaded again after a DirectDraw loss).
  void LoadSystemPictures() {
    LoadSystem(2, 64, 480, [](int x, int y) { return static_cast<std::uint32_t>(kBlockBase + 15 * (x / 32) + y / 32); });
    LoadSystem(55, 64, 48,
               [](int x, int y) { return static_cast<std::uint32_t>(kBackTile + x / 8 + 8 * (y / 8)); }, 0);
    // Outside the small dots this picture is 0, so the back layer can be seen through the front
    // one.
    LoadSystem(56, 64, 64, [](int x, int y) { return x < 4 && y < 4 ? static_cast<std::uint32_t>(kFrontDot) : 0u; });
    LoadSystem(46, 640, 20, [](int, int) { return static_cast<std::uint32_t>(kWindow); }, 0);
    LoadSystem(49, 256, 176, AccessoryPixel);
    LoadSystem(51, 320, 192, [](int x, int y) { return y >= 160 ? static_cast<std::uint32_t>(150 + x / 32) : 0u; });
    LoadSystem(47, 64, 48, [](int, int) { return static_cast<std::uint32_t>(kBox); }, 0);
    LoadSystem(48, 32, 16, [](int, int) { return 77u; });
  }

  void LoadHud() {
    // The second font keeps the addresses of these two surfaces. They are slots of a global array,
    // so loading the pictures again fills the same slots and the font need not be made anew.
    DDSURFACEDATA* box = &g_SystemSurface[47];
    DDSURFACEDATA* glyphs = &g_SystemSurface[48];
    g_Font[0].Create(g_FontData[1].szFace, 0, 16, 16, 16, kText, nullptr, 0, 0, nullptr);
    g_Font[1].Create(g_FontData[1].szFace, 0, 16, 16, 16, kText, box, 1, 240, glyphs);
    g_SystemData.m_Words.assign(28, "");
    g_SystemData.m_Words.At(26) = "START FILE";
    g_SystemData.m_StatusItems.assign(5, cStatusItem{});
    for (int i = 0; i < 5; ++i) {
      cStatusItem& item = g_SystemData.m_StatusItems.At(i);
      item.m_bShow = 1;
      // Item 3 is the odd one out: it shows the label SP in place of an icon, so both ways to mark
      // an item are in the frame.
      item.m_bIcon = i != 3;
      item.m_strLabel = i == 3 ? "SP" : "";
      item.m_nDigits = i >= 2 && i <= 3 ? 9 : 4;
    }
    g_StageData.m_bShowStatus = 1;
    g_bStartFilePlay = 1;
    g_LiveProgress.m_nLives = 3;
    g_LiveProgress.m_nScore = 4321;
    g_LiveProgress.m_nStageScore = 210;
  }

  void LoadDatabases() {
    // Effect 1: 32 x 32, cells 0 and 1 for a tenth each.
    g_Database.m_Effect.assign(2, cEffectInfo());
    cEffectInfo& effect = g_Database.m_Effect.At(1);
    effect.m_Parts.assign(2, cEffectPart());
    for (int i = 0; i < 2; ++i) {
      effect.m_Parts.At(i).m_nCell = i;
      effect.m_Parts.At(i).m_nTime = 5;
    }
    // The tables are worked out from the entries, so the parts must be complete before this call;
    // later changes to them would need another one.
    g_Database.BuildEffectTables(g_EffectPatterns);
    const std::string path = WriteFile("effect.bmp", qmtest::IndexedBmp(64, 32, [](int x, int) {
      return static_cast<std::uint32_t>(x < 32 ? kEffectCell0 : kEffectCell1);
    }));
    ASSERT_EQ(DDCreateSurfaceFromFile(&g_EffectSurfaces.emplace_back(), path.c_str(), 1, Bpp(), 0, 0, 0, 0, 0, 0, 0), 0);
    // Screen effect n + 1 of kind n.
    g_Database.m_ScrEffect.assign(ScreenKinds().size() + 1, cScrEffectInfo{});
    for (std::size_t i = 0; i < ScreenKinds().size(); ++i) {
      cScrEffectInfo& info = g_Database.m_ScrEffect.At(i + 1);
      info.m_nKind = ScreenKinds()[i].nKind;
      for (int p = 0; p < 5; ++p) info.m_nParam[p] = ScreenKinds()[i].p[p];
    }
    g_Database.m_ScrEffectRev = g_Database.m_ScrEffect;
    g_Database.BuildScrEffectTables(g_ScreenEffectParam, g_ScreenEffectParamRev);
    // Character effect of each kind with its default parameters.
    for (int nKind = 0; nKind < kCharaEffectKinds; ++nKind) {
      // The runs keep a pointer to their entry. A deque does not move its elements when it grows
      // at the end, so these addresses hold.
      cCharaEffectInfo& info = charaEffects_.emplace_back();
      info.m_nKind = nKind;
      for (int p = 0; p < 5; ++p) info.m_nParam[p] = CharaEffectParamDefault(nKind, p);
    }
  }

  void BuildWorld() {
    // Kept so that Begin can undo a screen colour set between two runs of the same test.
    initialColour_ = Scene().m_ScreenColor;
    Scene().m_AxisX.m_dPos = kView;
    Scene().m_AxisY.m_dPos = kView;
    // Blocks: a back floor under the characters, a back block behind the first and a front block
    // over the second.
    for (int c = 10; c < 30; ++c) stage_->Cell(c, kCharaRow + 1).m_nGraphicNumber = 1;
    // This block covers screen x 0 to 31 and the first character starts at 16, so the block's left
    // half stays in view and its right half is covered.
    stage_->Cell(10, kCharaRow).m_nGraphicNumber = 3;
    // Cell 12 covers screen x 64 to 95 and so hides the second character from 64 to 83, leaving 52
    // to 63 in view.
    stage_->Cell(12, kCharaRow).m_nGraphicNumber = 17;
    stage_->Cell(12, kCharaRow).m_nFront = 1;
    for (int i = 0; i < kCharaEffectKinds; ++i) {
      cChara& chara = stage_->AddChara(kView + kCharaLeft + kCharaPitch * i, kView + (kCharaRow - 10) * 32, 32, 32);
      chara.m_Data.m_nGraphicKind = 1;
      chara.m_nBaseCellW = chara.m_nBaseCellH = 32;
      chara.m_nCellW = chara.m_nCellH = 32;
      // These tests only draw and run no step of play, so the flags that let a character be drawn
      // are set by hand.
      chara.m_bOnScreen = 1;
      chara.m_bActive = 1;
      charas_.push_back(&chara);
    }
    // On screen the player's box starts at (560, 340); the darkness test takes its centre from
    // these numbers.
    player_ = &stage_->AddPlayer(kView + 560, kView + 340);
    player_->m_nHP = 10;
    player_->m_Data.m_nMaxHP = 30;
    player_->m_nSP = 40;
    player_->m_Data.m_nMaxSP = 50;
    // The pictures overlap: the back one covers 400 to 447 by 300 to 331, the front one starts at
    // (430, 316). Point (440, 330) is in both and shows which was drawn last.
    for (const auto& [nLayer, nColour, x, y] : {std::tuple{0, kPictureBack, 400, 300}, {1, kPictureFront, 430, 316}}) {
      const std::string path = WriteFile("pic" + std::to_string(nLayer) + ".bmp",
                                         qmtest::IndexedBmp(48, 32, [c = nColour](int, int) {
                                           return static_cast<std::uint32_t>(c);
                                         }));
      ASSERT_EQ(DDCreateSurfaceFromFile(&g_PictureSurfaces.emplace_back(), path.c_str(), 1, Bpp(), 0, 0, 0, 0, 0, 0, 0),
                0);
      // Surface, bitmap name and picture parameters are added in one pass, because the three lists
      // are matched by position.
      g_PictureBitmaps.emplace_back().szFileName = path;
      // The picture is shown until the stage ends, so Begin does not have to add it again for a
      // second run.
      Scene().m_Pictures.emplace_back(nLayer, kView + x, kView + y, 48, 32, nLayer, 100, MESSAGE_UNTIL_END, 0, 0);
    }
  }

  // The run state from the start: background offsets, the effect, the messages, no character or
  // screen effect, the normal screen colour.
  void Begin(int bFrontAutoScroll = 1) {
    cBackgroundData back;
    // This layer follows the view at half speed. The view stays at the margin, so the layer does
    // not move in these tests.
    back.m_dSpeedX = back.m_dSpeedY = 0.5;
    cBackgroundData front;
    front.m_nLayer = 1;
    front.m_bAutoX = bFrontAutoScroll;
    // The front layer moves by 1.5 pixels with each draw when it scrolls by itself. Two frames can
    // therefore be compared only after the same number of draws.
    front.m_dSpeedX = 1.5;
    front.m_dSpeedY = 0;
    g_StageData.m_vBackgrounds = {back, front};
    Scene().m_bNoTimeLimit = 0;
    Scene().m_nTimeLimit = 90 * 60;
    Scene().m_nState = STAGE_PLAY;
    Scene().m_Effects.clear();
    Scene().m_Effects.emplace_back(1, kView + 200, kView + 300, 32, 32, 0);
    Scene().m_Messages.clear();
    Scene().ClearMessageSurfaces();
    Scene().m_Messages.emplace_back(MESSAGE_TEXT, "AB", 0, 0, 0, MESSAGE_POS_CENTRE, 0, 0, 0, 0, 0, MESSAGE_UNTIL_END,
                                    0, 0, 0, 1, 0);
    // This message and the next follow a character by its serial, so the characters must exist
    // before Begin is called.
    Scene().m_Messages.emplace_back(MESSAGE_POPUP, "", 1, 0, 0, MESSAGE_POS_ABOVE, 0, 0, 0, 0, 0, MESSAGE_TIMED, 600,
                                    0, charas_[5]->m_nSerial, 1, 0);
    Scene().m_Messages.emplace_back(MESSAGE_ICON, "", 0, 0, 0, MESSAGE_POS_ABOVE, 0, 0, 0, 0, 0, MESSAGE_TIMED, 600, 0,
                                    charas_[9]->m_nSerial, 1, 0);
    // Clears the runs left by an earlier pass; StartCharaEffects and StartScreenEffect must
    // therefore come after Begin.
    for (cChara* chara : charas_) chara->m_CharaEffect = cEffectRun{};
    Scene().m_ScreenEffect = cScreenEffectRun{};
    Scene().m_ScreenColor = initialColour_;
  }

  void StartCharaEffects() {
    // Character i gets kind i. The parameters are filled as a database load would need them and
    // copied into the run, then the run is given a number and its entry, since it is started here
    // without a table lookup.
    for (int i = 0; i < kCharaEffectKinds; ++i) {
      CHARAEFFECTPARAM entry;
      FillCharaEffectParam(entry, 1, charaEffects_[static_cast<std::size_t>(i)], 0);
      cEffectRun& run = charas_[static_cast<std::size_t>(i)]->m_CharaEffect;
      run.CopyParams(entry);
      run.nId = 1;
      run.pInfo = &charaEffects_[static_cast<std::size_t>(i)];
    }
  }
  void StartScreenEffect(std::size_t nKindIndex) {
    // The index counts from 0 but database entries from 1, so index 6 starts entry 7.
    Scene().m_ScreenEffect.StartScreenEffect(static_cast<short>(nKindIndex + 1), 0, 1);
  }

  void PlayFrames(int n) {
    // Draws as in play, without a step of the game: positions stay as they are, while whatever
    // counts in the drawing itself moves on.
    for (int i = 0; i < n; ++i) Scene().Draw(1, 0, 0, 1);
  }
  // The frame as shown: while a screen effect runs, Direct3D draws into the virtual back buffer.
  static XrgbPicture Frame() {
    DDSURFACEDATA* lpShown = &BackBuffer;
    DDRedirectBackBuffer(&lpShown);
    return qmtest::SurfacePicture(lpShown, 640, 480);
  }
  // Each display mode has its own golden file, told apart by the mode's name at the end.
  std::string Golden(const char* szCase) const { return std::string(szCase) + "_" + GetParam().name; }

  static constexpr int kSheets[] = {4, 5, 20, 21, 22, 23, 38, 39, 40, 41, 42, 67, 68};
  // Addresses of characters held in the global list, in the order of the effect kinds; valid as
  // long as that list is not cleared.
  std::vector<cChara*> charas_;
  cPlayer* player_ = nullptr;
  std::deque<cCharaEffectInfo> charaEffects_;
  SavedGlobals saved_;

 private:
  std::filesystem::path savedPath_;
  SCREENCOLOR initialColour_;
  // These copies are taken when the fixture is constructed, before SetUp changes the tables, and
  // TearDown writes them back.
  cArray<cEffectInfo> savedEffects_ = g_Database.m_Effect;
  cArray<ANIMPATTERN> savedPatterns_ = g_EffectPatterns;
  cArray<cScrEffectInfo> savedScr_ = g_Database.m_ScrEffect, savedScrRev_ = g_Database.m_ScrEffectRev;
  cArray<SCREENEFFECTPARAM> savedScrParam_ = g_ScreenEffectParam, savedScrParamRev_ = g_ScreenEffectParamRev;
};

// Every fourth pixel of each picture, as tiles of 160 x 120 four to a row.
XrgbPicture Montage(const std::vector<XrgbPicture>& frames) {
  XrgbPicture out;
  out.nWidth = 640;
  // Rounds up to whole rows: 14 frames make (14 + 3) / 4 = 4 rows, 480 pixels high. Tiles without
  // a frame stay black.
  out.nHeight = 120 * static_cast<int>((frames.size() + 3) / 4);
  out.pixels.assign(static_cast<std::size_t>(out.nWidth) * static_cast<std::size_t>(out.nHeight), 0);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const int ox = static_cast<int>(i % 4) * 160;
    const int oy = static_cast<int>(i / 4) * 120;
    for (int y = 0; y < 120; ++y) {
      for (int x = 0; x < 160; ++x) {
        // Tile pixel (x, y) is frame pixel (4 x, 4 y), so the last one read is (636, 476). The
        // frames must be at least that large.
        out.pixels[static_cast<std::size_t>((oy + y) * out.nWidth + ox + x)] =
            frames[i].pixels[static_cast<std::size_t>(4 * y * frames[i].nWidth + 4 * x)];
      }
    }
  }
  return out;
}

// ---- Golden frames

TEST_P(StagePicture, ThePlainFrame) {
  Begin();
  PlayFrames(2);
  {
    // The back buffer is read directly here. That works because no screen effect runs; with one,
    // Direct3D would draw elsewhere, as Frame takes into account.
    const PixelReader px(&BackBuffer);
    EXPECT_EQ(px.PalNum(8, 110), kBlockBase + 3);    // the back block beside the first character
    EXPECT_EQ(px.PalNum(20, 100), 20);               // the first character over the back block
    EXPECT_EQ(px.PalNum(70, 110), kBlockBase + 17);  // the front block over the second character
    EXPECT_EQ(px.PalNum(56, 100), 20);               // the second character left of it
    EXPECT_EQ(px.PalNum(8, 136), kBlockBase + 1);    // the floor
    EXPECT_EQ(px.PalNum(410, 305), kPictureBack);    // the back picture
    EXPECT_EQ(px.PalNum(440, 330), kPictureFront);   // the front picture over it
    EXPECT_EQ(px.PalNum(210, 310), kEffectCell0);    // the effect's first cell
    EXPECT_EQ(px.PalNum(0, 10), kWindow);            // the status bar over the scenery
    EXPECT_NE(px.PalNum(300, 470), 16);              // the caption
  }
  EXPECT_TRUE(qmtest::MatchesGolden("stage", Golden("plain"), Frame()));
}

TEST_P(StagePicture, EveryCharacterEffectMidRun) {
  // Begin comes first because it resets the runs that the next line starts.
  Begin();
  StartCharaEffects();
  PlayFrames(12);
  {
    const PixelReader px(&BackBuffer);
    EXPECT_EQ(px.PalNum(kCharaLeft + 4, 100), 20) << "no effect: the plain cell";
  }
  EXPECT_TRUE(qmtest::MatchesGolden("stage", Golden("chara_effects"), Frame()));
}

TEST_P(StagePicture, EveryScreenEffectKindMidRun) {
  std::vector<XrgbPicture> frames;
  for (std::size_t i = 0; i < ScreenKinds().size(); ++i) {
    SCOPED_TRACE(ScreenKinds()[i].szName);
    Begin();
    StartScreenEffect(i);
    PlayFrames(20);
    // An effect that had already ended would leave a plain frame in the montage, which this check
    // rules out before the picture is kept.
    EXPECT_EQ(Scene().m_ScreenEffect.nId, static_cast<int>(i + 1)) << "still running";
    frames.push_back(Frame());
  }
  // The effect without a picture change shows the plain frame.
  Begin();
  // The same 20 draws as above, so the front layer and the animation stand at the same point and
  // the frames can match pixel for pixel.
  PlayFrames(20);
  EXPECT_TRUE(frames[0].pixels == Frame().pixels);
  EXPECT_TRUE(qmtest::MatchesGolden("stage", Golden("screen_effects"), Montage(frames)));
}

TEST_P(StagePicture, TheDarknessAroundThePlayer) {
  Begin();
  player_->m_nSight = 64;
  player_->m_Data.m_nSightShape = 1;
  // The sight and its shape are read when the darkness is made, so both are set before this call.
  Scene().CreateDarkness();
  PlayFrames(2);
  {
    const PixelReader px(&BackBuffer);
    // The middle of the 16 x 24 player at (560, 340): (568, 352). The hole reaches 64 pixels from
    // there, so x = 502 is dark and x = 520 is lit.
    const int cx = 560 + 8;
    const int cy = 340 + 12;
    EXPECT_EQ(px.PalNum(8, 136), 16) << "the floor is in the dark";
    EXPECT_EQ(px.PalNum(cx - 64 - 2, cy), 16) << "outside the rim";
    EXPECT_NE(px.PalNum(cx - 48, cy), 16) << "inside the rim";
    EXPECT_EQ(px.PalNum(0, 10), kWindow) << "the status bar over the darkness";
  }
  EXPECT_TRUE(qmtest::MatchesGolden("stage", Golden("darkness"), Frame()));
}

TEST_P(StagePicture, ThePauseHidesAllButTheBackgrounds) {
  Begin();
  PlayFrames(2);
  g_SystemData.m_bPauseFrontLayer = 1;
  // Set after the played frames, since Begin puts the state back to play. The draw that follows is
  // a frozen one.
  Scene().m_nState = STAGE_PAUSE;
  Scene().Draw(0, 1, 0, 1);
  {
    const PixelReader px(&BackBuffer);
    // The points are those of the plain frame, where they show a character, a block, the status
    // bar and a picture.
    EXPECT_NE(px.PalNum(20, 100), 20) << "no character";
    EXPECT_NE(px.PalNum(8, 136), kBlockBase + 1) << "no block";
    EXPECT_NE(px.PalNum(0, 10), kWindow) << "no status";
    EXPECT_NE(px.PalNum(410, 305), kPictureBack) << "no picture";
  }
  EXPECT_TRUE(qmtest::MatchesGolden("stage", Golden("pause_hidden"), Frame()));
}

// At 8 bits the screen colour is in the working palette, which the shown frame goes through.
XrgbPicture ShownFrame(const XrgbPicture& frame) {
  // In the other modes the frame is returned unchanged, because no palette stands between it and
  // the screen.
  if (DDIsD3D() || g_DDState.nBpp != 8) return frame;
  XrgbPicture out = frame;
  const PixelReader px(&BackBuffer);
  for (int y = 0; y < frame.nHeight; ++y) {
    for (int x = 0; x < frame.nWidth; ++x) {
      // Takes the palette number from the back buffer and packs the working palette's colour as
      // red, green, blue: pure red becomes 0xFF0000. The back buffer must still hold the frame
      // that was passed in.
      const plat::PALETTEENTRY& e = g_PaletteWork[px.Raw(x, y) & 0xFF];
      out.pixels[static_cast<std::size_t>(y * frame.nWidth + x)] =
          (std::uint32_t{e.peRed} << 16) | (std::uint32_t{e.peGreen} << 8) | e.peBlue;
    }
  }
  return out;
}

TEST_P(StagePicture, AScreenColourMidChange) {
  Begin();
  PlayFrames(30);
  // Drawn as often as the tinted frame, so scrolling and animation are equal and the screen colour
  // is the one difference.
  const XrgbPicture plain = ShownFrame(Frame());
  Begin();
  Scene().SetScreenColor(0, 0, 255, 60, 0, 10, 0, 0);
  // Thirty draws of a change set to 60 stop it in the middle.
  PlayFrames(30);
  const XrgbPicture tinted = ShownFrame(Frame());
  if (Bpp() == 8) {
    EXPECT_TRUE(tinted.pixels != plain.pixels) << "half way to the colour";
  }
  EXPECT_TRUE(qmtest::MatchesGolden("stage", Golden("screen_colour"), tinted));
}

// ---- Frozen draws

struct FrozenRow {
  // One case: how the freeze comes about, what is allowed to run during it, and whether the
  // picture may then change.
  const char* szName;
  int bSubLoop;         // a sub-loop's draw (else the pause screen's)
  int bAutoScroll;      // the front background scrolls by itself
  int bEffectRuns;      // the effect runs while frozen
  int bWaitingMessage;  // a timed message that counts in frozen draws
  int bWaitingPicture;  // a timed picture that does
  bool bPictureChanges;
};

// Plays a few frames, notes the stage state and the effect runs, then draws 31 times frozen. State
// and runs must be unchanged in every row, while the picture may differ between the first and the
// last frozen draw only where the row lets something run.
TEST_P(StagePicture, FrozenDrawsChangeOnlyWhatRunsWhileFrozen) {
  const std::vector<FrozenRow> rows = {
      {"pause, nothing runs while frozen", 0, 0, 0, 0, 0, false},
      {"sub-loop, nothing runs while frozen", 1, 0, 0, 0, 0, false},
      {"auto-scroll", 0, 1, 0, 0, 0, true},
      {"an effect run while frozen", 1, 0, 1, 0, 0, true},
      {"a waiting message", 0, 0, 0, 1, 0, true},
      {"a waiting picture", 1, 0, 0, 0, 1, true},
  };
  g_SystemData.m_bPauseFrontLayer = 0;
  for (const FrozenRow& row : rows) {
    SCOPED_TRACE(row.szName);
    Begin(row.bAutoScroll);
    StartCharaEffects();
    StartScreenEffect(6);  // the wave: its phase must hold too
    Scene().m_Effects.front().m_bRunWhileFrozen = row.bEffectRuns;
    if (row.bWaitingMessage) {
      // Time 5 is less than the 31 frozen draws, so the message ends within them and the count of
      // messages drops by one.
      Scene().m_Messages.emplace_back(MESSAGE_ICON, "", 0, 0, 0, MESSAGE_POS_SCREEN_CELL, 2, 8, 0, 0, 0,
                                      MESSAGE_TIMED, 5, 1, 0, 1, 0);
    }
    if (row.bWaitingPicture) {
      // Turns the front picture into a timed one. It is removed during this row and Begin does not
      // bring it back, so the row stands last.
      Scene().m_Pictures.back().m_nDisplayMode = MESSAGE_TIMED;
      Scene().m_Pictures.back().m_nTime = 5;
      Scene().m_Pictures.back().m_bWait = 1;
    }
    PlayFrames(3);
    if (!row.bSubLoop) Scene().m_nState = STAGE_PAUSE;
    Scene().m_bKeepDeadCharas = row.bSubLoop;
    // Counted after the played frames, so that only what ends while frozen makes a difference.
    const std::size_t nMessages = Scene().m_Messages.size();
    const std::size_t nPictures = Scene().m_Pictures.size();
    const cStateRecord before = RecordStageState(Scene());
    const std::vector<cEffectRun> charaRuns = [this] {
      // Copies the runs by value; the characters themselves go on being drawn and would change
      // with them.
      std::vector<cEffectRun> runs;
      for (const cChara* c : charas_) runs.push_back(c->m_CharaEffect);
      return runs;
    }();
    const cScreenEffectRun screenRun = Scene().m_ScreenEffect;
    // The first frozen draw is the reference, not the last played one, because entering the freeze
    // may change the picture by itself.
    Scene().Draw(0, 1, 0, 1);
    const XrgbPicture first = Frame();
    // With automatic scrolling these draws move the front layer by 30 * 1.5 = 45 pixels. The dots
    // repeat every 64, so the picture cannot come out the same by chance.
    for (int i = 0; i < 30; ++i) Scene().Draw(0, 1, 0, 1);
    EXPECT_EQ(Scene().m_Messages.size(), nMessages - static_cast<std::size_t>(row.bWaitingMessage));
    EXPECT_EQ(Scene().m_Pictures.size(), nPictures - static_cast<std::size_t>(row.bWaitingPicture));
    // An empty text means that no field differs; otherwise the text names the first one that does.
    EXPECT_EQ(FirstDifferentField(before, RecordStageState(Scene())), "");
    for (std::size_t i = 0; i < charas_.size(); ++i) {
      EXPECT_EQ(charas_[i]->m_CharaEffect.dCurrent, charaRuns[i].dCurrent) << i;
      EXPECT_EQ(charas_[i]->m_CharaEffect.nFrames, charaRuns[i].nFrames) << i;
    }
    EXPECT_EQ(Scene().m_ScreenEffect.dCurrent, screenRun.dCurrent);
    EXPECT_EQ(Scene().m_ScreenEffect.nCounter, screenRun.nCounter);
    EXPECT_EQ(Frame().pixels != first.pixels, row.bPictureChanges);
    // Begin does not reset this flag, so it is cleared here for the next row.
    Scene().m_bKeepDeadCharas = 0;
  }
}

// ---- A lost display

TEST_P(StagePicture, ALostDisplayGivesBackTheUndisturbedFrame) {
  // The message, picture and effect surfaces live in lists that grow and shrink, so they are
  // registered as lists and restored through this object.
  cDDFrameOutput output;
  output.AddSurfaceCollection(g_MessageSurfaces);
  output.AddSurfaceCollection(g_PictureSurfaces);
  output.AddSurfaceCollection(g_EffectSurfaces);
  constexpr int kFrames = 8;
  Begin();
  StartScreenEffect(6);
  PlayFrames(kFrames);
  const XrgbPicture undisturbed = Frame();

  Begin();
  StartScreenEffect(6);
  // One frame fewer than before. The last is drawn after the loss, so both runs have the same
  // number of draws and the wave is at the same phase.
  PlayFrames(kFrames - 1);
  if (IsD3D()) {
    plat::d3d::fault::LoseDevice();
    EXPECT_EQ(DDPresent(), 0);
    ASSERT_EQ(DDRestoreSurface(), 1);
  } else {
    // DirectDraw loses the surfaces, not the device. DDRestore has to succeed before the
    // registered lists are restored.
    plat::dd::fault::LoseSurfaces();
    ASSERT_TRUE(DDRestore());
    ASSERT_TRUE(output.RestoreSurfaceLists());
    // The fixture's system pictures come back empty here: they are loaded again, so that what is
    // compared is the stage's own redrawing (message texts, work surfaces, the effect).
    for (int n : kSheets) DDReleaseSurface(&g_SystemSurface[n]);
    ASSERT_TRUE(DDLoadSurfaces(g_SystemSurface, kSheets, static_cast<int>(std::size(kSheets))));
    // Loading the sheets again does not link them, so the partners are set as in LoadSheets.
    SetSystemSurfacePartners();
    LoadSystemPictures();
  }
  PlayFrames(1);
  const XrgbPicture after = Frame();
  // The loop below reads both pictures up to the size of one, so the sizes must agree first.
  ASSERT_EQ(after.pixels.size(), undisturbed.pixels.size());
  std::size_t nFirst = 0;
  while (nFirst < after.pixels.size() && after.pixels[nFirst] == undisturbed.pixels[nFirst]) ++nFirst;
  // The index is turned back into a point of the 640-pixel-wide frame: 1285 is (5, 2).
  EXPECT_EQ(nFirst, after.pixels.size()) << "first difference at (" << nFirst % 640 << ", " << nFirst / 640 << ")";
}

INSTANTIATE_TEST_SUITE_P(Modes, StagePicture, ::testing::ValuesIn(qmtest::kAllModes), qmtest::ModeName);

// ---- The same content recorded and replayed

// Starts, at fixed play frames, a character effect of each kind on the stage's characters, each
// screen-effect kind in turn and timed popups, and keeps a hash of those run states per frame.
class EffectScript {
 public:
  // Builds one entry for each kind with its default parameters. The characters' runs point to
  // these entries, so the script must outlive the run that it drives.
  EffectScript() {
    for (int nKind = 0; nKind < kCharaEffectKinds; ++nKind) {
      cCharaEffectInfo& info = m_Infos.emplace_back();
      info.m_nKind = nKind;
      for (int p = 0; p < 5; ++p) info.m_nParam[p] = CharaEffectParamDefault(nKind, p);
    }
  }
  // Puts back the tables as they were when the script was constructed.
  ~EffectScript() {
    g_Database.m_ScrEffect = m_SavedScr;
    g_Database.m_ScrEffectRev = m_SavedScrRev;
    g_ScreenEffectParam = m_SavedParam;
    g_ScreenEffectParamRev = m_SavedParamRev;
  }
  // A copy would write the saved tables back a second time, and the runs would still point into
  // the first object's entries. For this reason the test hands the script over by reference.
  EffectScript(const EffectScript&) = delete;
  EffectScript& operator=(const EffectScript&) = delete;

  std::vector<std::uint64_t> m_Hashes;

  // Called with the driver during a run. It depends on nothing but the frame number and the stage
  // itself, so a replay that reaches the same states starts the same effects at the same frames.
  void operator()(cHeadlessDriver& driver) {
    cStageScene& scene = driver.Scene();
    const int nFrame = driver.PlayFrames();
    if (nFrame == 1) {
      scene.m_ScreenEffect = cScreenEffectRun{};  // it would point into the tables replaced here
      UseScreenEffects();
    }
    // True at frames 5, 25, 45 and so on.
    if (nFrame % 20 == 5) {
      std::size_t i = 0;
      for (cChara& chara : g_Charas) {
        // The frame number shifts the choice, so a character gets another entry from round to
        // round: at frame 25 the third character takes entry 27 modulo the number of kinds.
        cCharaEffectInfo& info = m_Infos[(i++ + static_cast<std::size_t>(nFrame)) % m_Infos.size()];
        CHARAEFFECTPARAM entry;
        FillCharaEffectParam(entry, 1, info, 0);
        chara.m_CharaEffect.CopyParams(entry);
        chara.m_CharaEffect.nId = 1;
        chara.m_CharaEffect.pInfo = &info;
      }
      // Without a character there is no serial to attach the popup to, and front() on an empty
      // list is undefined.
      if (!g_Charas.empty()) {
        scene.m_Messages.emplace_back(MESSAGE_ICON, "", 0, 0, 0, MESSAGE_POS_ABOVE, 0, 0, 0, 0, 0, MESSAGE_TIMED, 30,
                                      0, g_Charas.front().m_nSerial, 1, 0);
      }
    }
    // Frame 15 starts kind 1, frame 30 kind 2, and frame 210 wraps to kind 0, since 14 % 14 = 0.
    if (nFrame % 15 == 0) {
      const int nKind = (nFrame / 15) % static_cast<int>(ScreenKinds().size());
      scene.m_ScreenEffect.StartScreenEffect(static_cast<short>(nKind + 1), nKind % 3, 0);
    }
    // Comes after the starts above, so the hash of a frame already includes what began in it.
    if (nFrame == m_nLastFrame) return;  // one hash per play frame
    m_nLastFrame = nFrame;
    // Holds numbers and counts but no pointers, as addresses may differ between two runs that are
    // otherwise equal.
    cStateRecord record;
    record.AddInt("frame", nFrame);
    record.AddInt("screen.id", scene.m_ScreenEffect.nId);
    record.AddDouble("screen.current", scene.m_ScreenEffect.dCurrent);
    record.AddInt("screen.counter", scene.m_ScreenEffect.nCounter);
    record.AddInt("messages", static_cast<std::int64_t>(scene.m_Messages.size()));
    for (const cChara& chara : g_Charas) {
      record.AddInt("chara.effect", chara.m_CharaEffect.nId);
      record.AddDouble("chara.current", chara.m_CharaEffect.dCurrent);
    }
    m_Hashes.push_back(record.Hash());
  }

 private:
  static void UseScreenEffects() {
    g_Database.m_ScrEffect.assign(ScreenKinds().size() + 1, cScrEffectInfo{});
    for (std::size_t i = 0; i < ScreenKinds().size(); ++i) {
      cScrEffectInfo& info = g_Database.m_ScrEffect.At(i + 1);
      info.m_nKind = ScreenKinds()[i].nKind;
      for (int p = 0; p < 5; ++p) info.m_nParam[p] = ScreenKinds()[i].p[p];
    }
    g_Database.m_ScrEffectRev = g_Database.m_ScrEffect;
    // The entries must be complete by now, as the parameter tables are built from them.
    g_Database.BuildScrEffectTables(g_ScreenEffectParam, g_ScreenEffectParamRev);
  }

  std::deque<cCharaEffectInfo> m_Infos;
  // Starts below any frame number, so frame 0 is hashed as well.
  int m_nLastFrame = -1;
  cArray<cScrEffectInfo> m_SavedScr = g_Database.m_ScrEffect, m_SavedScrRev = g_Database.m_ScrEffectRev;
  cArray<SCREENEFFECTPARAM> m_SavedParam = g_ScreenEffectParam, m_SavedParamRev = g_ScreenEffectParamRev;
};

TEST(StagePictureReplay, TheRecordedRunReplaysWithTheSameFrames) {
  SavedGlobals saved;
  TempDir dir;
  constexpr int kFrames = 240;
  std::vector<cInputWords> words;
  for (int i = 0; i < kFrames; ++i) {
    // The first word is 2 for 60 frames and then 1 for 30, over and over; the second is 1 on every
    // fortieth frame and 0 otherwise.
    words.push_back(cInputWords{static_cast<std::uint16_t>(i % 90 < 60 ? 2 : 1), static_cast<std::uint16_t>(i % 40 == 0 ? 1 : 0)});
  }
  EffectScript recordScript;
  const RunResult recorded = RecordRun(MakeGeneratedStage({}), words, kFrames, dir.File("run.rpl"), 0,
                                       [&recordScript](cHeadlessDriver& d) { recordScript(d); });
  // The attempt may end before its 240 frames. The replay then runs for as many frames as were
  // recorded, but too short a run would prove little.
  ASSERT_GE(recorded.hashes.size(), 100u) << "the recorded attempt ended early";
  // A fresh script starts with no hashes and no last frame. Scripts are destroyed in reverse
  // order, so the tables put back last are those that recordScript saved before either run.
  EffectScript replayScript;
  const RunResult replayed = ReplayRun(dir.File("run.rpl"), static_cast<int>(recorded.hashes.size()), 0,
                                       [&replayScript](cHeadlessDriver& d) { replayScript(d); });
  // The result 0 stands for no difference, so a failure prints the frame where the runs part.
  EXPECT_EQ(FirstDifferentFrame(recorded.hashes, replayed.hashes), 0);
  EXPECT_EQ(recorded.hashes, replayed.hashes);
  // Compares the effect runs and message counts that the scripts noted themselves, frame by frame.
  EXPECT_EQ(recordScript.m_Hashes, replayScript.m_Hashes);
}

}  // namespace
}  // namespace stagetest
