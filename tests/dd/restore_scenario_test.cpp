// A lost Direct3D device in each mode: refused requests with a whole frame drawn between them, then
// the reset, after which pictures, mirrored sheets, empty surfaces and digit strips are back.
#include <gtest/gtest.h>

#include "dd/dd_filters.h"
#include "dd/dd_font.h"
#include "dd/dd_frame_output.h"
#include "dd/dd_geometric_effects.h"
#include "dd/dd_palette_effects.h"
#include "dd/dd_restore.h"
#include "effect_fixture.h"

namespace qmtest {
namespace {

using namespace plat::d3d;

constexpr int kBox = 90;
std::uint32_t Sheet(int x, int y) { return static_cast<std::uint32_t>((x * 7 + y * 3) % 200 + 1); }

class RestoreScenarioTest : public DisplayTest {
 protected:
  void TearDown() override {
    for (DDSURFACEDATA& sd : g_NumberSurface) DDReleaseSurface(&sd);
    g_Font[1].Destroy();
    DisplayTest::TearDown();
  }
  // Reopens the display windowed or full screen with the test palette.
  void Reopen(int bWindow) {
    for (DDSURFACEDATA& s : surfaces_) DDReleaseSurface(&s);
    surfaces_.clear();
    for (DDSURFACEDATA& sd : g_NumberSurface) DDReleaseSurface(&sd);
    g_Font[1].Destroy();
    DDUnInit();
    ASSERT_TRUE(DDInit(1, plat::HWND{7}, 640, 480, Bpp(), 0, bWindow, 1, 60, 0, nullptr, nullptr, 0));
    ASSERT_TRUE(DDLoadPaletteFromFile(g_Palette, PalettePath().c_str()));
    for (int i = 0; i < kPaletteSize; ++i) g_PaletteWork[i] = g_Palette[i];
    ASSERT_EQ(DDSetTransmit(PalettePath().c_str()), 1);
  }
  // The device's back buffer as it holds it (the display library has let go of it while lost).
  static std::vector<std::uint8_t> BackBufferBytes() {
    plat::d3d::SurfacePtr back;
    if (!lpDevice || lpDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back) != D3D_OK || !back) return {};
    const std::uint8_t* bits = back->Bits();
    return std::vector<std::uint8_t>(bits, bits + static_cast<std::size_t>(back->Pitch()) * back->Height());
  }
  // One frame of every kind of drawing, onto the screen and onto a work surface; `sys` is a picture
  // kept in system memory, which the software path draws from.
  void DrawFrame(DDSURFACEDATA* pic, DDSURFACEDATA* work, DDSURFACEDATA* sys) {
    static const BYTE table[256 * 256] = {};
    for (DDSURFACEDATA* dst : {&BackBuffer, work}) {
      DDBlt(dst, 20, 20, 16, 12, sys, 0, 0, 1);
      DDBltRotate(dst, 40, 40, 16, 12, 8, 6, 45, sys, 0, 0, 1);
      DDBltLens(dst, 40, 20, 5, 3, sys, 8, 6, 1);
      DDBltMosaic(dst, 20, 40, 16, 12, 3, sys, 0, 0, 1);
      DDBltTranslucent(dst, 60, 20, 16, 12, sys, 0, 0, 1, table);
      DDBlt(dst, 1, 1, 16, 12, pic, 0, 0, 1);
      DDBltStretch(dst, 1, 1, 32, 24, pic, 0, 0, 16, 12, 0);
      DDFillRect(dst, 2, 2, 5, 5, 40);
      DDFill(work, 41);
      DDDrawFrame(dst, 0, 0, 20, 20, 2, 42);
      DDDrawNumber(dst, 0, 0, 16, 16, &g_NumberSurface[1], 0, 0, 1, 1234, 5, 0);
      g_Font[1].DrawString(dst, 3, 3, "AB", 0);
      DDBltColorChange(dst, 0, 0, 16, 12, pic, 0, 0, 1, g_PaletteWork, table, 31, 2);
      DDBltTranslucent(dst, 0, 0, 16, 12, pic, 0, 0, 1, table);
      DDChangeColor(dst, 0, 0, 20, 20, 100, 1, 2, 3);
      DDBltBurst(dst, 0, 0, 16, 12, pic, 0, 0, 2, 1);
      DDBltSplit(dst, 0, 0, 16, 12, 2, 1, pic, 0, 0, 1, 1);
      DDBltWave(dst, 0, 0, 16, 12, 1, 3.0, 10, 1, pic, 0, 0, 1, 0);
      DDBltRotateDepth(dst, 0, 0, 16, 12, pic, 0, 0, pic, 0, 0, 16, 12, 1, 5, 0);
      DDBltRotate(dst, 8, 8, 16, 12, 8, 6, 30, pic, 0, 0, 1);
      DDBltCircle(dst, 8, 8, 8, 6, 5, 1, pic, 8, 6, 1);
      DDBltLens(dst, 8, 8, 4, 3, pic, 8, 6, 1);
      DDBltMosaic(dst, 0, 0, 16, 12, 3, pic, 0, 0, 1);
      DDBltBlur(dst, 0, 0, 16, 12, 1, 1, pic, 0, 0, 1);
    }
    DDPresent();
  }
};

TEST_P(RestoreScenarioTest, RefusedRequestsThenAResetBringEverythingBack) {
  for (const int bWindow : {0, 1}) {
    SCOPED_TRACE(bWindow ? "windowed" : "full screen");
    Reopen(bWindow);
    if (HasFatalFailure()) return;
    DDSURFACEDATA* box = LoadPicture("Window.bmp", 200, 40, [](int, int) { return std::uint32_t{kBox}; }, 0);
    const FONTDATA& d = g_FontData[1];
    g_Font[1].Create(d.szFace, d.nWidth, d.nHeight, d.nFixedWidth, d.nLineHeight, d.nPalNum, box, d.nFrameThick,
                     static_cast<DWORD>(d.dwFramePalNum), nullptr);
    SYSBITMAPDATA strip;
    strip.bColorKey = 1;
    ASSERT_EQ(CreateNumberSurfaces(&g_NumberSurface[1], &strip, 1, &g_Font[1], &g_FontData[1]), 1);
    const std::vector<int> digits = PalNums(&g_NumberSurface[1], 0, 0, 160, 16);

    DDSURFACEDATA* pic = LoadPicture("pic.bmp", 16, 12, Sheet);
    const std::string mirrorPath = WriteFile("m.bmp", IndexedBmp(16, 8, Sheet));
    DDSURFACEDATA& mirrored = surfaces_.emplace_back();
    ASSERT_EQ(DDCreateSurfaceFromFile(&mirrored, mirrorPath.c_str(), 1, Bpp(), 0, 0, 0, 0, 8, 0, 0), 0);
    const std::vector<int> picture = PalNums(pic, 0, 0, 16, 12), mirror = PalNums(&mirrored, 0, 0, mirrored.nWidth, mirrored.nHeight);
    DDSURFACEDATA* empty = MakeSurface(16, 16, 1, 50);
    DDSURFACEDATA* work = MakeSurface(32, 32, 0, 60);
    DDSURFACEDATA* sys = LoadPicture("sys.bmp", 16, 12, Sheet, 1, 1);
    // A frame on the screen before the loss: what the lost device keeps showing.
    DDFill(&BackBuffer, 77);
    DDBlt(&BackBuffer, 4, 4, 16, 12, pic, 0, 0, 1);

    fault::LoseDevice();
    EXPECT_EQ(DDPresent(), 0);
    fault::SetResettable(false);
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(DDRestoreSurface(), 0);
      EXPECT_FALSE(pic->lpDT->lpTexture);
      const std::vector<std::uint8_t> shown = BackBufferBytes();
      ASSERT_FALSE(shown.empty());
      DrawFrame(pic, work, sys);  // with released objects: draws nothing, crashes nothing
      EXPECT_TRUE(BackBufferBytes() == shown) << "drawn onto the back buffer of a lost device, request " << k;
    }
    fault::SetResettable(true);
    // Windowed, video memory runs out during the reset: the textures move to system memory.
    fault::SetOutOfVideoMemory(bWindow != 0);
    EXPECT_EQ(DDRestoreSurface(), 1);
    fault::SetOutOfVideoMemory(false);

    EXPECT_EQ(PalNums(pic, 0, 0, 16, 12), picture);
    EXPECT_EQ(PalNums(&mirrored, 0, 0, mirrored.nWidth, mirrored.nHeight), mirror) << "mirrored again";
    EXPECT_TRUE(DDIsContentLost(empty));
    EXPECT_FALSE(DDIsContentLost(pic));
    EXPECT_EQ(PixelReader(empty).Raw(5, 5), 0u) << "an empty surface comes back transparent";
    DDClearContentLost(empty);
    EXPECT_FALSE(DDIsContentLost(empty));
    // Text is drawn only into render targets: a strip moved to system memory stays empty.
    if (!g_NumberSurface[1].lpDT->bSysMemTexture) {
      EXPECT_EQ(PalNums(&g_NumberSurface[1], 0, 0, 160, 16), digits) << "the digits are drawn again";
    }
    EXPECT_FALSE(DDIsContentLost(&g_NumberSurface[1]));
    if (bWindow) {
      EXPECT_EQ(pic->lpDT->bSysMemTexture, 1);
      ASSERT_TRUE(pic->lpDT->lpTexture) << "a texture moved to system memory is made";
    }
    // What was re-created draws.
    DDSURFACEDATA* onto = MakeSurface(16, 12, 0, 60);
    DDBlt(onto, 0, 0, 16, 12, pic, 0, 0, 1);
    EXPECT_EQ(PalNums(onto, 0, 0, 16, 12), picture);
    EXPECT_EQ(DDPresent(), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, RestoreScenarioTest, ::testing::Values(kD3D16, kD3D32), ModeName);

class DirectDrawLossTest : public DisplayTest {};

TEST_P(DirectDrawLossTest, EmptyCollectionSurfacesComeBackClearedAndMarked) {
  DDSURFACEDATA* pic = LoadPicture("pic.bmp", 16, 12, Sheet);
  const std::vector<int> picture = PalNums(pic, 0, 0, 16, 12);
  // A collection holding a picture and an empty video-memory surface (a message, say).
  DDSurfaceList messages;
  SysBitmapList records;
  ASSERT_TRUE(DDCreateSurfaceInList(messages, records, 16, 8, 1, 0, 0, 0));
  DDFill(&messages.At(0), 70);
  DDSurfaceVector pictures;
  ASSERT_EQ(DDCreateSurfaceFromFile(&pictures.emplace_back(), temp_.Program("pic.bmp").c_str(), 1, Bpp(), 0, 0, 0, 0,
                                    0, 0, 0),
            0);
  cDDFrameOutput output;
  output.AddSurfaceCollection(messages);
  output.AddSurfaceCollection(pictures);
  // Mid colour cycle at 8 bits: the working palette differs from the loaded one.
  if (Bpp() == 8) DDRotatePalette(g_PaletteWork, 208, 211, 1, 1, g_PaletteWork);

  plat::dd::fault::LoseSurfaces();
  EXPECT_TRUE(DDRestore());
  EXPECT_TRUE(output.RestoreSurfaceLists()) << "the empty surface is not reloaded from a file: the game goes on";
  EXPECT_TRUE(DDIsContentLost(&messages.At(0)));
  EXPECT_EQ(PalNumAt(&messages.At(0), 4, 4), 0) << "cleared as a new surface is";
  EXPECT_FALSE(DDIsContentLost(&pictures.front()));
  EXPECT_EQ(PalNums(&pictures.front(), 0, 0, 16, 12), picture);
  DDClearContentLost(&messages.At(0));
  EXPECT_FALSE(DDIsContentLost(&messages.At(0)));
  if (Bpp() == 8) {
    plat::PALETTEENTRY shown[256];
    ASSERT_TRUE(g_lpDDPalette);
    g_lpDDPalette->GetEntries(0, 0, 256, shown);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(shown[i], g_PaletteWork[i]) << i;
  }
  DDReleaseSurfaceList(messages);
  DDReleaseSurfaceVector(pictures);
}

INSTANTIATE_TEST_SUITE_P(Modes, DirectDrawLossTest, ::testing::Values(kDD8, kDD16, kDD32), ModeName);

}  // namespace
}  // namespace qmtest
