#include "scene/frame_palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "base/log_test_fixture.h"
#include "data/system_data.h"
#include "dd/dd_device.h"
#include "dd/dd_palette.h"
#include "dd/dd_palette_effects.h"
#include "platform/gfx/soft3d.h"
#include "platform/gfx/softdd.h"
#include "platform/gfx_bmp_writer.h"

namespace {

using Palette = std::array<plat::PALETTEENTRY, kPaletteSize>;

// ---- PingPongStep

TEST(PingPongStep, BouncesBetweenTheBoundsWithoutPassingThem) {
  struct Case {
    int value, direction, step, low, high;
    int wantValue, wantDirection, wantResult;
  };
  const Case cases[] = {
      {0, 0, 16, 0, 255, 16, 0, 0},       // rising
      {238, 0, 16, 0, 255, 254, 0, 0},    // still below the high bound
      {239, 0, 16, 0, 255, 239, 1, 0},    // reaching the high bound turns, the value stays
      {250, 0, 100, 0, 255, 250, 1, 0},   // so does passing it
      {100, 1, 16, 0, 255, 84, 1, 0},     // falling
      {17, 1, 16, 0, 255, 1, 1, 0},       // still above the low bound
      {16, 1, 16, 0, 255, 16, 0, 1},      // reaching the low bound turns: 1
      {10, 1, 16, 0, 255, 10, 0, 1},      // passing it too
      {31, 1, 10, 20, 255, 21, 1, 0},     // another low bound
      {30, 1, 10, 20, 255, 30, 0, 1},
      {50, 0, 0, 0, 255, 50, 0, 0},       // no step: nothing moves
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " dir " << c.direction << " step " << c.step);
    int value = c.value, direction = c.direction;
    EXPECT_EQ(PingPongStep(&value, &direction, c.step, c.low, c.high), c.wantResult);
    EXPECT_EQ(value, c.wantValue);
    EXPECT_EQ(direction, c.wantDirection);
  }
}

struct Flash {
  int a, r, g, b, op;
  friend bool operator==(const Flash&, const Flash&) = default;
};
std::ostream& operator<<(std::ostream& os, const Flash& f) {
  return os << "{" << f.a << ", " << f.r << ", " << f.g << ", " << f.b << "; " << f.op << "}";
}
Flash FlashOf(int k) {
  const COLORFLASHDATA& e = g_ColorFlash[static_cast<std::size_t>(k)];
  return {e.bAlpha, e.bRed, e.bGreen, e.bBlue, e.nColorOp};
}

// ---- On a display opened in the test's project folder

// The palette picture's colour of entry i: red i, so that every entry differs.
plat::RGBQUAD PictureColour(int i) {
  return plat::RGBQUAD{static_cast<std::uint8_t>(i * 5 + 1), static_cast<std::uint8_t>(255 - i),
                       static_cast<std::uint8_t>(i), 0};
}
// The entry DDLoadPaletteFromFile makes of it at 8 bits.
plat::PALETTEENTRY Loaded(int i) {
  const plat::RGBQUAD c = PictureColour(i);
  return {c.rgbRed, c.rgbGreen, c.rgbBlue, static_cast<BYTE>(i < 10 || i >= 246 ? 2 : 1)};
}
// Every entry different, none like a loaded one: entry i = (i, 7, 9, 1).
Palette Numbered() {
  Palette p;
  for (int i = 0; i < kPaletteSize; ++i) p[static_cast<std::size_t>(i)] = {static_cast<BYTE>(i), 7, 9, 1};
  return p;
}

class FramePaletteTest : public logtest::LogFixture {
 protected:
  void SetUp() override {
    LogFixture::SetUp();
    m_previous = std::filesystem::current_path();
    std::filesystem::current_path(temp.Path());
    std::copy(std::begin(g_Palette), std::end(g_Palette), m_savedPalette.begin());
    std::copy(std::begin(g_PaletteWork), std::end(g_PaletteWork), m_savedPaletteWork.begin());
    m_savedFlash = g_ColorFlash;
    m_savedCycle = g_ColorCycle;
    m_nSavedStep = g_SystemData.m_nCycleStep;
    m_bSavedCycle = g_SystemData.m_bPaletteCycle;
    plat::d3d::SetAdapterConfig(plat::d3d::AdapterConfig{});
    plat::dd::SetAdapterConfig(plat::dd::AdapterConfig{});
  }
  void TearDown() override {
    DDUnInit();
    g_DDState = DDDISPLAYSTATE{};
    std::copy(m_savedPalette.begin(), m_savedPalette.end(), g_Palette);
    std::copy(m_savedPaletteWork.begin(), m_savedPaletteWork.end(), g_PaletteWork);
    g_ColorFlash = m_savedFlash;
    g_ColorCycle = m_savedCycle;
    g_SystemData.m_nCycleStep = m_nSavedStep;
    g_SystemData.m_bPaletteCycle = m_bSavedCycle;
    std::filesystem::current_path(m_previous);
    LogFixture::TearDown();
  }

  // Full screen, 640 x 480.
  bool Open(int bD3D, int nBpp) { return DDInit(bD3D, hWnd, 640, 480, nBpp, 0, 0, 1, 60, 0, nullptr, nullptr, 0); }

  void WriteProjectFile(const std::string& relative, const std::vector<std::uint8_t>& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(temp.Os(relative)).parent_path());
    temp.WriteFile(relative, std::string(bytes.begin(), bytes.end()));
  }
  // "bmp\plt\Palette.bmp": 16 x 24, the 256 colours from the ninth row.
  void WritePalettePicture() const {
    qmtest::BmpSpec spec;
    spec.width = 16;
    spec.height = 24;
    spec.bitsPerPixel = 8;
    for (int i = 0; i < kPaletteSize; ++i) spec.table.push_back(PictureColour(i));
    spec.pixels = qmtest::PackRows(16, 24, 8, false, [](int x, int y) {
      return y < 8 ? 0u : static_cast<std::uint32_t>((y - 8) * 16 + x);
    });
    WriteProjectFile("bmp/plt/Palette.bmp", qmtest::BuildBmp(spec));
  }
  // The blend table of frame colour n: byte k = (k + n) mod 256.
  static std::vector<std::uint8_t> TableBytes(int n) {
    std::vector<std::uint8_t> bytes(kBlendTableSize);
    for (int k = 0; k < kBlendTableSize; ++k) bytes[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(k + n);
    return bytes;
  }
  void WriteBlendTable(int n) const {
    char name[32];
    std::snprintf(name, sizeof name, "bmp/hbt/hbt%02d.dat", n);
    WriteProjectFile(name, TableBytes(n));
  }

  static Palette Current() {
    Palette p;
    std::copy(std::begin(g_Palette), std::end(g_Palette), p.begin());
    return p;
  }
  static Palette Work() {
    Palette p;
    std::copy(std::begin(g_PaletteWork), std::end(g_PaletteWork), p.begin());
    return p;
  }
  static void SetWork(const Palette& p) { std::copy(p.begin(), p.end(), g_PaletteWork); }
  static void SetBoth(const Palette& p) {
    std::copy(p.begin(), p.end(), g_Palette);
    SetWork(p);
  }

 private:
  std::filesystem::path m_previous;
  Palette m_savedPalette{};
  Palette m_savedPaletteWork{};
  std::array<COLORFLASHDATA, kColorFlashCount + 1> m_savedFlash{};
  COLORCYCLESTATE m_savedCycle;
  int m_nSavedStep = 0;
  int m_bSavedCycle = 0;
};

// ---- LoadFramePalette

// The loaded entry that frame colour n puts at entry i.
int SourceEntry(int n, int i) {
  if (i < 16 || i > 207) return i;
  if (n < 12) return 16 + (i - 16 + 16 * n) % 192;
  return 16 * (n - 11) + (i - 16) % 16;
}

TEST_F(FramePaletteTest, ArrangesTheVariantsOfTheFrameColour) {
  WritePalettePicture();
  for (int n = 0; n <= 23; ++n) WriteBlendTable(n);
  ASSERT_TRUE(Open(0, 8));
  // One after another on the same display: each call starts again from the picture.
  for (const int n : {5, 0, 11, 12, 13, 23, 1}) {
    SCOPED_TRACE(n);
    ASSERT_EQ(LoadFramePalette(n), 1);
    for (int i = 0; i < kPaletteSize; ++i) ASSERT_EQ(g_Palette[i], Loaded(SourceEntry(n, i))) << i;
    EXPECT_EQ(Work(), Current());
    for (int i = 0; i < 255; ++i) ASSERT_EQ(g_lpDDPalette->Entries()[static_cast<std::size_t>(i)], g_Palette[i]) << i;
    EXPECT_TRUE(std::equal(std::begin(g_BlendTable), std::end(g_BlendTable), TableBytes(n).begin()));
  }
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(FramePaletteTest, ColoursFromTwelveOnRepeatOneBlock) {
  WritePalettePicture();
  WriteBlendTable(12);
  WriteBlendTable(23);
  ASSERT_TRUE(Open(0, 8));
  struct Case {
    int n;
    int first;  // the block every block is a copy of
  };
  for (const Case& c : {Case{12, 16}, Case{23, 192}}) {
    SCOPED_TRACE(c.n);
    ASSERT_EQ(LoadFramePalette(c.n), 1);
    for (int block = 0; block < 12; ++block)
      for (int j = 0; j < 16; ++j) ASSERT_EQ(g_Palette[16 + 16 * block + j], Loaded(c.first + j)) << block << " " << j;
    EXPECT_EQ(g_Palette[15], Loaded(15));
    EXPECT_EQ(g_Palette[208], Loaded(208));
  }
}

TEST_F(FramePaletteTest, AMissingBlendTableIsReportedInABox) {
  WritePalettePicture();
  ASSERT_TRUE(Open(0, 8));
  SetBoth(Numbered());
  std::fill(std::begin(g_BlendTable), std::end(g_BlendTable), BYTE{0x5A});
  EXPECT_EQ(LoadFramePalette(7), 0);
  const std::vector<cRecordingBoxService::Box> shown = boxes.Boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].strText, "bmp\\hbt\\hbt07.dat の読み込みに失敗！");
  EXPECT_EQ(shown[0].strCaption, "エラー");
  // Nothing else was done.
  EXPECT_EQ(Current(), Numbered());
  EXPECT_EQ(Work(), Numbered());
  EXPECT_TRUE(std::all_of(std::begin(g_BlendTable), std::end(g_BlendTable), [](BYTE b) { return b == 0x5A; }));
}

TEST_F(FramePaletteTest, AMissingPalettePictureIsTraced) {
  TraceOn();
  WriteBlendTable(3);
  ASSERT_TRUE(Open(0, 8));
  SetBoth(Numbered());
  EXPECT_EQ(LoadFramePalette(3), 0);
  EXPECT_NE(TraceText().find("DDLoadPaletteFromFile失敗\n"), std::string::npos);
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(Work(), Numbered());
}

TEST_F(FramePaletteTest, DoesNothingUnlessTheDisplayIsEightBitDirectDraw) {
  struct Case {
    int bD3D, nBpp;  // nBpp 0: no display open
  };
  for (const Case& c : {Case{1, 16}, Case{1, 32}, Case{0, 16}, Case{0, 32}, Case{0, 0}}) {
    SCOPED_TRACE(testing::Message() << "D3D " << c.bD3D << " " << c.nBpp);
    if (c.nBpp != 0) {
      ASSERT_TRUE(Open(c.bD3D, c.nBpp));
    }
    SetBoth(Numbered());
    std::fill(std::begin(g_BlendTable), std::end(g_BlendTable), BYTE{0x5A});
    // No project files at all: nothing is even looked for.
    EXPECT_EQ(LoadFramePalette(12), 1);
    EXPECT_EQ(Current(), Numbered());
    EXPECT_EQ(Work(), Numbered());
    EXPECT_EQ(g_BlendTable[1], 0x5A);
    EXPECT_TRUE(boxes.Boxes().empty());
    DDUnInit();
    g_DDState = DDDISPLAYSTATE{};
  }
}

// ---- CycleColors at 8 bits

TEST_F(FramePaletteTest, EightBitCyclingTurnsTheGroupsEverySixthFrame) {
  ASSERT_TRUE(Open(0, 8));
  const Palette start = Numbered();
  SetWork(start);
  g_lpDDPalette->SetEntries(0, 0, 256, g_PaletteWork);
  g_SystemData.m_bPaletteCycle = 1;
  g_ColorCycle.nFrames = 0;
  g_ColorFlash[3] = COLORFLASHDATA{1, 2, 3, 4, 5};
  std::vector<Flash> flash;
  for (int k = 0; k <= kColorFlashCount; ++k) flash.push_back(FlashOf(k));

  for (int frame = 1; frame <= 13; ++frame) {
    SCOPED_TRACE(frame);
    CycleColors();
    const int turns = frame / 6;
    for (int i = 0; i < kPaletteSize; ++i) {
      int want = i;
      if (i >= 208 && i <= 239) want = i - (i - 208) % 4 + ((i - 208) % 4 + turns) % 4;
      ASSERT_EQ(g_PaletteWork[i], start[static_cast<std::size_t>(want)]) << i;
      // The display palette shows the working palette from the first turn on.
      ASSERT_EQ(g_lpDDPalette->Entries()[static_cast<std::size_t>(i)], start[static_cast<std::size_t>(want)]) << i;
    }
  }
  // The group 208..211 (a, b, c, d) is (c, d, a, b) after two turns.
  EXPECT_EQ(g_PaletteWork[208], start[210]);
  EXPECT_EQ(g_PaletteWork[211], start[209]);
  // The colour-flash table belongs to Direct3D.
  for (int k = 1; k <= kColorFlashCount; ++k) EXPECT_EQ(FlashOf(k), flash[static_cast<std::size_t>(k)]) << k;
}

TEST_F(FramePaletteTest, NoPaletteCyclingOtherwise) {
  struct Case {
    int nBpp, bCycle;
  };
  for (const Case& c : {Case{16, 1}, Case{32, 1}, Case{8, 0}}) {
    SCOPED_TRACE(testing::Message() << c.nBpp << " bits, cycling " << c.bCycle);
    ASSERT_TRUE(Open(0, c.nBpp));
    SetWork(Numbered());
    if (g_lpDDPalette) g_lpDDPalette->SetEntries(0, 0, 256, g_PaletteWork);
    g_SystemData.m_bPaletteCycle = c.bCycle;
    g_ColorCycle.nFrames = 0;
    for (int frame = 0; frame < 12; ++frame) CycleColors();
    EXPECT_EQ(Work(), Numbered());
    if (g_lpDDPalette) {
      for (int i = 0; i < kPaletteSize; ++i) {
        ASSERT_EQ(g_lpDDPalette->Entries()[static_cast<std::size_t>(i)], Numbered()[static_cast<std::size_t>(i)]) << i;
      }
    }
    DDUnInit();
    g_DDState = DDDISPLAYSTATE{};
  }
}

// ---- CycleColors under Direct3D

TEST_F(FramePaletteTest, DirectThreeDBuildsTheColourFlashTable) {
  ASSERT_TRUE(Open(1, 32));
  SetWork(Numbered());
  g_SystemData.m_bPaletteCycle = 0;  // not asked under Direct3D
  g_SystemData.m_nCycleStep = 100;
  g_ColorCycle = COLORCYCLESTATE{};
  g_ColorCycle.nValue[3] = 250;  // near the top: turns on its first step

  // Counters from 0 by 100 show 0, 100, 200, 200, 100, 100, 200 ...; counter 3 shows 250, 250,
  // 150, 50, 50, 150 ... Each entry is built before its counter steps.
  CycleColors();
  const std::vector<Flash> first = {{255, 0, 0, 0, 7},   {255, 0, 0, 0, 10}, {255, 250, 0, 0, 7},
                                    {255, 0, 0, 0, 7},   {255, 0, 0, 0, 7},  {255, 0, 0, 0, 7},
                                    {255, 0, 0, 0, 7},   {255, 0, 0, 0, 7},  {255, 0, 0, 0, 7}};
  for (int k = 1; k <= 9; ++k) EXPECT_EQ(FlashOf(k), first[static_cast<std::size_t>(k - 1)]) << k;
  CycleColors();
  CycleColors();
  const std::vector<Flash> third = {{255, 200, 200, 200, 7}, {255, 200, 200, 200, 10}, {255, 150, 0, 0, 7},
                                    {255, 0, 200, 0, 7},     {255, 0, 0, 200, 7},      {255, 200, 200, 0, 7},
                                    {255, 200, 0, 50, 7},    {255, 50, 0, 200, 7},     {255, 200, 0, 0, 7}};
  for (int k = 1; k <= 9; ++k) EXPECT_EQ(FlashOf(k), third[static_cast<std::size_t>(k - 1)]) << k;
  CycleColors();
  EXPECT_EQ(FlashOf(3), (Flash{255, 50, 0, 0, 7}));
  EXPECT_EQ(FlashOf(1), (Flash{255, 200, 200, 200, 7}));  // the top turn keeps 200
  EXPECT_EQ(Work(), Numbered());                         // the palette is not cycled
}

TEST_F(FramePaletteTest, TheNinthEntryChangesColourAtEachTurnAtZero) {
  ASSERT_TRUE(Open(1, 16));
  g_SystemData.m_nCycleStep = 100;
  g_ColorCycle = COLORCYCLESTATE{};
  // Red, green, blue, yellow, then red again; the phase moves on in the frame whose step turns at 0.
  const std::vector<Flash> want = {
      {255, 0, 0, 0, 7},     {255, 100, 0, 0, 7},   {255, 200, 0, 0, 7},   {255, 200, 0, 0, 7},
      {255, 100, 0, 0, 7},   {255, 0, 100, 0, 7},   {255, 0, 200, 0, 7},   {255, 0, 200, 0, 7},
      {255, 0, 100, 0, 7},   {255, 0, 0, 100, 7},   {255, 0, 0, 200, 7},   {255, 0, 0, 200, 7},
      {255, 0, 0, 100, 7},   {255, 100, 100, 0, 7}, {255, 200, 200, 0, 7}, {255, 200, 200, 0, 7},
      {255, 100, 100, 0, 7}, {255, 100, 0, 0, 7},
  };
  for (std::size_t frame = 0; frame < want.size(); ++frame) {
    CycleColors();
    EXPECT_EQ(FlashOf(9), want[frame]) << "frame " << frame + 1;
    // The other entries do not follow the phase.
    EXPECT_EQ(FlashOf(3).g, 0) << "frame " << frame + 1;
  }
}

}  // namespace
