// Surfaces: the system surfaces from BMP files built here (mirrored sheets, partners, optional
// rows), the error check, the DirectDraw pixel conversions and index copy, Direct3D texture
// fitting and the video-memory fall-back, collections, lost-device recovery, and pixel access.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "dd/dd_blit.h"
#include "dd/dd_device_fixture.h"
#include "dd/dd_palette.h"
#include "dd/dd_restore.h"
#include "platform/gfx/softd3dx.h"

namespace {

using ddtest::DisplayFixture;
using ddtest::MakeBmp;
using ddtest::Mode;
using ddtest::PixelOf;
using ddtest::TestColourTable;
using namespace plat::d3d;

// Every pixel of a surface's picture, as stored.
struct Picture {
  int nWidth = 0;
  int nHeight = 0;
  std::vector<std::uint32_t> pixels;
  // Pixels are stored row by row, so (x, y) lies at y * nWidth + x. There is no bounds check: x
  // and y must lie inside the picture.
  std::uint32_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(nWidth) + static_cast<std::size_t>(x)];
  }
};

// Copies a surface through one lock, which is held until the function returns. A surface that
// cannot be locked gives a 0 by 0 picture without pixels, so callers check nWidth before they use
// At. Values stay in the surface's own format and can be compared directly only between surfaces
// of the same mode.
Picture Snapshot(DDSURFACEDATA* lpSD) {
  Picture p;
  DDSURFACELOCK lock(lpSD);
  if (!lock.IsLocked()) return p;
  p.nWidth = lpSD->nWidth;
  p.nHeight = lpSD->nHeight;
  for (int y = 0; y < p.nHeight; ++y)
    for (int x = 0; x < p.nWidth; ++x)
      p.pixels.push_back(
          plat::LoadPixel(lock.Row(y) + static_cast<std::ptrdiff_t>(x) * lock.nBytesPerPixel, lock.nBytesPerPixel));
  return p;
}

// The column that column p comes from when a sheet is mirrored inside cells of width c. With c =
// 32, p = 40 lies in cell 1 at offset 8 and gives 32 * 2 - 8 - 1 = 55. Applying it to 55 gives 40
// again, so it serves in both directions.
int Mirror(int p, int c) { return c * (p / c + 1) - p % c - 1; }

// Sheet pixels are palette numbers 1..255 (never 0, the colour a fresh surface is filled with).
std::uint32_t SheetIndex(int x, int y) { return static_cast<std::uint32_t>((x * 7 + y * 3) % 255 + 1); }

std::string Sheet8(int nWidth, int nHeight) { return MakeBmp(nWidth, nHeight, 8, TestColourTable(), SheetIndex); }

class SurfaceTest : public DisplayFixture {
 protected:
  void SetUp() override {
    DisplayFixture::SetUp();
    // g_Palette is global and tests here write to it, so each test starts from zeroed entries and
    // not from what an earlier one left behind.
    std::fill(std::begin(g_Palette), std::end(g_Palette), plat::PALETTEENTRY{});
  }
  // The start-up's Direct3D step after a successful DDInit.
  bool OpenAsStartUp(const Mode& mode) {
    // Partners are set only under Direct3D. Under DirectDraw lpPartner stays null, because the
    // copies there are real surfaces with their own pixels.
    if (!Open(mode)) return false;
    if (mode.bD3D) SetSystemSurfacePartners();
    return true;
  }
  bool Load(std::vector<int> rows) { return DDLoadSurfaces(g_SystemSurface, rows.data(), static_cast<int>(rows.size())); }
  // Compares addresses only and never reads through the pointer, so it may also be asked about a
  // record that has already been released or taken out of its collection.
  static bool Listed(const DDSURFACEDATA* lpSD) {
    return std::find(g_SurfaceList.begin(), g_SurfaceList.end(), lpSD) != g_SurfaceList.end();
  }
};

// ---- The system surfaces

const Mode kLoadModes[] = {{1, 16, 0, "D3D16Full"}, {1, 32, 1, "D3D32Window"}, {0, 8, 0, "DD8Full"},
                           {0, 16, 0, "DD16Full"},  {0, 32, 1, "DD32Window"}};

// The parameter is added in a class of its own, so that the plain SurfaceTest cases run once and
// not once for each mode.
class LoadModeTest : public SurfaceTest, public ::testing::WithParamInterface<Mode> {};

// Loads the plain and mirrored sheets together with the rows that repeat them, then checks three
// things in each mode: the mirroring pixel by pixel, how each repeated row is held, and what
// g_SurfaceList contains.
TEST_P(LoadModeTest, SystemSheetsLoadWithWholeCellsMirroredAndTheirSystemCopies) {
  const Mode& mode = GetParam();
  WriteFile("bmp\\Block.bmp", Sheet8(64, 32));
  WriteFile("bmp\\Character1.bmp", Sheet8(100, 40));
  WriteFile("bmp\\Shot.bmp", Sheet8(40, 20));
  ASSERT_TRUE(OpenAsStartUp(mode));
  ASSERT_TRUE(Load({2, 3, 4, 5, 20, 21, 22, 23, 38, 39, 63, 67, 68}));
  EXPECT_TRUE(boxes.Boxes().empty());

  struct Pair {
    int nPlain, nMirrored, nCell, nWidth;
  };
  for (const Pair& pair : {Pair{4, 5, 32, 100}, Pair{20, 21, 16, 40}}) {
    SCOPED_TRACE(pair.nMirrored);
    DDSURFACEDATA& plain = g_SystemSurface[pair.nPlain];
    DDSURFACEDATA& mirrored = g_SystemSurface[pair.nMirrored];
    EXPECT_EQ(mirrored.nWidth, pair.nWidth);
    EXPECT_EQ(mirrored.nMirrorWidth, pair.nCell);
    EXPECT_EQ(plain.nMirrorWidth, 0);
    const Picture p = Snapshot(&plain), m = Snapshot(&mirrored);
    ASSERT_EQ(p.nWidth, pair.nWidth);
    ASSERT_EQ(m.nWidth, pair.nWidth);
    // The division comes first on purpose: 100 / 32 * 32 = 96 and 40 / 16 * 16 = 32. Columns 96 to
    // 99 and 32 to 39 are therefore outside the whole cells and are expected to be 0. Neither
    // width is a multiple of its cell, so the remainder is tested in both pairs.
    const int nWhole = pair.nWidth / pair.nCell * pair.nCell;
    for (int y = 0; y < m.nHeight; ++y) {
      for (int x = 0; x < m.nWidth; ++x) {
        // Past the last whole cell the surface keeps what it held after creation (0).
        const std::uint32_t expected = x < nWhole ? p.At(Mirror(x, pair.nCell), y) : 0u;
        ASSERT_EQ(m.At(x, y), expected) << x << "," << y;
      }
    }
    // SheetIndex(10, 3) is (70 + 9) % 255 + 1 = 80. An 8-bit DirectDraw surface stores that number
    // itself, while a 32-bit one stores the colour of entry 80, compared below without its top
    // byte.
    if (mode.bD3D == 0 && mode.nBpp == 8) {
      EXPECT_EQ(p.At(10, 3), SheetIndex(10, 3)) << "palette numbers as stored";
    }
    if (mode.bD3D == 0 && mode.nBpp == 32) {
      const plat::RGBQUAD q = TestColourTable()[SheetIndex(10, 3)];
      EXPECT_EQ(p.At(10, 3) & 0xFFFFFFu, plat::MakeXrgb(q.rgbRed, q.rgbGreen, q.rgbBlue));
    }
  }

  // The rows without a back end of their own: Direct3D records drawn through a partner, DirectDraw
  // surfaces in system memory with the same pixels.
  const std::pair<int, int> kCopies[] = {{3, 2}, {22, 4}, {23, 5}, {38, 20}, {39, 21}, {68, 67}};
  for (const auto& [nCopy, nOf] : kCopies) {
    SCOPED_TRACE(nCopy);
    DDSURFACEDATA& copy = g_SystemSurface[nCopy];
    DDSURFACEDATA& of = g_SystemSurface[nOf];
    EXPECT_EQ(copy.nWidth, of.nWidth);
    EXPECT_EQ(copy.nHeight, of.nHeight);
    // A Direct3D copy has a record but no texture, and it is not in g_SurfaceList. DDGetPartner
    // changes the pointer it is given to the row that is really drawn, which is why a local
    // pointer is passed.
    if (mode.bD3D) {
      ASSERT_TRUE(copy.lpDT);
      EXPECT_FALSE(copy.lpDT->lpTexture);
      EXPECT_FALSE(Listed(&copy));
      DDSURFACEDATA* lpDrawn = &copy;
      DDGetPartner(&lpDrawn);
      EXPECT_EQ(lpDrawn, &of);
    } else {
      ASSERT_TRUE(copy.lpDDS && copy.lpDDS->lpDDSurface);
      EXPECT_EQ(copy.nMemory, 1);
      EXPECT_EQ(copy.lpPartner, nullptr);
      // Row 67 is created empty and not from a file, so there is no sheet whose pixels its copy in
      // row 68 could be checked against.
      if (nOf != 67) {
        EXPECT_EQ(Snapshot(&copy).pixels, Snapshot(&of).pixels);
      }
    }
  }
  EXPECT_EQ(g_SystemSurface[63].nWidth, 256);
  EXPECT_EQ(g_SystemSurface[63].nHeight, 960);
  EXPECT_EQ(g_SystemSurface[67].szFileName, mode.bD3D ? "E" : "");
  if (mode.bD3D) {
    // These are the loaded rows that own a texture. The other six, 3, 22, 23, 38, 39 and 68, are
    // drawn through a partner and must stay out of the list.
    for (const int nRow : {2, 4, 5, 20, 21, 63, 67}) EXPECT_TRUE(Listed(&g_SystemSurface[nRow])) << nRow;
    EXPECT_EQ(g_SystemSurface[5].szSurfaceType, "OffScreenFromFile");
    EXPECT_EQ(g_SystemSurface[67].szSurfaceType, "OffScreen");
  }

  // Loading a list again releases before it creates.
  const std::size_t nListed = g_SurfaceList.size();
  // Rows 4 and 5 are already loaded here. An unchanged list size shows that the second load did
  // not enter them once more.
  ASSERT_TRUE(Load({4, 5}));
  EXPECT_EQ(g_SurfaceList.size(), nListed);
}

// szName becomes the end of each test's name. GoogleTest needs these names to be unique and made
// of letters, digits and underscores, which a new entry in kLoadModes has to respect.
INSTANTIATE_TEST_SUITE_P(Modes, LoadModeTest, ::testing::ValuesIn(kLoadModes),
                         [](const ::testing::TestParamInfo<Mode>& param) { return param.param.szName; });

TEST_F(SurfaceTest, AMissingOptionalSheetLeavesItsSurfaceEmptyAndAMissingRequiredOneStops) {
  for (const Mode& mode : {Mode{1, 32, 1}, Mode{0, 32, 1}}) {
    SCOPED_TRACE(mode.bD3D);
    // Each pass gets a new recorder, so the single box expected below cannot be one left over from
    // the other back end.
    cRecordingBoxService shown;
    cScopedBoxService scoped(shown);
    ASSERT_TRUE(OpenAsStartUp(mode));
    // No sheet is written in this test, so these files are missing. Their absence counts as
    // success, shows no box and leaves the rows without any back-end object.
    EXPECT_TRUE(Load({12, 13, 30, 31}));
    for (const int nRow : {12, 13, 30, 31}) {
      EXPECT_FALSE(g_SystemSurface[nRow].lpDT || g_SystemSurface[nRow].lpDDS) << nRow;
      EXPECT_FALSE(Listed(&g_SystemSurface[nRow]));
    }
    EXPECT_TRUE(shown.Boxes().empty());

    // Rows 4 and 5 use the same missing file, yet exactly one box is expected: loading stops at
    // the first required sheet that fails.
    EXPECT_FALSE(Load({4, 5}));
    const auto boxesShown = shown.Boxes();
    ASSERT_EQ(boxesShown.size(), 1u);
    EXPECT_EQ(boxesShown[0].strText, "bmp\\Character1.bmp の読み込みに失敗！");
    EXPECT_EQ(boxesShown[0].strCaption, "エラー");
    EXPECT_FALSE(g_SystemSurface[4].lpDT || g_SystemSurface[4].lpDDS) << "nothing half made is kept";
    EXPECT_FALSE(Listed(&g_SystemSurface[4]));
    EXPECT_TRUE(TraceHas("LOADIMAGE_ERR"));
    DDUnInit();
  }
}

TEST_F(SurfaceTest, EveryCodeButSuccessIsAFailure) {
  const struct {
    int nCode;
    bool bOk;
    // Text that must turn up in the trace; null where only the return value is checked.
    const char* szName;
  } kCodes[] = {{DDSURF_OK, true, nullptr},
                {DDSURF_MIRROR_ERR, false, nullptr},
                {DDSURF_CREATESURFACE_ERR, false, "CREATESURFACE_ERR"},
                {DDSURF_LOADIMAGE_ERR, false, "LOADIMAGE_ERR"},
                {DDSURF_SETCOLORKEY_ERR, false, "SETCOLORKEY_ERR"},
                {D3DERR_INVALIDCALL, false, nullptr},
                {D3DXERR_INVALIDDATA, false, nullptr}};
  for (const auto& c : kCodes) {
    EXPECT_EQ(DDReportSurfaceError(c.nCode), c.bOk) << c.nCode;
    if (c.szName) {
      EXPECT_TRUE(TraceHas(c.szName)) << c.szName;
    }
  }
}

TEST_F(SurfaceTest, PartnersAreSetOnlyForTheTwentyTwoRows) {
  // Called without opening a display: the links depend only on the tables, not on surfaces that
  // already exist.
  SetSystemSurfacePartners();
  int nPartners = 0;
  for (int i = 0; i < kSystemBitmapCount; ++i) {
    if (g_SystemSurface[i].lpPartner == nullptr) continue;
    ++nPartners;
    // A row with a partner must be one without a back end of its own, and the partner must have
    // the same file and mirror width. Otherwise drawing through the link would show a different
    // picture. The row number comes from pointer subtraction, which works because partners point
    // into g_SystemSurface itself.
    EXPECT_EQ(g_SystemBitmap[i].bNoBackEnd, 1) << i;
    const int nPartner = static_cast<int>(g_SystemSurface[i].lpPartner - g_SystemSurface);
    EXPECT_EQ(g_SystemBitmap[nPartner].szFileName, g_SystemBitmap[i].szFileName) << i;
    EXPECT_EQ(g_SystemBitmap[nPartner].nMirrorWidth, g_SystemBitmap[i].nMirrorWidth) << i;
  }
  EXPECT_EQ(nPartners, 22);
  EXPECT_EQ(g_SystemSurface[22].lpPartner, &g_SystemSurface[4]);
  EXPECT_EQ(g_SystemSurface[39].lpPartner, &g_SystemSurface[21]);
  EXPECT_EQ(g_SystemSurface[68].lpPartner, &g_SystemSurface[67]);
}

TEST_F(SurfaceTest, ReleasingAPartnerRecordKeepsThePartnersTexture) {
  WriteFile("bmp\\Character1.bmp", Sheet8(64, 32));
  ASSERT_TRUE(OpenAsStartUp({1, 32, 1}));
  ASSERT_TRUE(Load({4, 22}));
  // Holding a reference keeps this texture alive, so the comparison after the release proves that
  // it is the same object and not a new one at the same address.
  const TexturePtr texture = g_SystemSurface[4].lpDT->lpTexture;
  const std::weak_ptr<Texture> weak = texture;
  DDReleaseSurface(&g_SystemSurface[22]);
  EXPECT_FALSE(g_SystemSurface[22].lpDT);
  // The link outlives the release. Partners are set once after opening, before any loading, while
  // rows can be released and loaded again later.
  EXPECT_EQ(g_SystemSurface[22].lpPartner, &g_SystemSurface[4]);
  ASSERT_TRUE(g_SystemSurface[4].lpDT);
  EXPECT_EQ(g_SystemSurface[4].lpDT->lpTexture, texture);
  EXPECT_TRUE(Listed(&g_SystemSurface[4]));
  DDReleaseSurface(&g_SystemSurface[4]);
  EXPECT_FALSE(Listed(&g_SystemSurface[4]));
}

// ---- DirectDraw pixel conversions

TEST_F(SurfaceTest, A16BitModeNeverTurnsAnOpaquePixelTransparent) {
  ASSERT_TRUE(Open({0, 16, 0}));
  // R, G, B of each pixel.
  const std::uint32_t kPixels[] = {0xFF00FF, 0xFF03FF, 0x102030, 0x000000, 0x090909};
  WriteFile("bmp\\p.bmp", MakeBmp(5, 1, 24, {}, [&](int x, int) { return kPixels[x]; }));
  const struct {
    DWORD dwTransparent;
    // The 24-bit colour that marks a transparent pixel in the file. It is separate from
    // dwTransparent, the 16-bit value such a pixel is stored as: in the second case 0x090909 is
    // stored as 0x0000.
    BYTE bgr[3];
    // Channels are scaled and rounded down: 0x102030 gives 16 * 31 / 255 = 1, 32 * 63 / 255 = 7
    // and 48 * 31 / 255 = 5, packed as 0x0800 + 0x00E0 + 0x0005 = 0x08E5. Green 3 scales to 0,
    // which is how 0xFF03FF collides with magenta.
    std::vector<std::uint32_t> expected;
  } kCases[] = {
      // The transparent colour magenta: (255, 3, 255) converts to it and is moved down in blue.
      {0xF81F, {255, 0, 255}, {0xF81F, 0xF81E, 0x08E5, 0x0000, 0x0841}},
      // Black transparent, marked by other bytes: black pixels move up in blue.
      {0x0000, {9, 9, 9}, {0xF81F, 0xF81F, 0x08E5, 0x0001, 0x0000}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.dwTransparent);
    // Both values are set after Open and before the surface is made, because the conversion uses
    // them during the load. The colour key read back below must be the same 16-bit value, or the
    // converted pixels would not be skipped when drawn.
    g_dwTransparent = c.dwTransparent;
    std::copy(std::begin(c.bgr), std::end(c.bgr), g_lpDDrawData->bTransparent16);
    DDSURFACEDATA sd;
    ASSERT_EQ(DDCreateSurfaceFromFile(&sd, "bmp\\p.bmp", 1, 16, 0, 0, 0, 0, 0, 0, 0), DDSURF_OK);
    EXPECT_EQ(Snapshot(&sd).pixels, c.expected);
    plat::dd::DDCOLORKEY key;
    ASSERT_TRUE(SUCCEEDED(sd.lpDDS->lpDDSurface->GetColorKey(plat::dd::DDCKEY_SRCBLT, &key)));
    EXPECT_EQ(key.dwColorSpaceLowValue, c.dwTransparent);
    DDReleaseSurface(&sd);
  }
}

TEST_F(SurfaceTest, TheIndexCopyHoldsEachPixelsFirstPaletteNumber) {
  struct Case {
    int nBpp;
    plat::PALETTEENTRY white, grey;  // entries 5 and (twice) 9 / 12, as the mode's palette holds them
  };
  // At 16 bits the palette holds field values: 0x102030 becomes (16 x 31 / 255, 32 x 63 / 255, 48 x 31 / 255).
  for (const Case& c : {Case{32, {255, 255, 255, 1}, {16, 32, 48, 1}}, Case{16, {31, 63, 31, 1}, {1, 7, 5, 1}}}) {
    SCOPED_TRACE(c.nBpp);
    ASSERT_TRUE(Open({0, c.nBpp, 1}));
    // Every other entry gets a colour that no pixel has, so only entries 5, 9 and 12 can match.
    // Entry 0 does not match either, so the 0 expected for 0x808080 stands for no match.
    std::fill(std::begin(g_Palette), std::end(g_Palette), plat::PALETTEENTRY{1, 2, 3, 1});
    g_Palette[5] = c.white;
    g_Palette[9] = c.grey;
    g_Palette[12] = c.grey;
    const std::uint32_t kPixels[] = {0xFFFFFF, 0x102030, 0x808080};
    WriteFile("bmp\\i.bmp", MakeBmp(3, 2, 24, {}, [&](int x, int) { return kPixels[x]; }));
    DDSURFACEDATA sd;
    ASSERT_EQ(DDCreateSurfaceFromFile(&sd, "bmp\\i.bmp", 0, c.nBpp, 0, 0, 0, 1, 0, 0, 0), DDSURF_OK);
    const DDRAWSURFACE& ds = *sd.lpDDS;
    // Rows of the index copy may be padded, so the pitch is at least the width of 3 and both the
    // size and the row addresses are worked out from the pitch.
    ASSERT_GE(ds.nIndexPitch, 3);
    ASSERT_EQ(ds.lpIndexCopy.size(), static_cast<std::size_t>(ds.nIndexPitch) * 2);
    for (int y = 0; y < 2; ++y) {
      const BYTE* row = ds.lpIndexCopy.data() + static_cast<std::size_t>(y * ds.nIndexPitch);
      EXPECT_EQ(row[0], 5);
      EXPECT_EQ(row[1], 9) << "the first of two equal entries";
      EXPECT_EQ(row[2], 0) << "no match";
    }
    // The reload keeps making it.
    EXPECT_TRUE(DDReloadSurfaceFromFile(&sd, c.nBpp));
    EXPECT_FALSE(sd.lpDDS->lpIndexCopy.empty());
    DDReleaseSurface(&sd);
    DDUnInit();
  }
}

TEST_F(SurfaceTest, DirectDrawOutOfVideoMemoryMovesTheSurfaceToSystemMemory) {
  ASSERT_TRUE(Open({0, 32, 1}));
  // Switched on after Open, so the shortage affects this surface and not those the display makes
  // for itself.
  plat::dd::fault::SetOutOfVideoMemory(true);
  DDSURFACEDATA sd;
  ASSERT_TRUE(DDCreateSurface(&sd, 64, 64, 1, 0, 0, 0, 0));
  // Video memory was asked for, and the record is changed to say where the surface really went.
  // The capability check that follows confirms it on the surface itself.
  EXPECT_EQ(sd.nMemory, 1);
  EXPECT_NE(sd.lpDDS->lpDDSurface->Caps() & plat::dd::DDSCAPS_SYSTEMMEMORY, 0u);
  DDReleaseSurface(&sd);
}

TEST_F(SurfaceTest, IsBitmapTooLargeMeasuresOnlyUnderDirectDraw) {
  WriteFile("bmp\\big.bmp", Sheet8(100, 60));
  ASSERT_TRUE(Open({0, 32, 1}));
  // 7 is neither answer, so it shows whether the call wrote to the flag. Under DirectDraw a limit
  // equal to the size still fits (100 against 100), and one less does not. A missing file returns
  // 0 and clears the flag. Under Direct3D the call returns 1 and leaves the 7, even with a limit
  // of 1 by 1.
  int bTooLarge = 7;
  EXPECT_EQ(DDIsBitmapTooLarge(&bTooLarge, "bmp\\big.bmp", 100, 60), 1);
  EXPECT_EQ(bTooLarge, 0);
  EXPECT_EQ(DDIsBitmapTooLarge(&bTooLarge, "bmp\\big.bmp", 99, 60), 1);
  EXPECT_EQ(bTooLarge, 1);
  EXPECT_EQ(DDIsBitmapTooLarge(&bTooLarge, "bmp\\none.bmp", 99, 60), 0);
  EXPECT_EQ(bTooLarge, 0);
  DDUnInit();
  ASSERT_TRUE(Open({1, 32, 1}));
  bTooLarge = 7;
  EXPECT_EQ(DDIsBitmapTooLarge(&bTooLarge, "bmp\\big.bmp", 1, 1), 1);
  EXPECT_EQ(bTooLarge, 7);
}

// ---- Direct3D textures

TEST_F(SurfaceTest, TexturesAreFittedToTheDeviceAndKeepThePictureSize) {
  const struct {
    bool bPow2, bSquare;
    int nTexWidth, nTexHeight;
  } kCases[] = {{false, false, 100, 60}, {true, false, 128, 64}, {false, true, 100, 100}, {true, true, 128, 128}};
  WriteFile("bmp\\s.bmp", Sheet8(100, 60));
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.bPow2 << c.bSquare);
    AdapterConfig config;
    config.pow2 = c.bPow2;
    config.squareOnly = c.bSquare;
    // Set before Open, so that the device is opened with these limits.
    SetAdapterConfig(config);
    ASSERT_TRUE(Open({1, 32, 1}));
    DDSURFACEDATA empty, file;
    ASSERT_TRUE(DDCreateSurface(&empty, 100, 60, 1, 0, 0, 0, 0));
    ASSERT_EQ(DDCreateSurfaceFromFile(&file, "bmp\\s.bmp", 1, 32, 0, 0, 0, 0, 0, 0, 0), DDSURF_OK);
    for (DDSURFACEDATA* lpSD : {&empty, &file}) {
      EXPECT_EQ(lpSD->nWidth, 100);
      EXPECT_EQ(lpSD->nHeight, 60);
      EXPECT_EQ(lpSD->nTexWidth, c.nTexWidth);
      EXPECT_EQ(lpSD->nTexHeight, c.nTexHeight);
      EXPECT_TRUE(Listed(lpSD));
      ASSERT_TRUE(lpSD->lpDT->lpSystemSurface);
      EXPECT_EQ(lpSD->lpDT->lpSystemSurface->Width(), c.nTexWidth);
    }
    EXPECT_EQ(empty.szSurfaceType, "OffScreen");
    EXPECT_EQ(empty.szFileName, "E");
    EXPECT_EQ(file.lpDT->nSerial, empty.lpDT->nSerial + 1);
    DDReleaseSurface(&empty);
    DDReleaseSurface(&file);
    EXPECT_FALSE(Listed(&empty) || Listed(&file));
    DDUnInit();
  }
}

TEST_F(SurfaceTest, ATooLargeTextureIsWarnedAboutAndStillMade) {
  AdapterConfig config;
  // Only the width is limited: 100 is over 64, while the height of 60 is within its limit. The
  // report must therefore contain the width message and not the height one, and both creations
  // still succeed.
  config.maxTextureWidth = 64;
  SetAdapterConfig(config);
  WriteFile("bmp\\w.bmp", Sheet8(100, 60));
  ASSERT_TRUE(Open({1, 32, 1}));
  DDSURFACEDATA empty, file;
  EXPECT_TRUE(DDCreateSurface(&empty, 100, 60, 0, 0, 0, 0, 0));
  EXPECT_EQ(DDCreateSurfaceFromFile(&file, "bmp\\w.bmp", 0, 32, 0, 0, 0, 0, 0, 0, 0), DDSURF_OK);
  EXPECT_TRUE(ReportHas("このビデオカードでは横幅64を超える画像はサポートされていません！"));
  EXPECT_FALSE(ReportHas("このビデオカードでは縦幅4096を超える画像はサポートされていません！"));
  EXPECT_TRUE(ReportHas("上記の理由でテクスチャの描画が失敗する可能性があります。(空)"));
  EXPECT_TRUE(ReportHas("上記の理由でテクスチャの描画が失敗する可能性があります。(bmp\\w.bmp)"));
  DDReleaseSurface(&empty);
  DDReleaseSurface(&file);
}

TEST_F(SurfaceTest, OutOfVideoMemoryPutsTheTextureIntoSystemMemory) {
  WriteFile("bmp\\v.bmp", Sheet8(40, 20));
  ASSERT_TRUE(Open({1, 16, 1}));
  fault::SetOutOfVideoMemory(true);
  DDSURFACEDATA empty, file, mirrored;
  ASSERT_TRUE(DDCreateSurface(&empty, 40, 20, 1, 0, 0, 0, 0));
  ASSERT_EQ(DDCreateSurfaceFromFile(&file, "bmp\\v.bmp", 1, 16, 0, 0, 0, 0, 0, 0, 0), DDSURF_OK);
  ASSERT_EQ(DDCreateSurfaceFromFile(&mirrored, "bmp\\v.bmp", 1, 16, 0, 0, 0, 0, 16, 0, 0), DDSURF_OK);
  // A texture in the system-memory pool cannot be a Direct3D render target, and being there
  // already it has no separate lpSystemSurface. It is still listed like the others.
  for (DDSURFACEDATA* lpSD : {&empty, &file, &mirrored}) {
    EXPECT_EQ(lpSD->lpDT->bSysMemTexture, 1);
    EXPECT_EQ(lpSD->lpDT->bRenderTarget, 0);
    EXPECT_FALSE(lpSD->lpDT->lpSystemSurface);
    EXPECT_EQ(lpSD->lpDT->lpTexture->Level0().Desc().Pool, D3DPOOL_SYSTEMMEM);
    EXPECT_TRUE(Listed(lpSD));
  }
  EXPECT_TRUE(ReportHas("VRAM不足のためシステムメモリにテクスチャを作成します。(空)"));
  EXPECT_TRUE(ReportHas("VRAM不足のためシステムメモリにテクスチャを作成します。(bmp\\v.bmp)"));
  // The software path mirrors a system-memory texture the same way.
  const Picture p = Snapshot(&file), m = Snapshot(&mirrored);
  ASSERT_EQ(m.nWidth, 40);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(m.At(x, y), x < 32 ? p.At(Mirror(x, 16), y) : 0u) << x << "," << y;
  for (DDSURFACEDATA* lpSD : {&empty, &file, &mirrored}) DDReleaseSurface(lpSD);
}

TEST_F(SurfaceTest, AnEmptyTextureIsClearedToTheTransparentTexel) {
  // At both depths, in video and in system memory: a new empty surface drawn with flag 1 shows
  // nothing, as under DirectDraw (an opaque key colour would show as a box at 32 bits).
  for (const int nBpp : {32, 16})
    for (const int bSysMem : {0, 1}) {
      SCOPED_TRACE(testing::Message() << nBpp << " bits, system memory " << bSysMem);
      ASSERT_TRUE(Open({1, nBpp, 1}));
      // An opaque key colour is set on purpose: if the new surface were cleared to it, the pixel
      // read next would not be 0.
      g_lpDeviceData->dwKeyColor = 0xFFFF00FF;
      DDSURFACEDATA sd, dst;
      ASSERT_TRUE(DDCreateSurface(&sd, 8, 8, 1, 0, bSysMem, 0, 0));
      EXPECT_EQ(PixelOf(&sd, 3, 4), 0u);
      EXPECT_EQ(sd.lpDT->bColorKey, 1);
      ASSERT_TRUE(DDCreateSurface(&dst, 8, 8, 0, 0, 0, 0, 0));
      ASSERT_EQ(DDSetRenderTarget(&dst), 1);
      lpDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456, 1.0f, 0);
      // Read back instead of using the clear colour, because at 16 bits the stored value differs
      // from 0xFF123456. The blit with flag 1 must leave this pixel as it was.
      const std::optional<std::uint32_t> before = PixelOf(&dst, 3, 4);
      DDBlt(&dst, 0, 0, 8, 8, &sd, 0, 0, 1);
      EXPECT_EQ(PixelOf(&dst, 3, 4), before);
      // Drawn on, then made again as a reset does: cleared again.
      if (!bSysMem) {
        ASSERT_EQ(DDSetRenderTarget(&sd), 1);
        lpDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
        ASSERT_NE(PixelOf(&sd, 3, 4), 0u);
        ASSERT_TRUE(DDCreateSurface(&sd, 8, 8, 1, 0, 0, 0, 1));
        EXPECT_EQ(PixelOf(&sd, 3, 4), 0u);
      }
      DDReleaseSurface(&sd);
      DDReleaseSurface(&dst);
      DDUnInit();
    }
}

// ---- Collections

TEST_F(SurfaceTest, RemoveSurfaceTakesTheRecordAndItsCreationRecordAtTheSamePlace) {
  ASSERT_TRUE(Open({1, 32, 1}));
  DDSurfaceList surfaces;
  SysBitmapList bitmaps;
  // The three differ in colour key and memory (0/0, 1/0, 0/1), so after the middle one is removed
  // the remaining creation records show whether the right one went.
  ASSERT_TRUE(DDCreateSurfaceInList(surfaces, bitmaps, 16, 16, 0, 0, 0, 0));
  ASSERT_TRUE(DDCreateSurfaceInList(surfaces, bitmaps, 16, 16, 1, 0, 0, 0));
  ASSERT_TRUE(DDCreateSurfaceInList(surfaces, bitmaps, 16, 16, 0, 1, 0, 0));
  DDSURFACEDATA outside;
  // A surface that is not in the collection is refused with 0, and both collections keep their
  // length.
  EXPECT_EQ(DDRemoveSurface(surfaces, bitmaps, &outside), 0);
  EXPECT_EQ(surfaces.size(), 3u);
  EXPECT_EQ(bitmaps.size(), 3u);

  DDSURFACEDATA* lpMiddle = &surfaces.At(1);
  EXPECT_TRUE(Listed(lpMiddle));
  EXPECT_EQ(DDRemoveSurface(surfaces, bitmaps, lpMiddle), 1);
  EXPECT_FALSE(Listed(lpMiddle));
  ASSERT_EQ(bitmaps.size(), 2u);
  EXPECT_EQ(bitmaps.At(0).bColorKey, 0);
  EXPECT_EQ(bitmaps.At(0).nMemory, 0);
  EXPECT_EQ(bitmaps.At(1).nMemory, 1);
  // Releases what the surfaces hold but leaves the records in the collection, which is why they
  // can still be walked afterwards.
  DDReleaseSurfaceList(surfaces);
  for (DDSURFACEDATA& sd : surfaces) EXPECT_FALSE(sd.lpDT);
}

TEST_F(SurfaceTest, SurfacesAppendedToAVectorKeepTheirPlaceInTheSurfaceList) {
  ASSERT_TRUE(Open({1, 32, 1}));
  DDSurfaceVector surfaces;
  SysBitmapVector bitmaps;
  // g_SurfaceList holds the addresses of records. If growing moved a record without updating the
  // list, the entry would point to its old place; forty appends give growth many chances to show
  // that.
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(DDCreateSurfaceInVector(surfaces, bitmaps, 8, 8, 1, 0, 0, 0));
  EXPECT_EQ(bitmaps.size(), 40u);
  for (DDSURFACEDATA& sd : surfaces) ASSERT_TRUE(Listed(&sd));
  DDReleaseSurfaceVector(surfaces);
  for (DDSURFACEDATA& sd : surfaces) EXPECT_FALSE(Listed(&sd));
}

// ---- Lost devices

TEST_F(SurfaceTest, ADirect3DResetRebuildsEveryListedSurfaceInPlace) {
  WriteFile("bmp\\Character1.bmp", Sheet8(100, 40));
  ASSERT_TRUE(OpenAsStartUp({1, 16, 0}));
  ASSERT_TRUE(Load({4, 5, 22, 67}));
  // The shortage is switched on for this one surface, to have a system-memory texture among those
  // in video memory when the device is lost.
  fault::SetOutOfVideoMemory(true);
  DDSURFACEDATA sysmem;
  ASSERT_TRUE(DDCreateSurface(&sysmem, 16, 16, 0, 0, 0, 0, 0));
  fault::SetOutOfVideoMemory(false);
  const TexturePtr sysmemTexture = sysmem.lpDT->lpTexture;
  const Picture before4 = Snapshot(&g_SystemSurface[4]), before5 = Snapshot(&g_SystemSurface[5]);
  // The empty surface is painted white first, so that the 0 expected after the reset can only come
  // from clearing it.
  ASSERT_EQ(DDSetRenderTarget(&g_SystemSurface[67]), 1);
  lpDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
  ASSERT_EQ(PixelOf(&g_SystemSurface[67], 5, 5), 0xFFFFu);
  const std::size_t nListed = g_SurfaceList.size();

  fault::LoseDevice();
  EXPECT_EQ(DDPresent(), 0);
  EXPECT_EQ(DDGetLastShowCommand(), SW_SHOWMINNOACTIVE);

  // The user has not switched back yet: the textures are let go, nothing else happens.
  fault::SetResettable(false);
  // Direct3D refuses a reset while video-memory resources are still held, so they are dropped
  // before the attempt, the back buffer's surface included. The records stay, which lets a later
  // call rebuild them.
  EXPECT_EQ(DDRestoreSurface(), 0);
  EXPECT_FALSE(g_SystemSurface[4].lpDT->lpTexture);
  EXPECT_FALSE(g_SystemSurface[4].lpDT->lpSurface);
  EXPECT_FALSE(BackBuffer.lpDT->lpSurface);
  EXPECT_EQ(sysmem.lpDT->lpTexture, sysmemTexture) << "a system-memory texture survives";
  EXPECT_EQ(DDGetLastShowCommand(), SW_SHOWMINNOACTIVE);

  fault::SetResettable(true);
  EXPECT_EQ(DDRestoreSurface(), 1);
  EXPECT_TRUE(TraceHas("a"));
  EXPECT_EQ(DDGetLastShowCommand(), SW_SHOWNORMAL);
  EXPECT_EQ(g_SurfaceList.size(), nListed);
  EXPECT_EQ(Snapshot(&g_SystemSurface[4]).pixels, before4.pixels);
  EXPECT_EQ(Snapshot(&g_SystemSurface[5]).pixels, before5.pixels) << "the mirrored sheet is mirrored again";
  // Row 67 has no file to be filled from again, so it is marked for its owner to redraw. Row 4 was
  // reloaded and carries no mark.
  EXPECT_EQ(g_SystemSurface[67].lpDT->bContentLost, 1);
  EXPECT_EQ(PixelOf(&g_SystemSurface[67], 5, 5), 0u) << "an empty surface comes back transparent";
  EXPECT_EQ(g_SystemSurface[4].lpDT->bContentLost, 0);
  EXPECT_EQ(sysmem.lpDT->lpTexture, sysmemTexture);
  EXPECT_EQ(sysmem.lpDT->bRenderTarget, 0);
  // The system-memory surface keeps its texture through the reset and must have its surface
  // pointer afterwards as well.
  ASSERT_TRUE(sysmem.lpDT->lpSurface);
  EXPECT_TRUE(TraceHas("i = 0 lpSD->szSurfaceType = VirBackBuffer lpSD->szFileName = E Size = (640,480)"));
  EXPECT_EQ(DDPresent(), 1);
  DDReleaseSurface(&sysmem);
}

// A restore call meant for the other back end reports success and only leaves a trace line, so
// calling it is not treated as a failure. DDLock does the same under Direct3D but hands out no
// pointer: pBits is still null after a true result.
TEST_F(SurfaceTest, RestoreCallsBelongToTheirOwnBackEnd) {
  ASSERT_TRUE(Open({0, 32, 1}));
  EXPECT_EQ(DDRestoreSurface(), 1);
  EXPECT_TRUE(TraceHas("DDではDDRestoreSurfaceは未対応"));
  DDUnInit();
  ASSERT_TRUE(Open({1, 32, 1}));
  EXPECT_TRUE(DDRestore());
  EXPECT_TRUE(TraceHas("D3DではDDRestoreは未対応"));
  plat::dd::DDSURFACEDESC2 desc;
  void* pBits = nullptr;
  EXPECT_TRUE(DDLock(&BackBuffer, &desc, &pBits, 32));
  EXPECT_EQ(pBits, nullptr);
  EXPECT_TRUE(TraceHas("D3DではDDLockは未対応"));
}

TEST_F(SurfaceTest, LostDirectDrawSurfacesAreRestoredAndOnlyVideoMemoryOnesReloaded) {
  WriteFile("bmp\\Character1.bmp", Sheet8(64, 32));
  ASSERT_TRUE(Open({0, 32, 1}));
  ASSERT_TRUE(Load({4, 5, 22, 67}));
  const Picture before4 = Snapshot(&g_SystemSurface[4]), before5 = Snapshot(&g_SystemSurface[5]);
  {
    // The inner block ends the lock before the test goes on. The pixel written here must be gone
    // after the restore.
    DDSURFACELOCK lock(&g_SystemSurface[67]);
    ASSERT_TRUE(lock.IsLocked());
    plat::StorePixel(lock.Row(2), 4, 0x00123456);
  }
  {
    // A mark that is not in the sheet's file. Row 22 is the system-memory copy of row 4, so if it
    // were reloaded the mark would disappear.
    DDSURFACELOCK lock(&g_SystemSurface[22]);
    ASSERT_TRUE(lock.IsLocked());
    plat::StorePixel(lock.Row(1), 4, 0x00ABCDEF);
  }
  EXPECT_TRUE(DDRestore()) << "nothing lost: nothing to do";

  plat::dd::fault::LoseSurfaces();
  EXPECT_TRUE(DDRestore());
  EXPECT_EQ(g_PrimarySurface.lpDDS->lpDDSurface->IsLost(), plat::dd::DD_OK);
  EXPECT_EQ(BackBuffer.lpDDS->lpDDSurface->IsLost(), plat::dd::DD_OK);
  EXPECT_EQ(Snapshot(&g_SystemSurface[4]).pixels, before4.pixels);
  EXPECT_EQ(Snapshot(&g_SystemSurface[5]).pixels, before5.pixels);
  EXPECT_EQ(PixelOf(&g_SystemSurface[22], 0, 1), 0x00ABCDEFu) << "system memory kept its pixels, not reloaded";
  // An empty video-memory surface has no file to come back from: cleared as when it was made,
  // and marked for its owner.
  EXPECT_TRUE(DDIsContentLost(&g_SystemSurface[67]));
  EXPECT_EQ(PixelOf(&g_SystemSurface[67], 0, 2), PalNumToRGB(0));
  EXPECT_FALSE(DDIsContentLost(&g_SystemSurface[4]));
}

// ---- Pixel access

TEST_F(SurfaceTest, ThePaletteIsReadFromTheNinthRowOfThePalettePicture) {
  // Entry n at (n % 16, 8 + n / 16), colour (n, 255 - n, 0x55 + n % 3).
  auto colour = [](int n) {
    // Red rises while green falls, and blue stays near 0x55, so a swapped channel or a wrong entry
    // shows. Entry 17 lies at (1, 9) and is (17, 238, 87).
    return plat::MakeXrgb(static_cast<BYTE>(n), static_cast<BYTE>(255 - n), static_cast<BYTE>(0x55 + n % 3));
  };
  WriteFile("bmp\\plt\\Palette.bmp", MakeBmp(16, 24, 24, {}, [&](int x, int y) {
              return y < 8 ? 0x404040u : colour((y - 8) * 16 + x);
            }));
  const struct {
    Mode mode;
    bool bRead;
  } kCases[] = {{{1, 32, 1}, true}, {{1, 16, 1}, true}, {{0, 32, 1}, true}, {{0, 16, 1}, true}, {{0, 8, 1}, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.mode.bD3D << " " << c.mode.nBpp);
    ASSERT_TRUE(Open(c.mode));
    DDSURFACEDATA picture;
    ASSERT_EQ(DDCreateSurfaceFromFile(&picture, "bmp\\plt\\Palette.bmp", 0, c.mode.nBpp, 1, 0, 0, 0, 0, 0, 0),
              DDSURF_OK);
    // The filler shows what the call leaves alone. At 8 bits whole entries must stay; at 32 bits
    // DirectDraw sets the flags byte to 0, while the other modes keep 0x77.
    std::vector<plat::PALETTEENTRY> palette(256, plat::PALETTEENTRY{7, 7, 7, 0x77});
    DDGetPaletteFromSurface(palette.data(), &picture);
    for (const int n : {0, 17, 128, 255}) {
      const plat::Xrgb v = colour(n);
      const int r = plat::XrgbRed(v), g = plat::XrgbGreen(v), b = plat::XrgbBlue(v);
      plat::PALETTEENTRY expected{7, 7, 7, 0x77};
      if (c.bRead && c.mode.nBpp == 32) expected = {static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b),
                                                    static_cast<BYTE>(c.mode.bD3D ? 0x77 : 0)};
      // For entry 17, Direct3D widens five bits of each channel back to a byte: (2, 29, 10)
      // becomes (16, 238, 82). DirectDraw below keeps the field values, with six bits for green:
      // (2, 58, 10).
      if (c.bRead && c.mode.nBpp == 16 && c.mode.bD3D)
        expected = {static_cast<BYTE>((r >> 3) * 255 / 31), static_cast<BYTE>((g >> 3) * 255 / 31),
                    static_cast<BYTE>((b >> 3) * 255 / 31), 0x77};
      if (c.bRead && c.mode.nBpp == 16 && !c.mode.bD3D)
        expected = {static_cast<BYTE>(r * 31 / 255), static_cast<BYTE>(g * 63 / 255), static_cast<BYTE>(b * 31 / 255),
                    0x77};
      EXPECT_EQ(palette[static_cast<std::size_t>(n)], expected) << n;
    }
    DDReleaseSurface(&picture);
    DDUnInit();
  }
}

TEST_F(SurfaceTest, ALockOfARenderTargetReadsBackAndUploadsWhatWasWritten) {
  ASSERT_TRUE(Open({1, 32, 1}));
  DDSURFACEDATA sd;
  ASSERT_TRUE(DDCreateSurface(&sd, 8, 8, 0, 0, 0, 0, 0));
  {
    DDSURFACELOCK lock(&sd);
    ASSERT_TRUE(lock.IsLocked());
    EXPECT_EQ(lock.nBytesPerPixel, 4);
    // The pitch is counted in pixels here: 8 for a row of eight 4-byte pixels. Row gives a byte
    // address, so column 3 needs the offset 3 * 4.
    EXPECT_EQ(lock.nPitch, 8);
    plat::StorePixel(lock.Row(2) + 3 * 4, 4, 0xFF123456);
  }
  // Read after the block has closed the lock, since the written pixel reaches the texture only
  // then.
  EXPECT_EQ(sd.lpDT->lpTexture->Level0().PixelAt(3, 2), 0xFF123456u) << "uploaded on close";
  DDSURFACEDATA none;
  // A record without a surface cannot be locked, so IsLocked has to be checked before Row is used.
  DDSURFACELOCK failed(&none);
  EXPECT_FALSE(failed.IsLocked());
  DDReleaseSurface(&sd);
}

}  // namespace
